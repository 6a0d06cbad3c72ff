/*
 * Runs the adapter as a child on two pipes and speaks DAP to it: Start forks and execs it, Request
 * and Respond frame JSON behind a Content-Length header, and WriteRaw sends bytes to its input.
 * Reading is pulled by the waits: WaitFor and SkipUntil look in pending_ first and then call
 * ReadMore, which polls until a deadline and appends bytes to buffer_. ParseFrames moves each
 * complete frame into pending_ and, unless SkipUntil is running, into history_. WaitExit closes
 * the input and reaps the child; the destructor does the same with a shorter bound, kills what is
 * left and reports a failing test's leftovers.
 */
#include "support/DapClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace Dap::Test {
namespace {

// A frame is HEADER, the body's length in bytes in decimal, SEPARATOR and the body, so a 20-byte
// body goes out behind "Content-Length: 20\r\n\r\n".
const std::string HEADER = "Content-Length: ";
const std::string SEPARATOR = "\r\n\r\n";

// LLDB's embedded Python and the adapter's process-wide services are never freed; a
// sanitizer build must not turn that into a failing exit code. Options of the test's own
// environment are kept, and extra ones come last, so that they win.
std::string AdapterSanitizerOptions(const std::string& extra)
{
    const char* own = getenv("ASAN_OPTIONS");
    std::string options = own != nullptr ? own : "detect_leaks=0";
    // With no ASAN_OPTIONS set and extra "abort_on_error=1" this gives
    // "detect_leaks=0:abort_on_error=1"; an empty extra leaves the base options alone.
    return extra.empty() ? options : options + ":" + extra;
}

// Runs only in the forked child and never returns: execv replaces it, and any failed step ends it
// with _exit(127), which skips the parent's atexit handlers and stdio buffers.
[[noreturn]] void ExecAdapter(const std::string& program, const std::vector<std::string>& args, int in, int out,
    int err, const std::string& sanitizerOptions)
{
    if (err < 0) {
        err = open("/dev/null", O_WRONLY);
    }
    // The dup2 copies on 0, 1 and 2 do not carry close-on-exec, so they survive execv while the
    // O_CLOEXEC pipe ends from Start close.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || err < 0 || dup2(err, 2) < 0) {
        _exit(127);
    }
    setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Loops because write may take fewer bytes than asked; EINTR is retried, and any other failure
// returns false with errno left for the caller.
bool WriteBytes(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// A write to an adapter that has gone fails with EPIPE instead of killing the test with
// SIGPIPE, so that the test can still tell what the adapter left.
bool WriteAll(int fd, const std::string& bytes)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const bool written = WriteBytes(fd, bytes);
    // The failed write left a SIGPIPE pending for this thread; taking it with a zero timeout keeps
    // it from being delivered when the old mask comes back.
    if (!written && errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// The directory that a "--logpath=" argument names, or empty.
std::string LogDirectoryOf(const std::vector<std::string>& args)
{
    const std::string option = "--logpath=";
    for (const std::string& arg : args) {
        // A prefix test; the first "--logpath=" argument wins, so "--logpath=/tmp/x" gives
        // "/tmp/x".
        if (arg.rfind(option, 0) == 0) {
            return arg.substr(option.size());
        }
    }
    return "";
}

}  // namespace

// The adapter is given the end of its input first, on which it ends its debuggee: killed
// at once, it would leave the debuggee to LLDB's server, which lets it go on running (or
// stay stopped) for ever.
DapClient::~DapClient()
{
    // Kept because WaitExit sets pid_ to -1 on reaping, and the report below needs to know that an
    // adapter was started at all.
    const pid_t started = pid_;
    WaitExit(END_OF_INPUT_WAIT);
    // Still positive only when the adapter did not end within END_OF_INPUT_WAIT.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // ReadMore already closed it and set -1 if the adapter's output ended.
    if (fromAdapter_ >= 0) {
        close(fromAdapter_);
    }
    if (started > 0 && testing::Test::HasFailure()) {
        ADD_FAILURE() << "What the adapter left:\n" << leftovers_->Report();
    }
}

bool DapClient::Start(const std::string& program, const std::vector<std::string>& args)
{
    int toChild[2];
    int fromChild[2];
    // Both pipes are close-on-exec so no other child inherits the ends; only the copies made by
    // dup2 in the child stay open.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    const std::string sanitizerOptions = AdapterSanitizerOptions(sanitizerOptions_);
    // Made before fork so that the child inherits the descriptor of its standard-error file; a
    // second Start replaces the earlier leftovers.
    leftovers_ = std::make_unique<ProcessLeftovers>();
    pid_ = fork();
    if (pid_ == 0) {
        ExecAdapter(program, args, toChild[0], fromChild[1], leftovers_->StandardError(), sanitizerOptions);
    }
    leftovers_->Started(pid_, LogDirectoryOf(args));
    // The parent drops the child's ends; while it held the write end of fromChild, a read would
    // never see end of file after the adapter closed its output.
    close(toChild[0]);
    close(fromChild[1]);
    toAdapter_ = toChild[1];
    fromAdapter_ = fromChild[0];
    return pid_ > 0;
}

int DapClient::Request(const std::string& command, const Json& arguments)
{
    // Requests and responses draw from one counter, so Request, Respond, Request write seq 1, 2
    // and 3, and each Request returns the seq it wrote.
    Json request = {{"seq", nextSeq_}, {"type", "request"}, {"command", command}};
    if (!arguments.is_null()) {
        request["arguments"] = arguments;
    }
    // The length counts the bytes of the dumped text, which is what Content-Length measures.
    std::string body = request.dump();
    WriteRaw(HEADER + std::to_string(body.size()) + SEPARATOR + body);
    return nextSeq_++;
}

void DapClient::Respond(const Json& request, bool success, const Json& body, const std::optional<std::string>& message)
{
    // A request without "seq" is answered with request_seq 0.
    Json response = {{"seq", nextSeq_++}, {"type", "response"}, {"request_seq", request.value("seq", 0)},
        {"command", request.value("command", "")}, {"success", success}};
    if (!body.is_null()) {
        response["body"] = body;
    }
    if (message) {
        response["message"] = *message;
    }
    std::string text = response.dump();
    WriteRaw(HEADER + std::to_string(text.size()) + SEPARATOR + text);
}

void DapClient::WriteRaw(const std::string& bytes)
{
    // After CloseInput, writes are dropped without a note; a refused write becomes a note, which
    // Note keeps only once per text.
    if (toAdapter_ >= 0 && !WriteAll(toAdapter_, bytes)) {
        leftovers_->Note("its input refused a write (" + std::string(strerror(errno)) + ")");
    }
}

std::optional<DapClient::Json> DapClient::WaitFor(const Predicate& predicate, std::chrono::milliseconds timeout)
{
    // One deadline bounds the whole wait, however many reads it takes.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Messages read while waiting for another stay pending, so a later wait finds them without
        // reading; those that do not match are left in place.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (predicate(*it)) {
                Json found = std::move(*it);
                // The loop returns right after the erase, so the invalidated iterator is not used
                // again.
                pending_.erase(it);
                return found;
            }
        }
        if (!ReadMore(deadline)) {
            return std::nullopt;
        }
    }
}

std::optional<DapClient::Json> DapClient::SkipUntil(const Predicate& predicate,
    const std::function<void(const Json&)>& seen, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Frames parsed while this runs are not added to history_; history is turned back on whether
    // the search succeeds or times out.
    keepHistory_ = false;
    std::optional<Json> found;
    while (!found) {
        // Unlike WaitFor, this takes messages from the front in arrival order and drops each one
        // that does not match, even one a later wait might want.
        while (!found && !pending_.empty()) {
            Json message = std::move(pending_.front());
            pending_.pop_front();
            if (predicate(message)) {
                found = std::move(message);
            } else {
                seen(message);
            }
        }
        if (!found && !ReadMore(deadline)) {
            break;
        }
    }
    keepHistory_ = true;
    return found;
}

std::optional<DapClient::Json> DapClient::WaitResponse(int requestSeq, std::chrono::milliseconds timeout)
{
    return WaitFor([requestSeq](const Json& message) {
        // A response without request_seq gets -1, which no seq from Request matches, since seqs
        // start at 1.
        return message.value("type", "") == "response" && message.value("request_seq", -1) == requestSeq;
    }, timeout);
}

std::optional<DapClient::Json> DapClient::WaitEvent(const std::string& event, std::chrono::milliseconds timeout)
{
    return WaitFor([&event](const Json& message) {
        return message.value("type", "") == "event" && message.value("event", "") == event;
    }, timeout);
}

std::optional<DapClient::Json> DapClient::WaitReverseRequest(const std::string& command,
    std::chrono::milliseconds timeout)
{
    return WaitFor([&command](const Json& message) {
        return message.value("type", "") == "request" && message.value("command", "") == command;
    }, timeout);
}

std::optional<DapClient::Json> DapClient::Call(const std::string& command, const Json& arguments)
{
    return WaitResponse(Request(command, arguments));
}

int DapClient::IndexInHistory(const Predicate& predicate) const
{
    for (size_t i = 0; i < history_.size(); ++i) {
        if (predicate(history_[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int DapClient::WaitExit(std::chrono::milliseconds timeout)
{
    // Closing the input first lets the adapter see the end of its input and end by itself.
    CloseInput();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            leftovers_->Ended(status);
            // An exit(3) gives 3; death by SIGKILL (signal 9) gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Returned when no adapter runs or it did not end in time; this method leaves it running, and
    // the destructor kills it.
    return -1;
}

bool DapClient::WaitOutput(std::chrono::milliseconds timeout)
{
    // poll only reports readiness and consumes nothing; with fromAdapter_ at -1 the descriptor is
    // ignored and the call returns false at the timeout.
    pollfd fd{fromAdapter_, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&fd, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool DapClient::ReadMore(std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        // Recomputed on each pass, so EINTR retries and partial frames never stretch the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fromAdapter_ < 0) {
            return false;
        }
        pollfd fd{fromAdapter_, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char chunk[65536];
        ssize_t got = read(fromAdapter_, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes is end of file: the adapter closed its output or ended. The note tells
        // whether the test had closed its input first, and -1 makes later reads fail at once.
        if (got <= 0) {
            leftovers_->Note(toAdapter_ >= 0 ? "its output ended while its input was open"
                                             : "its output ended after its input was closed");
            close(fromAdapter_);
            fromAdapter_ = -1;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(got));
        // True only once a whole frame has arrived; a partial one keeps the loop reading.
        if (ParseFrames()) {
            return true;
        }
    }
}

// Moves every complete frame of the buffer into the pending messages; true when one was found.
bool DapClient::ParseFrames()
{
    bool found = false;
    while (true) {
        // Bytes before HEADER are dropped by the erase below, together with the frame.
        size_t start = buffer_.find(HEADER);
        size_t end = buffer_.find(SEPARATOR, start);
        if (start == std::string::npos || end == std::string::npos) {
            return found;
        }
        // For "Content-Length: 20\r\n\r\n" at offset 0, the digits span 16 to 17, end is 18 and
        // bodyStart is 22, so 42 buffered bytes are needed.
        size_t length = std::stoul(buffer_.substr(start + HEADER.size(), end - start - HEADER.size()));
        size_t bodyStart = end + SEPARATOR.size();
        if (buffer_.size() < bodyStart + length) {
            return found;
        }
        lastFrameReceivedAt_ = std::chrono::steady_clock::now();
        // With exceptions off, a body that is not JSON becomes a discarded value and is still
        // queued rather than thrown.
        Json message = Json::parse(buffer_.substr(bodyStart, length), nullptr, false);
        buffer_.erase(0, bodyStart + length);
        if (keepHistory_) {
            history_.push_back(message);
        }
        pending_.push_back(std::move(message));
        found = true;
    }
}

void DapClient::CloseInput()
{
    // Can be called again; the adapter then reads end of file on its standard input.
    if (toAdapter_ >= 0) {
        close(toAdapter_);
        toAdapter_ = -1;
    }
}

}  // namespace Dap::Test
