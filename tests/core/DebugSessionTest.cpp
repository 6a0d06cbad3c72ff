// The session between a fake channel and a fake debugger: order of requests, framing of
// what the debugger sends, whole frames under concurrent senders, and survival of
// malformed or hostile frames.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/DebugSession.h"
#include "protocol/Events.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/LifecycleResponses.h"

namespace {

using namespace Dap;
using nlohmann::json;

// Records what the session sends; writes byte by byte with yields, so that two frames
// sent at once would visibly interleave.
class FakeChannel : public Channel {
public:
    // Starts connected, so the session can start without Connect doing any work.
    FakeChannel() : Channel(TYPE_SOCKET) { isConnected = true; }
    bool Connect() override { return true; }
    bool Close() override
    {
        // The exchange lets only the first Close notify the session;
        // ChannelCloseStopsTheSessionOnce and TearDown both close a channel that may already be
        // closed.
        if (isConnected.exchange(false)) {
            NotifyClose();
        }
        return true;
    }
    int WriteData(const std::string&) override { return 0; }
    // Appends one byte per lock and yields every 16 bytes, so two Send calls running at once would
    // mix their bytes; whole frames in Bytes show that the session keeps its senders apart.
    void Send(const std::string& data) override
    {
        for (size_t i = 0; i < data.size(); ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                bytes += data[i];
            }
            if (i % 16 == 0) {
                std::this_thread::yield();
            }
        }
    }
    std::string Bytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }

private:
    std::mutex mutex;
    std::string bytes;
};

// Records the requests and responses it is handed; "explode" throws out of the debugger.
class FakeDebugger : public Debugger {
public:
    // Throws for "explode" without recording it, and returns -1 for "pause" and 0 for anything
    // else.
    int OnDapRequest(std::unique_ptr<Protocol::Request> request) override
    {
        if (request->command == "explode") {
            throw std::runtime_error("handler failed");
        }
        Record(request->command + ":" + std::to_string(request->seq));
        return request->command == "pause" ? -1 : 0;
    }
    // Recorded by request_seq, not seq, so a test can match it to the request it answers.
    void OnDapResponse(std::unique_ptr<Protocol::Response> response) override
    {
        Record("response " + response->command + ":" + std::to_string(response->request_seq));
    }
    void Start() override {}
    // Counted so a test can check how many times the session stopped the debugger.
    void Stop() override { ++stops; }

    // Waits up to 30 seconds for at least count records and returns false on timeout, so a lost
    // request fails the assertion instead of hanging the test.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(30), [&] { return handled.size() >= count; });
    }
    std::vector<std::string> Handled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handled;
    }
    std::atomic<int> stops{0};

private:
    // The lock is released before notify_all, so a woken waiter can take it at once.
    void Record(const std::string& entry)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            handled.push_back(entry);
        }
        condition.notify_all();
    }
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::string> handled;
};

// The header counts the bytes of the body, not its characters.
std::string Framed(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string RequestFrame(int seq, const std::string& command)
{
    return Framed(json{{"seq", seq}, {"type", "request"}, {"command", command}}.dump());
}

// The bodies of a stream of frames, each checked to be whole: its header states its length.
std::vector<json> ParseFrames(const std::string& stream)
{
    std::vector<json> bodies;
    size_t at = 0;
    while (at < stream.size()) {
        size_t end = stream.find("\r\n\r\n", at);
        // Every frame must start exactly at the header; on a missing header or terminator the loop
        // stops rather than searching ahead, so stray bytes cannot be skipped over.
        EXPECT_EQ(stream.compare(at, 16, "Content-Length: "), 0) << stream.substr(at, 40);
        if (end == std::string::npos || stream.compare(at, 16, "Content-Length: ") != 0) {
            break;
        }
        // With "Content-Length: 42" at 0, the terminator starts at 18, the digits are the 2 bytes
        // from 16, and the body is the 42 bytes from 22.
        size_t length = std::stoul(stream.substr(at + 16, end - at - 16));
        std::string body = stream.substr(end + 4, length);
        json value = json::parse(body);
        // Re-serializing with an indent of four must reproduce the body byte for byte, which holds
        // only if the session wrote it the same way.
        EXPECT_EQ(body, value.dump(4));
        bodies.push_back(value);
        at = end + 4 + length;
    }
    return bodies;
}

class DebugSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        DebugOption option;
        option.channelType = DebugOption::CHANNEL_SOCKET;
        session = std::make_shared<DebugSession>(channel, debugger, option);
        // Init is called before Start, and SetUp fails the test if Start does not succeed.
        session->Init();
        ASSERT_TRUE(session->Start());
    }
    void TearDown() override
    {
        // Closing the channel must stop the session, whether or not the test has closed it
        // already.
        channel->Close();
        EXPECT_FALSE(session->isRunning);
        // The debugger and the channel answer through the session, which owns both;
        // the fixture ends those cycles, as the process end does for ferrand.
        debugger->messageHandler.reset();
        channel->SetHandler(nullptr);
    }

    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    std::shared_ptr<FakeDebugger> debugger = std::make_shared<FakeDebugger>();
    std::shared_ptr<DebugSession> session;
};

TEST_F(DebugSessionTest, RequestsReachTheDebuggerOneAtATimeInOrder)
{
    std::string read;
    for (int seq = 1; seq <= 50; ++seq) {
        read += RequestFrame(seq, seq % 2 == 0 ? "threads" : "configurationDone");
    }
    // The two chunks split the stream at byte 1000 without regard to frame boundaries, so a frame
    // cut there must be completed from the second chunk.
    session->OnChannelData(channel->GetId(), read.substr(0, 1000));
    session->OnChannelData(channel->GetId(), read.substr(1000));
    ASSERT_TRUE(debugger->WaitFor(50));
    std::vector<std::string> handled = debugger->Handled();
    for (int seq = 1; seq <= 50; ++seq) {
        EXPECT_EQ(handled[seq - 1], (seq % 2 == 0 ? "threads:" : "configurationDone:") + std::to_string(seq));
    }
}

TEST_F(DebugSessionTest, ClientResponseReachesTheDebuggerAndClientEventIsDropped)
{
    json event = {{"seq", 3}, {"type", "event"}, {"event", "stopped"}};
    json response = {{"seq", 4}, {"type", "response"}, {"command", "runInTerminal"}, {"request_seq", 9},
        {"success", true}, {"body", {{"processId", 77}}}};
    // The event is dropped and the client's response goes to OnDapResponse; the record shows
    // request_seq 9, not the frame's seq 4, ahead of the later threads request.
    session->OnChannelData(channel->GetId(), Framed(event.dump()) + Framed(response.dump()) + RequestFrame(5, "threads"));
    ASSERT_TRUE(debugger->WaitFor(2));
    EXPECT_EQ(debugger->Handled(), (std::vector<std::string>{"response runInTerminal:9", "threads:5"}));
}

TEST_F(DebugSessionTest, MalformedAndHostileFramesAreDroppedAndServingGoesOn)
{
    // Bodies that are not JSON, not an object, untyped, nested 100000 deep, with a string or
    // overflowing seq, with unreadable arguments, an unknown or throwing command, or invalid
    // UTF-8, plus frames with a huge, negative or empty length.
    const std::string hostile[] = {
        Framed("not json"),
        Framed("[1, 2]"),
        Framed(R"({"seq": 1, "command": "threads"})"),
        Framed(std::string(100000, '[') + std::string(100000, ']')),
        Framed(R"({"seq": "one", "type": "request", "command": "threads"})"),
        Framed(R"({"seq": 1, "type": "request", "command": "next", "arguments": {"threadId": "x"}})"),
        Framed(R"({"seq": 1e999, "type": "request", "command": "threads"})"),
        Framed(R"({"seq": 1, "type": "request", "command": "noSuchCommand"})"),
        Framed(R"({"seq": 1, "type": "request", "command": "explode"})"),
        Framed("{\"seq\": 1, \"type\": \"request\", \"command\": \"thr\xff\xfe\"}"),
        "Content-Length: 99999999999999\r\n\r\n{}",
        "Content-Length: -1\r\n\r\n{}",
        Framed(""),
    };
    for (const std::string& frame : hostile) {
        session->OnChannelData(channel->GetId(), frame);
    }
    // The huge and negative lengths must be dropped rather than waited for, or this request would
    // never be read.
    session->OnChannelData(channel->GetId(), RequestFrame(42, "threads"));
    // Requests of commands without a converter, and of one whose arguments cannot be read,
    // are still requests, which the debugger answers ("explode" throws out of it).
    ASSERT_TRUE(debugger->WaitFor(3));
    EXPECT_EQ(debugger->Handled(), (std::vector<std::string>{"next:1", "noSuchCommand:1", "threads:42"}));
    EXPECT_TRUE(session->isRunning);
    // None of the dropped frames produced any output on the channel.
    EXPECT_TRUE(channel->Bytes().empty());
}

TEST_F(DebugSessionTest, ResponsesEventsAndReverseRequestsGoOutFramedWithIndentFour)
{
    Protocol::ConfigurationDoneResponse response;
    response.seq = 1;
    response.request_seq = 7;
    response.success = true;
    // SendResponse, SendEvent and SendRequest must reach the fake channel before they return,
    // since Bytes is read right after with no wait.
    debugger->SendResponse(response);
    Protocol::InitializedEvent event;
    event.seq = 2;
    debugger->SendEvent(event);
    Protocol::RunInTerminalRequest request;
    request.seq = 3;
    request.arguments.cwd = "/tmp";
    // A non-ASCII argument must come back unchanged after framing and parsing.
    request.arguments.args = {"ä€"};
    debugger->SendRequest(request);
    std::vector<json> frames = ParseFrames(channel->Bytes());
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(frames[0]["type"], "response");
    EXPECT_EQ(frames[0]["command"], "configurationDone");
    EXPECT_EQ(frames[0]["request_seq"], 7);
    EXPECT_EQ(frames[0]["success"], true);
    EXPECT_EQ(frames[1]["type"], "event");
    EXPECT_EQ(frames[1]["event"], "initialized");
    EXPECT_EQ(frames[2]["type"], "request");
    EXPECT_EQ(frames[2]["command"], "runInTerminal");
    EXPECT_EQ(frames[2]["arguments"]["args"][0], "ä€");
}

TEST_F(DebugSessionTest, EightThreadsSendingAtOnceNeverInterleaveFrames)
{
    // 8 threads of 40 events each give 320 frames.
    constexpr int THREADS = 8;
    constexpr int EACH = 40;
    std::vector<std::thread> senders;
    for (int t = 0; t < THREADS; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < EACH; ++i) {
                Protocol::OutputEvent event;
                event.seq = debugger->NextSeq();
                // Each thread fills its output with its own letter, 'a' to 'h', at lengths 50 to
                // 89, so an interleaved frame would show mixed letters or break parsing.
                event.output = std::string(50 + i, static_cast<char>('a' + t));
                debugger->SendEvent(event);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    std::vector<json> frames = ParseFrames(channel->Bytes());
    ASSERT_EQ(frames.size(), static_cast<size_t>(THREADS * EACH));
    std::set<int> seqs;
    for (const json& frame : frames) {
        std::string output = frame["body"]["output"];
        EXPECT_EQ(output, std::string(output.size(), output[0]));
        seqs.insert(frame["seq"].get<int>());
    }
    // NextSeq must give each of the 320 events a distinct seq across threads.
    EXPECT_EQ(seqs.size(), frames.size());
}

TEST_F(DebugSessionTest, ChannelCloseStopsTheSessionOnce)
{
    channel->Close();
    EXPECT_FALSE(session->isRunning);
    EXPECT_EQ(debugger->stops, 1);
    // The second Close notifies nothing, so Stop stays at one call.
    channel->Close();
    EXPECT_EQ(debugger->stops, 1);
}

TEST(DebugSessionIdTest, SessionsAreNumberedInOrder)
{
    DebugOption option;
    auto first = std::make_shared<DebugSession>(std::make_shared<FakeChannel>(), std::make_shared<FakeDebugger>(), option);
    auto second = std::make_shared<DebugSession>(std::make_shared<FakeChannel>(), std::make_shared<FakeDebugger>(), option);
    // Two sessions made one after the other get consecutive ids; neither needs Init or Start, and
    // a session that was never started is not running.
    EXPECT_EQ(second->GetSessionId(), first->GetSessionId() + 1);
    EXPECT_FALSE(first->isRunning);
}

}  // namespace
