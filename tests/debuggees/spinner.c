// Runs until it is killed, at most ten minutes: appends one "." to the file named
// by its first argument every 20 ms, so that a test can see whether it still runs.
#include <stdio.h>
#include <unistd.h>

static void Tick(const char* path)
{
    FILE* out = fopen(path, "a");
    if (out != NULL) {
        fputc('.', out);
        fclose(out);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    for (int i = 0; i < 30000; ++i) {
        Tick(argv[1]);
        usleep(20000);
    }
    return 0;
}
