#pragma once

#include <functional>

#include <sys/ptrace.h>
#include <sys/types.h>

namespace KestrelTest {

// A child that this process traces, to hold it at an exact point of its work: it
// runs until a chosen system call has returned, then one instruction at a time.
// It stays stopped there until End (or it is killed with this process).
class Tracee {
public:
    Tracee() = default;
    ~Tracee();
    Tracee(const Tracee&) = delete;
    Tracee& operator=(const Tracee&) = delete;

    // Takes the child under tracing before it runs its program (it waits at a
    // StartGate). False when the system refuses.
    bool Seize(pid_t pid);
    // Lets the child run until a call of the system call nr whose second argument
    // is arg has returned. False when the child ended first.
    bool RunPastSystemCall(long nr, unsigned long long arg);
    // Steps the child one instruction at a time until done() holds. False when the
    // child ended first or maxSteps passed.
    bool StepUntil(const std::function<bool()>& done, long maxSteps);
    // Sends the signal and lets the child go: a signal that ends it does so before
    // it runs on.
    void End(int signal);

    struct Stop {
        bool stopped = false;  // false: the child has ended
        int signal = 0;
        bool event = false;  // a stop of the tracing itself (PTRACE_EVENT_*)
    };

private:
    // Lets the child go on (PTRACE_SYSCALL or PTRACE_SINGLESTEP) until its next stop.
    Stop Resume(__ptrace_request request);

    pid_t pid_ = -1;
    // What stopped the child last, when it is a signal that it is to get.
    void* signalToPassOn_ = nullptr;
};

}  // namespace KestrelTest
