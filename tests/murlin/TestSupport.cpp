/*
 * Provides helpers for the murlin tests. CapturedOutput points a descriptor at a temporary file
 * and, in Finish, splits what was written into lines. ChildProcess spawns a program with standard
 * output and error going to one temporary file, which Output rereads on every call. Wait and
 * WaitForOutput poll the child every 20 milliseconds; WaitForOutput only peeks at an ended child,
 * so Wait can still reap it and record its status. The destructor kills and reaps a child whose
 * status was never recorded. The remaining functions build command lines that run as the user
 * nobody or under java.
 */
#include "TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace murlin_test {

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

}  // namespace

// The descriptor is copied before dup2 points it at the temporary file, so Finish can put it back;
// the flush keeps stdio output buffered earlier from landing in the capture.
CapturedOutput::CapturedOutput(int fd) : fd(fd), saved(dup(fd)), file(std::tmpfile())
{
    std::fflush(nullptr);
    dup2(fileno(file), fd);
}

CapturedOutput::~CapturedOutput()
{
    // saved is -1 once Finish has run, so the descriptor is restored exactly once.
    if (saved >= 0) {
        Finish();
    }
    std::fclose(file);
}

std::vector<std::string> CapturedOutput::Finish()
{
    // Flushing first moves text still buffered by stdio into the file before the descriptor is
    // switched back.
    std::fflush(nullptr);
    dup2(saved, fd);
    close(saved);
    saved = -1;

    std::vector<std::string> lines;
    std::rewind(file);
    std::string line;
    // Each newline ends a line and empty lines are kept, so "a\n\nb" gives {"a", "", "b"}; the
    // final "b" is kept although no newline follows it.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string UniqueName()
{
    // The process id separates runs of different processes and the atomic counter separates calls
    // within one, e.g. murlin4321x0 then murlin4321x1.
    static std::atomic<int> counter{0};
    return "murlin" + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

RemoveAtEnd::~RemoveAtEnd()
{
    unlink(path.c_str());
}

int OpenDescriptorCount()
{
    int count = 0;
    // Every entry counts, including . and .. and the descriptor opendir itself holds, so only the
    // difference between two counts says something; the result is 0 when the directory cannot be
    // opened.
    if (DIR* directory = opendir("/proc/self/fd")) {
        while (readdir(directory) != nullptr) {
            ++count;
        }
        closedir(directory);
    }
    return count;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment)
{
    // mkstemp replaces the XXXXXX in place, so pattern then holds the created file's path.
    char pattern[] = "/tmp/murlin-child-XXXXXX";
    int output = mkstemp(pattern);
    if (output < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    outputPath = pattern;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error both go to the same file, and its standard input reads
    // /dev/null.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    // The extra variables come first in the block, ahead of every inherited one.
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    // The pointers borrow the strings' buffers, so arguments and environment must outlive
    // posix_spawn; the trailing null ends each array.
    auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (const auto& text : texts) {
            result.push_back(const_cast<char*>(text.c_str()));
        }
        result.push_back(nullptr);
        return result;
    };
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    // posix_spawn uses argv[0] as the path without searching PATH, so the program must be named by
    // its path.
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copies of the descriptor, so the parent closes its copy whether or
    // not the spawn worked.
    close(output);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)), status(std::exchange(other.status, 0)),
      outputPath(std::move(other.outputPath))
{
}

ChildProcess::~ChildProcess()
{
    if (pid < 0) {
        return;  // moved from
    }
    // status stays -1 until Wait has reaped the child, so only a child that was never waited for
    // is killed and reaped here.
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    unlink(outputPath.c_str());
}

int ChildProcess::Wait(std::chrono::seconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    // waitpid with WNOHANG returns 0 while the child runs; on timeout the child is killed and
    // reaped, and 999 is returned.
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return status = 999;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A normal exit gives its exit code; a signal gives 128 plus the signal number, e.g. 137 for
    // SIGKILL.
    return status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::seconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (Output().find(text) == std::string::npos) {
        siginfo_t ended{};  // looked at, not reaped: Wait still reaps it
        waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT);
        // Once the child has ended, one last read catches text it wrote just before exiting.
        if (std::chrono::steady_clock::now() > end || ended.si_pid != 0) {
            return Output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ChildProcess::Output() const
{
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string WhyNoOtherUser()
{
    if (geteuid() != 0) {
        return "switching to another user needs root; this test runs as uid " + std::to_string(geteuid());
    }
    // The checks run in order, and the first one that fails gives the reason.
    if (access(kSetpriv, X_OK) != 0) {
        return std::string("no ") + kSetpriv + " to switch users with";
    }
    if (getpwnam("nobody") == nullptr || getgrnam("nogroup") == nullptr) {
        return "no user nobody or group nogroup to switch to";
    }
    return "";
}

std::vector<std::string> AsAnotherUser(const std::vector<std::string>& command)
{
    // setpriv sets the real and effective user and group to nobody and nogroup and clears the
    // supplementary groups before running the command.
    std::vector<std::string> line = {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

ChildProcess StartListenerAsAnotherUser(const std::string& socketPath)
{
    ChildProcess listener(AsAnotherUser({MURLIN_PEER_LISTENER, socketPath}), {});
    // On failure the listener's output goes into the exception message; returning moves the child,
    // so only the returned object owns it.
    if (!listener.WaitForOutput("listening\n")) {
        throw std::runtime_error("the listener of another user did not start: " + listener.Output());
    }
    return listener;
}

ChildProcess StartJava(const std::vector<std::string>& arguments, const std::string& classPath)
{
    // MURLIN_LIBRARY_PATH joins the preceding literal by string-literal concatenation, so it must
    // expand to a string literal.
    std::vector<std::string> command = {MURLIN_JAVA, "-Xcheck:jni", "-XX:+UseSerialGC", "-Xmx64m",
                                        "-Djava.library.path=" MURLIN_LIBRARY_PATH, "-cp", classPath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    if (std::string preload = MURLIN_JAVA_PRELOAD; !preload.empty()) {
        // libmurlin is built with the sanitizers: their runtime must come first in java.
        environment = {"LD_PRELOAD=" + preload,
                       "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"};
    }
    return ChildProcess(command, environment);
}

}  // namespace murlin_test
