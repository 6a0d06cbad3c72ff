// Two threads released together pass a breakpoint five times each: LLDB often stops
// them both at it in one stop, and the client hears of every hit, each thread's in a
// stopped event of its own, whether it then continues or first steps the thread it
// is shown; a thread that a step left standing at its breakpoint is not told of that
// hit again. The program still goes on with one "continued" per resume.
#include <map>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

constexpr int PASSES_PER_THREAD = 5;  // the debuggee's passes of each thread

struct TogetherCase {
    const char* name;
    bool stepFirst;  // a "next" on the shown thread before each continue
};

std::ostream& operator<<(std::ostream& out, const TogetherCase& c)
{
    return out << c.name;
}

const TogetherCase TOGETHER_CASES[] = {
    {"Continue", false},
    {"StepThenContinue", true},
};

class TogetherHitsTest : public StopsFixture, public testing::WithParamInterface<TogetherCase> {
protected:
    static bool IsStopped(const Json& message) { return message.value("event", "") == "stopped"; }

    // The stopped events of one stop: the first, and those that came before the
    // "continued" of the resume that the request makes; empty when the program exited.
    // The adapter numbers the events of a stop and the "continued" after it in order.
    std::vector<Json> StopThenResume(const std::string& command)
    {
        auto first = client.WaitFor([](const Json& message) {
            return IsStopped(message) || message.value("event", "") == "exited";
        });
        if (!first || !IsStopped(*first)) {
            EXPECT_TRUE(first) << "neither stopped nor exited";
            return {};
        }
        Ok(command, {{"threadId", (*first)["body"].value("threadId", 0)}});
        const int stoppedAt = first->value("seq", 0);
        auto continued = client.WaitFor([stoppedAt](const Json& message) {
            return message.value("event", "") == "continued" && message.value("seq", 0) > stoppedAt;
        });
        EXPECT_TRUE(continued) << "no continued after " << command;
        const int resumedAt = continued ? continued->value("seq", 0) : 0;
        std::vector<Json> stop{(*first)["body"]};
        while (auto more = client.WaitFor([resumedAt](const Json& message) {
            return IsStopped(message) && message.value("seq", 0) < resumedAt;
        }, std::chrono::milliseconds(0))) {
            stop.push_back((*more)["body"]);
        }
        return stop;
    }

    int Count(const std::string& event) const
    {
        const auto& history = client.History();
        return static_cast<int>(std::count_if(history.begin(), history.end(),
            [&event](const Json& message) { return message.value("event", "") == event; }));
    }
};

TEST_P(TogetherHitsTest, EveryHitOfEachThreadIsToldOnce)
{
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {"together"}}});
    auto set = Ok("setBreakpoints",
        {{"source", {{"path", DEBUGGEE_STOPS_SOURCE}}}, {"breakpoints", {{{"line", LineOf("together")}}}}});
    ASSERT_TRUE(set);
    const int id = (*set)["body"]["breakpoints"][0].value("id", 0);
    Ok("configurationDone");

    std::map<int, int> hitsByThread;
    int resumes = 0;
    while (true) {
        std::vector<Json> stop = StopThenResume(GetParam().stepFirst ? "next" : "continue");
        if (stop.empty()) {
            break;
        }
        ++resumes;
        for (const Json& body : stop) {
            EXPECT_EQ(body.value("reason", ""), "breakpoint") << body.dump();
            EXPECT_EQ(body.value("hitBreakpointIds", Json::array()), Json::array({id})) << body.dump();
            EXPECT_TRUE(body.value("allThreadsStopped", false)) << body.dump();
            ++hitsByThread[body.value("threadId", 0)];
        }
        // The first event names the thread that the client is shown; the others leave the focus there.
        for (size_t i = 1; i < stop.size(); ++i) {
            EXPECT_TRUE(stop[i].value("preserveFocusHint", false)) << stop[i].dump();
            EXPECT_NE(stop[i].value("threadId", 0), stop[0].value("threadId", 0)) << stop[i].dump();
        }
        if (GetParam().stepFirst) {
            std::vector<Json> step = StopThenResume("continue");
            ASSERT_EQ(step.size(), 1u) << "a step's stop tells of its thread alone: " << step.back().dump();
            EXPECT_EQ(step[0].value("reason", ""), "step") << step[0].dump();
            ++resumes;
        }
    }

    EXPECT_EQ(hitsByThread.size(), 2u);
    for (const auto& [thread, hits] : hitsByThread) {
        EXPECT_EQ(hits, PASSES_PER_THREAD) << "hits told of thread " << thread;
    }
    // One after the start and one per resume.
    EXPECT_EQ(Count("continued"), resumes + 1);
}

INSTANTIATE_TEST_SUITE_P(Resumes, TogetherHitsTest, testing::ValuesIn(TOGETHER_CASES),
    [](const testing::TestParamInfo<TogetherCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test
