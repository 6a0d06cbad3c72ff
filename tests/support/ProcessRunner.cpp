/*
 * Runs a program in a forked child and collects how it ended, along with its standard output and
 * error. RunProcess chooses the child's input and output (pipes, or /dev/null and a file) and
 * forks. ExecChild redirects descriptors 0 to 2, changes directory and executes the program. The
 * parent drains piped output before waiting, then reads the stream files from a temporary
 * directory that is removed on return.
 */
#include "support/ProcessRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace Dap::Test {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadToEnd(int fd)
{
    std::string text;
    char chunk[4096];
    // Reads until end of file and retries reads that a signal interrupted; any other error ends
    // the loop with what was read so far.
    for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) != 0;) {
        if (n > 0) {
            text.append(chunk, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    return text;
}

// The descriptors the child gets as its standard input and output.
struct ChildStdio {
    int in = -1;
    int out = -1;
};

[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd, ChildStdio stdio, const std::string& errPath)
{
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stdio.in < 0 || stdio.out < 0 || err < 0 || dup2(stdio.in, 0) < 0 || dup2(stdio.out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
        // Exit status 127 tells the parent that setup or execv failed before any of the program
        // ran.
        _exit(127);
    }
    // LLDB's embedded Python and ferrand's process-wide services are never freed; a
    // sanitizer build must not turn that into a failing exit code.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd, Stdio stdio)
{
    TempDir streams;
    std::string outPath = streams.File("stdout");
    std::string errPath = streams.File("stderr");
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    ChildStdio child;
    if (stdio == Stdio::CLOSED_PIPES) {
        if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) {
            return {};
        }
        // O_CLOEXEC closes the parent's ends in the child at exec, while the copies that dup2
        // makes as descriptors 0 and 1 lack that flag and survive.
        child = {inPipe[0], outPipe[1]};
    } else {
        child = {open("/dev/null", O_RDONLY | O_CLOEXEC),
            open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    }
    pid_t pid = fork();
    if (pid == 0) {
        ExecChild(program, args, cwd, child, errPath);
    }
    ProcessResult result;
    // The parent must close its copies of the child's ends: with outPipe[1] still open here,
    // ReadToEnd would never see end of file.
    close(child.in);
    close(child.out);
    if (stdio == Stdio::CLOSED_PIPES) {
        close(inPipe[1]);
        // Output is drained before waitpid, because a child that fills the pipe would block and
        // never end.
        result.output = ReadToEnd(outPipe[0]);
        close(outPipe[0]);
    }
    int status = 0;
    // When fork or wait fails, the result keeps exitCode -1 and signal 0.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (stdio == Stdio::DEV_NULL) {
        result.output = ReadFile(outPath);
    }
    result.errors = ReadFile(errPath);
    return result;
}

}  // namespace Dap::Test
