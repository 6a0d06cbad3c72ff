// Writes what it was started with into the file named by its first argument,
// one line each: "arg <text>" per further argument, "cwd <dir>" and
// "env <value of FERRAND_PROBE>", then exits with 3.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) {
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        fprintf(out, "arg %s\n", argv[i]);
    }
    char cwd[4096];
    fprintf(out, "cwd %s\n", getcwd(cwd, sizeof(cwd)) != NULL ? cwd : "?");
    const char* probe = getenv("FERRAND_PROBE");
    fprintf(out, "env %s\n", probe != NULL ? probe : "");
    fclose(out);  // BREAK here
    return 3;
}
