/*
 * Helpers for the end-to-end tests: throwaway directories and files, scoped changes to the
 * environment, working directory, launcher module path and standard error, a stub ELF library, and
 * child processes. Start forks a child that sends its output to two files, may wait on a StartGate
 * and may switch user before its exec. Wait then reaps it, killing it at the deadline, and reads
 * those files back. A StartGate must exist before the children are forked and be opened once all
 * of them have been started.
 */
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform.h"

namespace KestrelTest {

TempDir::TempDir()
{
    // mkdtemp fills in the XXXXXX in place, so the buffer must be writable; afterwards it holds
    // the path of the created directory.
    char pattern[] = "/tmp/kestrel-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code form keeps the destructor from throwing, for instance when a test has already
    // removed part of the tree.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void MakeDirectories(const std::string& path)
{
    std::filesystem::create_directories(path);
}

void WriteFile(const std::string& path, const std::string& text)
{
    MakeDirectories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void Touch(const std::string& path)
{
    WriteFile(path, "");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened gives an empty string, since its buffer yields no characters;
    // Wait relies on this when a child never created its output files.
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each newline, so "a\nb\n" gives two lines, and a last line without a newline
    // still counts.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

ElfIdentity ThisMachine()
{
    std::ifstream self("/proc/self/exe", std::ios::binary);
    Elf64_Ehdr header{};
    // Reading a 64-bit header's worth of bytes also serves 32-bit programs, because e_ident and
    // e_machine lie at the same offsets in both classes.
    if (!self.read(reinterpret_cast<char*>(&header), sizeof header)) {
        throw std::runtime_error("cannot read the test program's ELF header");
    }
    return {header.e_ident[EI_CLASS], header.e_ident[EI_DATA], header.e_machine};
}

void WriteElfLibrary(const std::string& path, const ElfIdentity& identity)
{
    // e_type and e_machine lie at the same offsets in both classes of header.
    std::string bytes(4096, '\0');
    std::memcpy(bytes.data(), ELFMAG, SELFMAG);
    bytes[EI_CLASS] = static_cast<char>(identity.elfClass);
    bytes[EI_DATA] = static_cast<char>(identity.byteOrder);
    bytes[EI_VERSION] = EV_CURRENT;
    const bool little = identity.byteOrder == ELFDATA2LSB;
    // The low byte goes first only for little-endian files: machine 0x3E is written as 3E 00 under
    // ELFDATA2LSB and as 00 3E under ELFDATA2MSB.
    const auto put16 = [&](std::size_t offset, std::uint16_t value) {
        bytes[offset + (little ? 0 : 1)] = static_cast<char>(value & 0xFF);
        bytes[offset + (little ? 1 : 0)] = static_cast<char>(value >> 8);
    };
    put16(offsetof(Elf64_Ehdr, e_type), ET_DYN);
    put16(offsetof(Elf64_Ehdr, e_machine), identity.machine);
    WriteFile(path, bytes);
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value)
{
    // Only the first Set of a name records its value, so setting a variable twice still restores
    // the value it had before the scope.
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
    }
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir)
    : saved_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}

ScopedModulePath::ScopedModulePath(const std::string& path)
{
    Kestrel::Platform::OverrideModuleFileName(path);
}

ScopedModulePath::~ScopedModulePath()
{
    // Empty: read again from /proc/self/exe.
    Kestrel::Platform::OverrideModuleFileName("");
}

StderrCapture::StderrCapture()
{
    char pattern[] = "/tmp/kestrel-stderr-XXXXXX";
    const int fd = mkstemp(pattern);
    file_ = pattern;
    // Flushing first sends text already buffered to the old target, not into the capture; fd is
    // closed because descriptor 2 now refers to the file.
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    Restore();
}

void StderrCapture::Restore()
{
    // saved_ is -1 once restored, so Restore runs only once: a second Take returns the same text,
    // and the destructor does not read the removed file again.
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    taken_ = ReadFile(file_);
    std::remove(file_.c_str());
}

std::string StderrCapture::Take()
{
    Restore();
    return taken_;
}

StartGate::StartGate()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    waitEnd_ = ends[0];
    openEnd_ = ends[1];
}

StartGate::~StartGate()
{
    Open();
}

void StartGate::Open()
{
    // The children closed their copies of the open end: closing the last one ends
    // their reads.
    for (int* end : {&openEnd_, &waitEnd_}) {
        // Each end is closed at most once, so a second Open, or the destructor after Open, does
        // nothing.
        if (*end >= 0) {
            close(*end);
            *end = -1;
        }
    }
}

void StartGate::Pass() const
{
    if (waitEnd_ < 0) {
        return;
    }
    // Nothing is ever written: the read ends when the last open end is closed.
    close(openEnd_);
    char byte;
    while (read(waitEnd_, &byte, 1) < 0 && errno == EINTR) {
    }
}

Child Start(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
            const std::map<std::string, std::string>& env, const std::string& outputPrefix, const StartGate* gate,
            std::optional<uid_t> user)
{
    Child child;
    child.outPath = outputPrefix + ".out";
    child.errPath = outputPrefix + ".err";

    std::vector<std::string> argvText{exe};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) {
        envText.push_back(name + "=" + value);
    }
    // The pointers refer into argvText and envText, built before the fork, so those vectors must
    // not change afterwards.
    std::vector<char*> argv;
    for (auto& text : argvText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : envText) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    // Flushing all streams before fork keeps buffered output from being written by both processes.
    std::fflush(nullptr);
    child.pid = fork();
    if (child.pid == 0) {
        const int out = open(child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // The child's exit codes tell the parent where it stopped: 126 when setting up its files
        // or directory fails, 125 when the user switch fails, 127 when execve fails.
        if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        if (gate != nullptr) {
            gate->Pass();
        }
        // Groups are dropped before setuid, because after setuid the process no longer has the
        // right to change them.
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) {
            _exit(125);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

uid_t UnusedUid(uid_t after)
{
    // Spread by process id, so that two test programs seldom try the same ones.
    uid_t uid = after + 1 + static_cast<uid_t>(getpid() % 10000) * 16;
    while (getpwuid(uid) != nullptr || std::filesystem::exists("/tmp/brindlestudio-ipc-" + std::to_string(uid))) {
        ++uid;
    }
    return uid;
}

ChildEnd Wait(const Child& child, int timeoutMs)
{
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // A waitpid error, such as a pid that is not a child of this process, takes the same path
        // as the deadline: kill, then a blocking reap.
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            end.exited = true;
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A killed child leaves exited false but still has its signal filled in from the reaped
    // status.
    if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end.out = ReadFile(child.outPath);
    end.err = ReadFile(child.errPath);
    return end;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool WaitForFile(const std::string& path, int timeoutMs)
{
    return WaitUntil([&] { return std::filesystem::exists(path); }, timeoutMs);
}

}  // namespace KestrelTest
