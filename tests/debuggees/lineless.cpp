// Debuggee of the tests of stops at code without a line. Built with clang, whose
// switch gives the jump between two case tests line 0: a step by instruction from
// the switch line stops there (total is 18, so no case is taken). The tests find
// the switch by its marker comment.
int main(int argc, char** argv)
{
    int squares[4] = {0, 1, 4, 9};
    int total = 0;
    for (int index = 0; index < 4; index++) {
        total += squares[index] + 1;
    }
    switch (total) {  // BREAK switch
        case 1:
            total += 1;
            break;
        case 2:
            total += 2;
            break;
        default:
            break;
    }
    squares[2] = total;
    return squares[2] > 0 && argc > 0 && argv[0] != nullptr ? 0 : 1;
}
