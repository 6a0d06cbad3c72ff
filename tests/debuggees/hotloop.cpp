// Passes the marked line over and over for at most ten minutes, so that a
// conditional breakpoint there is evaluated at every pass while the program
// runs. It throws only when started with an argument, which no test does, but
// the throw keeps the C++ runtime's throw and catch functions in the program
// for exception breakpoints to resolve to.
#include <ctime>
#include <stdexcept>

volatile long passes = 0;

static void Pass()
{
    passes = passes + 1;  // BREAK pass
}

int main(int argc, char**)
{
    const std::time_t end = std::time(nullptr) + 600;
    try {
        if (argc > 1) {
            throw std::runtime_error("asked to throw");
        }
        while (std::time(nullptr) < end) {
            Pass();
        }
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}
