// Debuggee of the long-path tests. The test build copies it into a directory whose
// path is longer than the 260 bytes Windows allows and builds it there, so that
// every path LLDB gives for it (module, line entries, declarations) is that long.
int Square(int value)
{
    int square = value * value;
    return square;  // BREAK long path
}

int main(void)
{
    return Square(3) == 9 ? 0 : 1;
}
