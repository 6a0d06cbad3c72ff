#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/ProcessLeftovers.h"

namespace Dap::Test {

// A DAP client for tests: starts a program (the built ferrand) with its standard
// input and output on pipes, writes framed requests and reads framed messages.
// Every message read is kept in arrival order (History) so that tests can check
// the order of responses and events; the Wait calls consume matching messages.
// When the test fails, what the adapter left (how it ended, its standard error, its log
// and crash report) is kept and added to the test's message.
class DapClient {
public:
    using Json = nlohmann::json;
    using Predicate = std::function<bool(const Json&)>;
    // A bound that guards against an answer or an event that never comes: they take
    // milliseconds, and (a launch, the end of a session) over 30 s in the sanitizer build
    // on a busy machine.
    static constexpr std::chrono::seconds DEFAULT_WAIT{60};
    // How long the destructor lets the adapter end by itself before it kills it.
    static constexpr std::chrono::seconds END_OF_INPUT_WAIT{10};

    DapClient() = default;
    ~DapClient();
    DapClient(const DapClient&) = delete;
    DapClient& operator=(const DapClient&) = delete;

    // Starts program with args; its standard error goes to a file kept for a failing
    // test, as does the log directory that a "--logpath=" argument names.
    bool Start(const std::string& program, const std::vector<std::string>& args);
    // AddressSanitizer options the next Start gives the program on top of the usual ones
    // (colon-separated; where both name an option, these win).
    void SetSanitizerOptions(const std::string& options) { sanitizerOptions_ = options; }

    // Writes a request and returns its seq.
    int Request(const std::string& command, const Json& arguments = nullptr);
    // Writes a response to a reverse request of the adapter.
    void Respond(const Json& request, bool success, const Json& body = nullptr,
        const std::optional<std::string>& message = std::nullopt);
    // Writes raw bytes as they are.
    void WriteRaw(const std::string& bytes);

    // The first unconsumed message that satisfies the predicate, reading more as needed.
    std::optional<Json> WaitFor(const Predicate& predicate, std::chrono::milliseconds timeout = DEFAULT_WAIT);
    std::optional<Json> WaitResponse(int requestSeq, std::chrono::milliseconds timeout = DEFAULT_WAIT);
    std::optional<Json> WaitEvent(const std::string& event, std::chrono::milliseconds timeout = DEFAULT_WAIT);
    std::optional<Json> WaitReverseRequest(const std::string& command,
        std::chrono::milliseconds timeout = DEFAULT_WAIT);

    // Reads until a message satisfies the predicate and returns it; every message before
    // it is handed to seen and then dropped, also from the history. For streams of
    // messages too large to keep.
    std::optional<Json> SkipUntil(const Predicate& predicate, const std::function<void(const Json&)>& seen,
        std::chrono::milliseconds timeout = DEFAULT_WAIT);

    // Waits until the adapter has written bytes that are not read yet; false at the timeout.
    bool WaitOutput(std::chrono::milliseconds timeout = DEFAULT_WAIT);

    // When the last byte of the latest complete message arrived, before it was parsed.
    std::chrono::steady_clock::time_point LastFrameReceivedAt() const { return lastFrameReceivedAt_; }

    // Sends a request and waits for its response.
    std::optional<Json> Call(const std::string& command, const Json& arguments = nullptr);

    // Every message read so far, in arrival order.
    const std::vector<Json>& History() const { return history_; }
    // Position of the first message of the history that satisfies the predicate, or -1.
    int IndexInHistory(const Predicate& predicate) const;

    // Closes the adapter's input and waits for it to end; its exit status, or -1
    // when it did not end in time (it is then killed).
    int WaitExit(std::chrono::milliseconds timeout = DEFAULT_WAIT);
    pid_t Pid() const { return pid_; }
    // The wait status of the adapter once WaitExit has reaped it.
    std::optional<int> WaitStatus() const { return leftovers_->WaitStatus(); }
    // How the adapter ended, its standard error, log and crash reports, as a failing
    // test prints them.
    std::string Leftovers() { return leftovers_->Report(); }

private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline);
    bool ParseFrames();
    void CloseInput();

    pid_t pid_ = -1;
    int toAdapter_ = -1;
    int fromAdapter_ = -1;
    int nextSeq_ = 1;
    std::string buffer_;
    std::chrono::steady_clock::time_point lastFrameReceivedAt_;
    std::deque<Json> pending_;
    std::vector<Json> history_;
    bool keepHistory_ = true;
    std::string sanitizerOptions_;
    std::unique_ptr<ProcessLeftovers> leftovers_ = std::make_unique<ProcessLeftovers>();
};

}  // namespace Dap::Test
