#pragma once

#include <csignal>
#include <string>

namespace Dap {

// Writes a crash report into the log directory when the process dies of a fatal
// signal. The report names the signal, the faulting address, the process and thread
// ids and a backtrace; it is written with async-signal-safe calls only, to a file
// created 0600 without following links, and nothing is written while a debugger is
// attached. A file of another user at the report's name is left untouched, and standard
// error says so. The signal is then raised again so the process ends as it would have.
// The handler runs on an alternate signal stack, the main thread's made here and every
// other thread's as it starts (StartThread), so that a thread that overflowed its stack
// is reported too.
class DumpUtils {
public:
    static DumpUtils& GetInstance();

    // Fixes the report path: dir + "ferrand_" + start time + ".dmp" when dir exists,
    // the bare name (current directory) otherwise.
    DumpUtils& SetDumpPath(const std::string& dir);
    void InstallCrashHandler();
    std::string GetDumpPath();

    // The handler's work: 1 when a report was written, 0 otherwise.
    static long EnableCreateDump(int signal, const siginfo_t* info);

private:
    void StorePath(const std::string& path);

    std::string dumpPath_;
};

}  // namespace Dap
