// Helpers of the murlin tests: captured output, unique socket names, and
// programs run in a child process (java among them).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace murlin_test {

// Sends what the process writes to `fd` (1 or 2) into a file until Finish.
class CapturedOutput {
public:
    explicit CapturedOutput(int fd = 1);
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    ~CapturedOutput();

    // Restores the descriptor and returns the lines written meanwhile.
    std::vector<std::string> Finish();

private:
    int fd;
    int saved;
    std::FILE* file;
};

// A short name used by no other test, even of another process.
std::string UniqueName();

// Removes a socket file when the test ends.
class RemoveAtEnd {
public:
    explicit RemoveAtEnd(std::string path) : path(std::move(path)) {}
    RemoveAtEnd(const RemoveAtEnd&) = delete;
    RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;
    ~RemoveAtEnd();

private:
    std::string path;
};

// The number of descriptors the process has open.
int OpenDescriptorCount();

// A child process whose standard output and error go to one file.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // Waits for the end and returns the exit status; kills the child after `timeout`.
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Waits until the output holds `text`: false when the child ended or
    // `timeout` passed without it.
    bool WaitForOutput(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(60));
    std::string Output() const;

private:
    int pid = -1;
    int status = -1;
    std::string outputPath;
};

// Why this process cannot run a command as another user ("" when it can):
// switching users needs root, setpriv and the user nobody.
std::string WhyNoOtherUser();

// The command line that runs `command` as the user nobody.
std::vector<std::string> AsAnotherUser(const std::vector<std::string>& command);

// Starts the peer listener as the user nobody on `socketPath` and waits until it
// listens; it then reports "received N" once its one connection has ended.
ChildProcess StartListenerAsAnotherUser(const std::string& socketPath);

// Runs a main class with libmurlin and the test driver on the library path,
// under -Xcheck:jni; the class path is the Java test classes unless given.
ChildProcess StartJava(const std::vector<std::string>& arguments, const std::string& classPath = MURLIN_TEST_CLASSES);

}  // namespace murlin_test
