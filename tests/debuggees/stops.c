// Started with one mode word, it stops in the way that mode names, so that tests
// can see how each kind of stop reaches the client:
//   loop       calls Visit ten times from one line (a one-shot breakpoint stops once)
//   trap       raises SIGTRAP itself
//   debugtrap  runs a trap instruction, as debug-trap asserts do
//   spin       spins on one line for ever (a step over it never ends by itself)
//   crash      stops in main, then a worker thread writes through a null pointer
//   threads    two threads live across a stop in main and end; then a third stops
//   tick       a worker passes one line about once a millisecond, for ten minutes
//   together   two threads, released together five times, pass one line each time
//   pair       a worker passes one line about once a millisecond while main spins on one line
// Tests find their lines by the "STOP" marker comments.
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <time.h>

static volatile int visits;
static volatile int spin;
static volatile long ticks;
static pthread_barrier_t alive;
static pthread_barrier_t release;
static pthread_barrier_t together;

void Visit(void)
{
    visits++;  // STOP visit
}

static void Loop(void)
{
    for (int round = 0; round < 10; round++) {
        Visit();  // STOP loop
    }
}

static void DebugTrap(void)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

static void Spin(void)
{
    spin = 0;  // STOP before spin
    for (;;) spin++;  // STOP spin
}

static void* Crash(void* unused)
{
    (void)unused;
    volatile int* nowhere = NULL;
    *nowhere = 1;  // STOP crash
    return NULL;
}

static void* ShortLived(void* unused)
{
    (void)unused;
    pthread_barrier_wait(&alive);
    pthread_barrier_wait(&release);
    return NULL;
}

static void* Worker(void* unused)
{
    (void)unused;
    visits++;  // STOP worker
    return NULL;
}

static void* Tick(void* unused)
{
    (void)unused;
    const struct timespec millisecond = {0, 1000000};
    const time_t end = time(NULL) + 600;
    while (time(NULL) < end) {
        ticks++;  // STOP tick
        nanosleep(&millisecond, NULL);
    }
    return NULL;
}

static void* Together(void* unused)
{
    (void)unused;
    for (int round = 0; round < 5; round++) {
        pthread_barrier_wait(&together);
        visits++;  // STOP together
    }
    return NULL;
}

static void Join(pthread_t thread)
{
    pthread_join(thread, NULL);
}

static void RunCrash(void)
{
    pthread_t worker;
    visits = 0;  // STOP before crash
    pthread_create(&worker, NULL, Crash, NULL);
    Join(worker);
}

static void RunThreads(void)
{
    pthread_t first;
    pthread_t second;
    pthread_t worker;
    pthread_barrier_init(&alive, NULL, 3);
    pthread_barrier_init(&release, NULL, 3);
    pthread_create(&first, NULL, ShortLived, NULL);
    pthread_create(&second, NULL, ShortLived, NULL);
    pthread_barrier_wait(&alive);
    visits = 0;  // STOP threads alive
    pthread_barrier_wait(&release);
    Join(first);
    Join(second);
    pthread_create(&worker, NULL, Worker, NULL);
    Join(worker);
}

static void RunTicks(void)
{
    pthread_t worker;
    pthread_create(&worker, NULL, Tick, NULL);
    Join(worker);
}

static void RunPair(void)
{
    pthread_t worker;
    pthread_create(&worker, NULL, Tick, NULL);
    Spin();
}

static void RunTogether(void)
{
    pthread_t first;
    pthread_t second;
    pthread_barrier_init(&together, NULL, 2);
    pthread_create(&first, NULL, Together, NULL);
    pthread_create(&second, NULL, Together, NULL);
    Join(first);
    Join(second);
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "loop") == 0) {
        Loop();
    } else if (strcmp(mode, "trap") == 0) {
        raise(SIGTRAP);
    } else if (strcmp(mode, "debugtrap") == 0) {
        DebugTrap();
    } else if (strcmp(mode, "spin") == 0) {
        Spin();
    } else if (strcmp(mode, "crash") == 0) {
        RunCrash();
    } else if (strcmp(mode, "threads") == 0) {
        RunThreads();
    } else if (strcmp(mode, "tick") == 0) {
        RunTicks();
    } else if (strcmp(mode, "together") == 0) {
        RunTogether();
    } else if (strcmp(mode, "pair") == 0) {
        RunPair();
    } else {
        return 2;
    }
    return 0;  // STOP end
}
