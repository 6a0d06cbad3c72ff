// Writes to its standard output and error, then exits with 0. Without an argument
// it writes the lines below. With a number N it writes N MiB of text lines to its
// standard output; with a file name after N, it reads one byte from that file (a
// FIFO) after each MiB, so that a reader can take each MiB before the next is
// written. Tests stop it before it writes at the marked line.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void WriteLines(void)
{
    fputs("to stdout: gr\xc3\xbc\xc3\x9f dich\n", stdout);
    fflush(stdout);
    fputs("to stderr: \xe2\x82\xac 5\n", stderr);
    fflush(stderr);
    fputs("last line\n", stdout);
    fflush(stdout);
}

static void WriteMebibytes(long count, FILE* pace)
{
    char line[64];
    memset(line, 'x', sizeof(line) - 1);
    line[sizeof(line) - 1] = '\n';
    for (long mebibyte = 0; mebibyte < count; ++mebibyte) {
        for (size_t i = 0; i < 1024 * 1024 / sizeof(line); ++i) {
            fwrite(line, 1, sizeof(line), stdout);
        }
        fflush(stdout);
        if (pace != NULL && fgetc(pace) == EOF) {
            return;
        }
    }
}

int main(int argc, char** argv)
{
    long mebibytes = argc < 2 ? 0 : strtol(argv[1], NULL, 10);  // BREAK before writing
    if (mebibytes == 0) {
        WriteLines();
        return 0;
    }
    FILE* pace = argc < 3 ? NULL : fopen(argv[2], "r");
    WriteMebibytes(mebibytes, pace);
    return 0;
}
