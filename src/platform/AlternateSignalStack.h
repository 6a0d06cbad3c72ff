#pragma once

#include <functional>
#include <thread>
#include <type_traits>
#include <utility>

namespace Dap {

// A stack of its own for the signal handlers of the thread that makes it, so that a
// crash handler still runs when the thread has overflowed its own stack. A thread
// that has one already (a sanitizer gives every thread one) keeps it. The stack is
// given up when the object ends, on the thread that made it.
class AlternateSignalStack {
public:
    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

private:
    void* mapping = nullptr;  // the guard page and the stack; null when none was made
    size_t mappingSize = 0;
    void* stackStart = nullptr;
};

// A std::thread that runs on an alternate signal stack from its first instruction of
// ours: every thread the adapter starts is made here, so that a crash on any of them
// writes its report.
template <typename Function, typename... Args>
std::thread StartThread(Function&& function, Args&&... args)
{
    return std::thread(
        [](std::decay_t<Function> body, std::decay_t<Args>... values) {
            AlternateSignalStack stack;
            std::invoke(std::move(body), std::move(values)...);
        },
        std::forward<Function>(function), std::forward<Args>(args)...);
}

}  // namespace Dap
