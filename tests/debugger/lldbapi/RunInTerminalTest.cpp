// Launch through the client's terminal: the reverse request, and what each
// answer of the client (or none) makes of the launch.
#include "debugger/lldbapi/DebuggerFixture.h"

namespace Dap::Test {
namespace {

// One client answer to the runInTerminal reverse request and the launch outcome it must produce:
// `success` and `message` are copied into the answer, and `failure` is the exact message the
// launch response must carry.
struct RunInTerminalCase {
    const char* name;
    bool answered;  // false: only an answer to another request arrives
    bool success;
    std::optional<std::string> message;
    std::optional<std::string> failure;  // the launch response's message; none when it succeeds
};

// Lets gtest print a case by its name in failure output instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const RunInTerminalCase& c)
{
    return out << c.name;
}

// NotAnswered still sends a successful answer, but to the wrong sequence number, so the launch
// fails as if no answer came.
const RunInTerminalCase CASES[] = {
    {"Answered", true, true, std::nullopt, std::nullopt},
    {"RefusedWithMessage", true, false, "no terminal", "ERROR(runInTerminal): no terminal"},
    {"RefusedWithoutMessage", true, false, std::nullopt, "ERROR: runInTerminal failed!"},
    {"NotAnswered", false, true, std::nullopt, "ERROR: runInTerminal response not received !"},
};

class RunInTerminalTest : public DebuggerFixture, public testing::WithParamInterface<RunInTerminalCase> {};

TEST_P(RunInTerminalTest, TheLaunchWaitsForTheClientsAnswer)
{
    const RunInTerminalCase& c = GetParam();
    ASSERT_TRUE(Initialize(true)->success);
    auto launch = LaunchOf(DEBUGGEE_PROBE, {});
    launch->arguments.externalConsole = false;
    launch->arguments.type = "cppdbg";
    launch->arguments.cwd = dir.Path();
    int launchSeq = Send(std::move(launch));
    // The launch does not complete on its own: the adapter first sends this reverse request and
    // waits for the client's answer.
    auto reverse = handler->WaitFor<Protocol::RunInTerminalRequest>();
    ASSERT_TRUE(reverse);
    Protocol::RunInTerminalRequestArguments expected;
    expected.kind = Protocol::RunInTerminalKind::INTEGRATED;
    expected.title = "cppdbg: probe";
    expected.cwd = dir.Path();
    expected.env = std::vector<std::pair<std::string, std::string>>{};
    EXPECT_EQ(reverse->arguments, expected);

    auto answer = std::make_unique<Protocol::RunInTerminalResponse>();
    // Adding 100 gives an answer that matches no request the adapter sent, so the pending
    // runInTerminal request stays unanswered.
    answer->request_seq = c.answered ? reverse->seq : reverse->seq + 100;
    answer->success = c.success;
    answer->message = c.message;
    debugger->OnDapResponse(std::move(answer));
    auto response = ResponseTo<Protocol::LaunchResponse>(launchSeq);
    ASSERT_TRUE(response);
    // Success must be exactly "no failure expected", and the message must match the failure text,
    // or be absent when there is none.
    EXPECT_EQ(response->success, !c.failure);
    EXPECT_EQ(response->message, c.failure);
    auto messages = handler->Messages();
    auto initialized = std::find_if(messages.begin(), messages.end(),
        [](const auto& m) { return dynamic_cast<const Protocol::InitializedEvent*>(m.get()) != nullptr; });
    // Initialized is sent only after a successful launch, and its higher sequence number than the
    // launch response's puts it after that response.
    if (c.failure) {
        EXPECT_EQ(initialized, messages.end());
    } else {
        ASSERT_TRUE(handler->WaitFor<Protocol::InitializedEvent>());
        EXPECT_GT(handler->WaitFor<Protocol::InitializedEvent>()->seq, response->seq);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RunInTerminalTest, testing::ValuesIn(CASES));

}  // namespace
}  // namespace Dap::Test
