/*
 * Tests the EventManager singleton, which turns protocol events into JSON through converters
 * looked up by event name. Each test opens a WriterLogTail around the conversion and checks both
 * the returned optional and the exact log lines. The tests cover conversion before Init, events
 * with no converter, writer failures, a class that does not match its name, unsigned numbers, the
 * exact dump text, invalid UTF-8 and Init running on several threads at once.
 */
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/CommonUtilsJson.h"
#include "protocol/EventManager.h"
#include "protocol/Events.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/WriterLogTail.h"

namespace Dap {
namespace {

using Json = nlohmann::json;
using LogTail = Test::WriterLogTail;
using namespace Protocol;

// "thread" is a protocol event name without a class of its own.
struct ThreadEvent : NamedEvent<EVENT_THREAD> {};
// Carries the name "stopped" without being a StoppedEvent.
struct ImpostorStoppedEvent : NamedEvent<EVENT_STOPPED> {};

// All tests share one instance. The first test calls Clear after SetUp's Init, and the next SetUp
// initializes it again.
class EventManagerTest : public testing::Test {
protected:
    void SetUp() override { manager.Init(); }

    EventManager& manager = EventManager::GetInstance();
};

TEST_F(EventManagerTest, BeforeInitNothingIsConvertedAndEachMissIsLogged)
{
    manager.Clear();
    EXPECT_FALSE(manager.IsInitialized());
    StoppedEvent stopped;
    LogTail log;
    EXPECT_EQ(manager.ToJson(stopped), std::nullopt);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: not find target function, event is:stopped"});
}

// Init has now run twice, once in SetUp and once here, and all 16 names must still resolve;
// "thread" has no converter and is only logged.
TEST_F(EventManagerTest, SecondInitKeepsTheSixteenConvertersAndThreadHasNone)
{
    manager.Init();
    EXPECT_TRUE(manager.IsInitialized());
    const std::vector<std::string> names = {"initialized", "stopped", "continued", "exited", "terminated",
        "breakpoint", "capabilities", "output", "module", "loadedSource", "process", "progressStart",
        "progressUpdate", "progressEnd", "invalidated", "undo"};
    for (const std::string& name : names) {
        EXPECT_TRUE(manager.GetEventJsonFunc(name).has_value()) << name;
    }
    ThreadEvent thread;
    LogTail log;
    EXPECT_EQ(manager.ToJson(thread), std::nullopt);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: not find target function, event is:thread"});
}

// Each event carries a value its writer cannot write, mostly an enum set to 42, outside its range.
// ToJson must catch each failure, log the one generic message and return nullopt.
TEST_F(EventManagerTest, WriterFailuresAreLoggedAndNeverLeaveToJson)
{
    auto stopped = std::make_unique<StoppedEvent>();
    stopped->body.reason = static_cast<StoppedReason>(42);
    auto undo = std::make_unique<UndoEvent>();
    undo->reason = static_cast<UndoReason>(42);
    auto terminated = std::make_unique<TerminatedEvent>();
    terminated->body = TerminatedEventBody{};
    auto output = std::make_unique<OutputEvent>();
    output->data = std::any(std::string("not JSON"));
    auto invalidated = std::make_unique<InvalidatedEvent>();
    invalidated->areas = {{static_cast<InvalidatedArea>(42)}};
    auto noAccessType = std::make_unique<BreakpointEvent>();
    noAccessType->body.dataBreakpoint = DataBreakpoint{};
    auto breakpointReason = std::make_unique<BreakpointEvent>();
    breakpointReason->body.reason = static_cast<EventReason>(42);
    auto namelessType = std::make_unique<InitializedEvent>();
    namelessType->type = static_cast<MessageType>(42);

    std::vector<std::unique_ptr<Event>> events;
    events.push_back(std::move(stopped));
    events.push_back(std::move(undo));
    events.push_back(std::move(terminated));
    events.push_back(std::move(output));
    events.push_back(std::move(invalidated));
    events.push_back(std::move(noAccessType));
    events.push_back(std::move(breakpointReason));
    events.push_back(std::move(namelessType));
    // A fresh log per event, so each failure must produce exactly one entry.
    for (const auto& event : events) {
        LogTail log;
        std::optional<Json> json;
        EXPECT_NO_THROW(json = manager.ToJson(*event)) << event->event;
        EXPECT_EQ(json, std::nullopt) << event->event;
        EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: to json failed, unknown json error."});
    }
}

// The name says "stopped" but the class is not StoppedEvent, so the event is refused before any
// converter runs, with its own message.
TEST_F(EventManagerTest, EventOfAnotherClassThanItsNameIsRefused)
{
    ImpostorStoppedEvent event;
    LogTail log;
    EXPECT_EQ(manager.ToJson(event), std::nullopt);
    EXPECT_EQ(log.Entries(),
        std::vector<std::string>{"ToEventJsonEntry: event class does not match its name, event is:stopped"});
}

// 4000000000 is above 2147483647, so a signed 32-bit path would make it negative; the JSON must
// keep it as an unsigned number.
TEST_F(EventManagerTest, SequenceNumbersAndCountsAreUnsigned)
{
    BreakpointEvent event;
    event.seq = 4000000000u;
    event.body.hitCount = 4000000000u;
    std::optional<Json> json = manager.ToJson(event);
    ASSERT_TRUE(json.has_value());
    EXPECT_TRUE((*json)["seq"].is_number_unsigned());
    EXPECT_EQ((*json)["seq"].dump(), "4000000000");
    EXPECT_EQ((*json)["body"]["hitCount"].dump(), "4000000000");
}

// JsonDump sorts keys, indents by four spaces and writes é as raw UTF-8 bytes rather than an
// escape.
TEST_F(EventManagerTest, ExactWireTextSortsKeysIndentsByFourAndKeepsUtf8)
{
    OutputEvent event;
    event.seq = 9;
    event.output = "héllo\n";
    event.category = OutputCategory::STDOUT;

    EXPECT_EQ(CommonUtils::JsonDump(*manager.ToJson(event)), R"({
    "body": {
        "category": "stdout",
        "output": "héllo\n"
    },
    "event": "output",
    "seq": 9,
    "type": "event"
})");
}

// Each invalid sequence, in keys as well as values, becomes U+FFFD (bytes EF BF BD). The event
// still converts, and one log entry names it.
TEST_F(EventManagerTest, TextsThatAreNotUtf8AreReplacedInsteadOfLosingTheEvent)
{
    OutputEvent event;
    event.output = "ab\xc3(\n";
    event.data = Json{{"k\xff", "v\xfe"}};
    LogTail log;

    std::optional<Json> json = manager.ToJson(event);

    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["body"]["output"], "ab\xEF\xBF\xBD(\n");
    EXPECT_EQ((*json)["body"]["data"], (Json{{"k\xEF\xBF\xBD", "v\xEF\xBF\xBD"}}));
    EXPECT_FALSE(CommonUtils::JsonDump(*json).empty());
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: invalid UTF-8 replaced in event, event is:output"});
}

// Four threads each call Init 200 times between conversions. Every conversion must succeed and
// keep its own threadId; a failing ASSERT only leaves the lambda.
TEST_F(EventManagerTest, SeveralThreadsConvertWhileInitRuns)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([this, i] {
            for (int n = 0; n < 200; ++n) {
                manager.Init();
                ContinuedEvent event;
                event.threadId = i;
                std::optional<Json> json = manager.ToJson(event);
                ASSERT_TRUE(json.has_value());
                ASSERT_EQ((*json)["body"]["threadId"], i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace Dap
