#include "common/DumpUtils.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "common/CommonUtils.h"
#include "common/TimeUtil.h"
#include "platform/AlternateSignalStack.h"
#include "platform/DebuggerPresence.h"
#include "platform/LaunchedProcess.h"
#include "platform/OwnFile.h"

namespace Dap {
namespace {

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t MAX_FRAMES = 128;

// The handler cannot allocate, so it reads the path from a fixed buffer.
std::array<char, 4096> g_reportPath {};

void WriteText(int fd, const char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Unsigned number text in the given base, without allocation.
void WriteNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    size_t position = sizeof(digits);
    digits[--position] = '\0';
    do {
        digits[--position] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && position > 0);
    WriteText(fd, digits + position);
}

void WriteReport(int fd, int signal, const siginfo_t* info)
{
    WriteText(fd, "ferrand crash report\nsignal: ");
    WriteNumber(fd, static_cast<unsigned>(signal), 10);
    WriteText(fd, "\naddress: 0x");
    WriteNumber(fd, info == nullptr ? 0 : reinterpret_cast<uintptr_t>(info->si_addr), 16);
    WriteText(fd, "\npid: ");
    WriteNumber(fd, static_cast<unsigned long long>(getpid()), 10);
    WriteText(fd, "\nthread: ");
    WriteNumber(fd, static_cast<unsigned long long>(gettid()), 10);
    WriteText(fd, "\nbacktrace:\n");
    void* frames[MAX_FRAMES];
    int count = backtrace(frames, static_cast<int>(MAX_FRAMES));
    backtrace_symbols_fd(frames, count, fd);
}

// A launched program is killed too: LLDB's tear-down cannot run here, and the program
// would run on without its debugger.
void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    DumpUtils::EnableCreateDump(signal, info);
    KillLaunchedProcess();
    // SA_RESETHAND restored the default action: raising again ends the process with
    // the same signal (a fault re-executes its instruction and ends the same way).
    raise(signal);
}

}  // namespace

DumpUtils& DumpUtils::GetInstance()
{
    static DumpUtils* instance = new DumpUtils;
    return *instance;
}

DumpUtils& DumpUtils::SetDumpPath(const std::string& dir)
{
    std::string name = "ferrand_" + TimeUtil::GetInstance().GetTime(TimeFormat::COMPACT) + ".dmp";
    if (CommonUtils::PathExists(dir)) {
        name = (dir.back() == '/' ? dir : dir + "/") + name;
    }
    StorePath(name);
    return *this;
}

void DumpUtils::InstallCrashHandler()
{
    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    // The main thread's; every other thread makes its own as it starts. Kept for the
    // process's life, as the handler is.
    [[maybe_unused]] static const AlternateSignalStack* mainThreadStack = new AlternateSignalStack;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : FATAL_SIGNALS) {
        sigaction(signal, &action, nullptr);
    }
}

std::string DumpUtils::GetDumpPath()
{
    if (dumpPath_.empty()) {
        StorePath("ferrand_" + TimeUtil::GetInstance().GetTime(TimeFormat::COMPACT) + ".dmp");
    }
    return dumpPath_;
}

long DumpUtils::EnableCreateDump(int signal, const siginfo_t* info)
{
    if (IsDebuggerPresent() || g_reportPath[0] == '\0') {
        return 0;
    }
    OwnFile file = OpenOwnFile(g_reportPath.data(), O_WRONLY | O_CREAT | O_TRUNC);
    if (file.foreign) {
        WriteText(STDERR_FILENO, "ferrand: the crash report ");
        WriteText(STDERR_FILENO, g_reportPath.data());
        WriteText(STDERR_FILENO, " is not a file of this user, no report written.\n");
    }
    if (file.fd < 0) {
        return 0;
    }
    WriteReport(file.fd, signal, info);
    close(file.fd);
    return 1;
}

void DumpUtils::StorePath(const std::string& path)
{
    dumpPath_ = path;
    size_t length = std::min(path.size(), g_reportPath.size() - 1);
    memcpy(g_reportPath.data(), path.data(), length);
    g_reportPath[length] = '\0';
}

}  // namespace Dap
