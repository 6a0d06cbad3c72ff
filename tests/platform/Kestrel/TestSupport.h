#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace KestrelTest {

// A fresh directory below /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes the text to the file, making its folders first.
void WriteFile(const std::string& path, const std::string& text);
// Makes an empty file and its folders.
void Touch(const std::string& path);
std::string ReadFile(const std::string& path);
void MakeDirectories(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// What an ELF file says it is made for.
struct ElfIdentity {
    unsigned char elfClass;   // ELFCLASS32 or ELFCLASS64
    unsigned char byteOrder;  // ELFDATA2LSB or ELFDATA2MSB
    std::uint16_t machine;    // EM_*
};
// This machine's, as the test program's own ELF header says.
ElfIdentity ThisMachine();
// Writes a 4 KiB file that begins with an ELF header of a shared library of that
// identity: a libjvm.so as far as its header goes.
void WriteElfLibrary(const std::string& path, const ElfIdentity& identity);

// Sets (or with nothing, unsets) variables and gives them back their old values at
// the end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Makes dir the working directory until the end of the scope.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& dir);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::string saved_;
};

// Makes the launcher see the given executable path until the end of the scope.
class ScopedModulePath {
public:
    explicit ScopedModulePath(const std::string& path);
    ~ScopedModulePath();
    ScopedModulePath(const ScopedModulePath&) = delete;
    ScopedModulePath& operator=(const ScopedModulePath&) = delete;
};

// Collects what is written on standard error (message boxes) until Take.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Take();

private:
    void Restore();
    int saved_ = -1;
    std::string file_;
    std::string taken_;
};

// A launcher process started by a test, its output in files.
struct Child {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

struct ChildEnd {
    bool exited = false;  // false: still running at the deadline, then killed
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Holds the processes started through it before their exec until Open, so that
// they all begin at the same moment.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // Lets every held process go on.
    void Open();
    // In a forked child: returns once the gate is open.
    void Pass() const;

private:
    int waitEnd_ = -1;
    int openEnd_ = -1;
};

// Starts exe with args in dir and exactly the given environment; with a gate, the
// exec waits until the gate opens; with a user id, as that user (and group of the
// same number, without supplementary groups), which needs root.
Child Start(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
            const std::map<std::string, std::string>& env, const std::string& outputPrefix,
            const StartGate* gate = nullptr, std::optional<uid_t> user = std::nullopt);
// A user id above after that no user of this machine has and for which no
// brindlestudio-ipc directory exists in /tmp, so that tests run at the same time
// get different ones.
uid_t UnusedUid(uid_t after);

// Waits up to timeoutMs for the child to end, else kills it.
ChildEnd Wait(const Child& child, int timeoutMs);
// Waits up to timeoutMs, looking every 20 ms, until done() holds; whether it did.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
// Waits up to timeoutMs for the file to exist.
bool WaitForFile(const std::string& path, int timeoutMs);

}  // namespace KestrelTest
