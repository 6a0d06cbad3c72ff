#include "support/ProcessLeftovers.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Dap::Test {
namespace {

// Enough for a sanitizer's report or the last steps of a log, short enough to read in a
// test's message; the kept copies hold everything.
constexpr size_t TAIL_BYTES = 6000;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Tail(const std::string& text)
{
    return text.size() <= TAIL_BYTES ? text : "[...]" + text.substr(text.size() - TAIL_BYTES);
}

// The lines a log marks as errors, the first ones: what LLDB or its server refused
// (a handshake that timed out, a packet that failed) tells a fault outside the adapter
// from one of its own, and a long log hides them.
std::string ErrorLines(const std::string& log)
{
    constexpr int MOST = 20;
    std::istringstream in(log);
    std::string found;
    int count = 0;
    for (std::string line; count < MOST && std::getline(in, line);) {
        if (line.find("[Error]") != std::string::npos) {
            found += "  " + line + "\n";
            ++count;
        }
    }
    return found;
}

std::string ReadDescriptor(int fd)
{
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, chunk, sizeof(chunk), at);
        if (got <= 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
}

// The kernel's count of processes it killed for memory, machine-wide.
long OomKills()
{
    std::ifstream in("/proc/vmstat");
    for (std::string name; in >> name;) {
        long value = 0;
        in >> value;
        if (name == "oom_kill") {
            return value;
        }
    }
    return -1;
}

std::string MemoryAvailable()
{
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            return line;
        }
    }
    return "MemAvailable: unknown";
}

// The directory of the test program's own log, which a failed run keeps.
std::filesystem::path KeptDirectory(pid_t pid)
{
    return std::filesystem::path("/tmp/ferrand-test-logs") / std::to_string(getpid()) /
        ("leftovers-" + std::to_string(pid));
}

}  // namespace

std::string DescribeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")" +
            (WCOREDUMP(waitStatus) ? ", core dumped" : "");
    }
    return "wait status " + std::to_string(waitStatus);
}

ProcessLeftovers::ProcessLeftovers() : standardError_(open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {}

ProcessLeftovers::~ProcessLeftovers()
{
    if (standardError_ >= 0) {
        close(standardError_);
    }
}

void ProcessLeftovers::Started(pid_t pid, const std::string& logDirectory)
{
    pid_ = pid;
    logDirectory_ = logDirectory;
    startedAt_ = std::chrono::steady_clock::now();
    oomKillsAtStart_ = OomKills();
}

void ProcessLeftovers::Note(const std::string& what)
{
    if (notes_.find(what) != std::string::npos) {
        return;
    }
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - startedAt_);
    notes_ += "  " + what + " " + std::to_string(since.count() / 1000.0) + " s after its start\n";
}

std::string ProcessLeftovers::Report()
{
    std::error_code ignored;
    const std::filesystem::path kept = KeptDirectory(pid_);
    std::filesystem::create_directories(kept, ignored);
    std::ostringstream out;
    out << "process " << pid_ << ": " << (waitStatus_ ? "ended with " + DescribeWaitStatus(*waitStatus_)
                                                          : std::string("not ended (killed by the test)"))
        << "\n" << notes_;
    const long oomKills = OomKills();
    out << "  processes the kernel killed for memory meanwhile: " << oomKills - oomKillsAtStart_ << " ("
        << MemoryAvailable() << ")\n  kept in " << kept.string() << "\n";
    const std::string standardError = ReadDescriptor(standardError_);
    std::ofstream(kept / "stderr") << standardError;
    out << "--- its standard error ---\n" << Tail(standardError) << "\n";
    if (logDirectory_.empty()) {
        return out.str();
    }
    for (const auto& entry : std::filesystem::directory_iterator(logDirectory_, ignored)) {
        std::filesystem::copy(entry.path(), kept / entry.path().filename(),
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ignored);
        const std::string text = ReadAll(entry.path());
        out << "--- " << entry.path().filename().string() << " ---\nits errors:\n" << ErrorLines(text)
            << "its end:\n" << Tail(text) << "\n";
    }
    return out.str();
}

}  // namespace Dap::Test
