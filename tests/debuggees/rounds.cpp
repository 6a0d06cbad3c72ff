// Debuggee of the time-travel record's bounds: a vector whose size the first
// argument gives (100000 without one) and a loop whose every round stops at the
// marker, so that each stop shows the same vector. The tests and the benchmark
// find their line by the marker comment.
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

int main(int argc, char** argv)
{
    const int size = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::vector<int> numbers(static_cast<size_t>(size > 0 ? size : 1));
    std::iota(numbers.begin(), numbers.end(), 0);
    long sum = 0;
    for (int round = 0; round < 1000; ++round) {
        sum += numbers[static_cast<size_t>(round) % numbers.size()];  // BREAK round
    }
    std::printf("%ld\n", sum);
    return 0;
}
