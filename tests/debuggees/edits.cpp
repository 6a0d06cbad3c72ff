// Debuggee of the breakpoint edit tests: as many threads as the first argument
// says (one without it) pass the hot line over and over for at most ten minutes,
// so that a conditional breakpoint there is evaluated at every pass, while a
// client adds and removes breakpoints on the other marked lines, which never run.
// The tests find their lines by the "EDIT" marker comments.
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

volatile long total = 0;

static void Never(long value)
{
    total = value;  // EDIT never

    total = -value;  // EDIT after blank
}

static void Spin()
{
    const std::time_t end = std::time(nullptr) + 600;
    long counter = 0;
    for (long i = 0; std::time(nullptr) < end; ++i) {
        counter += i;  // EDIT hot
    }
    if (counter == -1) {
        Never(counter);
    }
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < count; ++thread) {
        threads.emplace_back(Spin);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return 0;
}
