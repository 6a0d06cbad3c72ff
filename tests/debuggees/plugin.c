// A library that the loader debuggee opens with dlopen once it runs, so that
// breakpoints in it are placed only then. Tests find its lines by the "PLUGIN"
// marker comments.
int PluginWork(int value)
{
    int doubled = value * 2;  // PLUGIN work
    return doubled + 1;
}
