// Debuggee of the inspection benchmarks: large containers in main and a deep
// recursion below it. The benchmarks find their line by the marker comment.
#include <map>
#include <numeric>
#include <string>
#include <vector>

int Recurse(int depth, const std::vector<int>& numbers, const std::map<int, std::string>& names)
{
    if (depth == 0) {
        return static_cast<int>(numbers.size() + names.size());  // BENCH deepest
    }
    return Recurse(depth - 1, numbers, names) + 1;
}

int main()
{
    std::vector<int> numbers(100000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::map<int, std::string> names;
    for (int i = 0; i < 100000; ++i) {
        names[i] = "name " + std::to_string(i);
    }
    return Recurse(1000, numbers, names) > 0 ? 0 : 1;
}
