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
    ~ChildProcess();

    // Waits for the end and returns the exit status; kills the child after `timeout`.
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(60));
    std::string Output() const;

private:
    int pid = -1;
    int status = -1;
    std::string outputPath;
};

// Runs a main class of the Java test classes with libmurlin and the test driver
// on the library path, under -Xcheck:jni.
ChildProcess StartJava(const std::vector<std::string>& arguments);

}  // namespace murlin_test
