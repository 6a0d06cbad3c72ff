// Debuggee of the breakpoint tests: a loop that calls a function, a structure
// whose members are written, an array too large for a hardware watchpoint, a
// constant without memory, and an exception that is thrown and caught.
// The tests find their lines by the marker comments.
#include <cstdio>
#include <stdexcept>

struct Point {
    int x;
    int y;
    static constexpr int dimensions = 2;
};

int Square(int value)
{
    return value * value;  // BREAK square
}

void Thrower(int value)
{
    if (value > 0) {
        throw std::runtime_error("thrown");  // BREAK throw
    }
}

int main()
{
    int total = 0;
    Point point{1, 2};
    int squares[5] = {};
    long long history[8] = {};
    for (int i = 0; i < 5; ++i) {
        squares[i] = Square(i);
        total += squares[i];  // BREAK loop
        history[i] = total;
    }
    point.y = 3;  // BREAK after loop
    point.x = total;
    total = point.x + point.y;
    try {
        Thrower(total);
    } catch (const std::exception& error) {
        std::puts(error.what());  // BREAK caught
    }
    return total == 33 && history[4] == 30 && Point::dimensions == 2 ? 0 : 1;  // BREAK end
}
