// Opens the library its first argument names with dlopen and calls its PluginWork.
#include <dlfcn.h>
#include <stddef.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == NULL) {
        return 3;
    }
    int (*work)(int) = (int (*)(int))dlsym(library, "PluginWork");
    return work != NULL && work(20) == 41 ? 0 : 4;
}
