#include "platform/AlternateSignalStack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace Dap {
namespace {

// Room for the crash report's backtrace and its writes.
constexpr size_t STACK_SIZE = 64 * 1024;

// The thread's alternate signal stack; SS_DISABLE is set when it has none.
stack_t CurrentStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0) {
        current.ss_flags = SS_DISABLE;
    }
    return current;
}

}  // namespace

AlternateSignalStack::AlternateSignalStack()
{
    if ((CurrentStack().ss_flags & SS_DISABLE) == 0) {
        return;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = std::max(STACK_SIZE, static_cast<size_t>(sysconf(_SC_SIGSTKSZ)));
    // A guard page below the stack: a handler that overran it faults rather than write
    // over whatever lies next to it.
    void* mapped = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return;
    }
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(mapped) + page;
    stack.ss_size = size;
    if (mprotect(mapped, page, PROT_NONE) != 0 || sigaltstack(&stack, nullptr) != 0) {
        munmap(mapped, page + size);
        return;
    }
    mapping = mapped;
    mappingSize = page + size;
    stackStart = stack.ss_sp;
}

AlternateSignalStack::~AlternateSignalStack()
{
    if (mapping == nullptr) {
        return;
    }
    // A stack that someone else has put in its place since is theirs to keep.
    if (CurrentStack().ss_sp == stackStart) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(mapping, mappingSize);
}

}  // namespace Dap
