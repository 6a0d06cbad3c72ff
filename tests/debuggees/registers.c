// Debuggee of the register assignment tests, built with -O1 so that Work keeps its
// argument n in a register (rdi) at the marker line, where the tests stop, assign n
// and registers, and read them back. The program prints what Work returns.
#include <stdio.h>

__attribute__((noinline)) long Work(long n)
{
    long sum = 0;
    for (long i = 0; i < n; ++i) {
        sum += i * n;  // BREAK registers
    }
    return sum;
}

int main(int argc, char** argv)
{
    (void)argv;
    printf("%ld\n", Work(argc + 9));
    return 0;
}
