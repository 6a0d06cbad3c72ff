// Started with the path of a trace file. Writes "pid <n>" there, starts two named
// threads ("worker1" and "my-worker"), stops itself with SIGUSR1 once both are
// named, then appends one line per statement so that tests can see how far a
// step went, and finally idles for a minute so that tests can pause it.
#define _GNU_SOURCE
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

static pthread_barrier_t named;

static void Trace(const char* path, const char* text)
{
    FILE* out = fopen(path, "a");
    if (out != NULL) {
        fputs(text, out);
        fclose(out);
    }
}

static void* Worker(void* name)
{
    pthread_setname_np(pthread_self(), (const char*)name);
    pthread_barrier_wait(&named);
    while (1) {
        pause();
    }
    return NULL;
}

static void OnSignal(int number)
{
    (void)number;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    char pid[32];
    snprintf(pid, sizeof(pid), "pid %d\n", (int)getpid());
    Trace(argv[1], pid);
    signal(SIGUSR1, OnSignal);
    pthread_barrier_init(&named, NULL, 3);
    pthread_t first;
    pthread_t second;
    pthread_create(&first, NULL, Worker, "worker1");
    pthread_create(&second, NULL, Worker, "my-worker");
    pthread_barrier_wait(&named);
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), SIGUSR1);
    Trace(argv[1], "one\n");
    Trace(argv[1], "two\n");
    Trace(argv[1], "three\n");
    for (int i = 0; i < 600; ++i) {
        usleep(100000);
    }
    return 0;
}
