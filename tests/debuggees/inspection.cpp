// Debuggee of the inspection tests: values of many kinds in one frame, a short
// recursion below it, globals, file statics, a static local and a thread-local.
// The tests find their lines by the marker comments.
#include <cstdio>

struct Point {
    int x;
    int y;
};

struct Shape {
    Point origin;
    int sides[4];
    const char* name;
    bool filled;
};

struct Base {
    int baseValue;
};

struct Derived : Base {
    int derivedValue;
};

int globalCounter = 7;
int globalArray[3] = {1, 2, 3};
static int fileStatic = 11;
thread_local int threadLocalValue = 13;

static int Twice(int value)
{
    return value * 2;
}

int Depth(int level)
{
    if (level == 0) {
        return Twice(level);  // BREAK deep
    }
    return Depth(level - 1) + 1;
}

int Inspect(int argument)  // INSPECT function
{
    static int staticLocal = 5;
    Point point = {3, 4};
    Shape shape = {{1, 2}, {10, 20, 30, 40}, "square", true};
    Derived derived;
    derived.baseValue = 1;
    derived.derivedValue = 2;
    int values[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    int* pointer = &point.x;
    int (*function)(int) = Twice;
    bool flag = false;
    char plain = 'p';
    signed char small = -3;
    unsigned char byte = 200;
    int globalCounter = 99;
    int counter = argument + staticLocal + fileStatic + threadLocalValue;  // BREAK inspect
    int later = counter * 2;  // LATER declared
    counter = later + Depth(3);  // AFTER later
    counter += 1;  // JUMP target
    std::printf("%d %d %d %d %d %d %p %d %d %d %d\n", point.x, shape.sides[0], derived.derivedValue, values[0],
        globalCounter, *pointer, reinterpret_cast<void*>(function), flag, plain, small, byte);
    return counter;
}

int main()
{
    return Inspect(1) + globalCounter + globalArray[0] > 0 ? 0 : 1;
}
