// stackTrace and scopes on the inspection debuggee, and the frame ids' life.
#include "debugger/lldbapi/InspectionFixture.h"

namespace Dap::Test {
namespace {

// The fixture stops the debuggee at the line marked "BREAK deep", which the first frame below
// reports as its line.
class InspectionStackTest : public InspectionFixture {
protected:
    std::string StopMarker() const override { return "BREAK deep"; }
};

TEST_F(InspectionStackTest, TheWholeStackWithNamesLinesSourcesAndPcs)
{
    auto response = StackTrace();
    ASSERT_TRUE(response->success);
    const auto& frames = response->stackFrames;
    ASSERT_GE(frames.size(), 6U);
    EXPECT_EQ(response->totalFrames, static_cast<int64_t>(frames.size()));
    // The expected top of the stack is four recursive Depth calls, then Inspect, then main.
    const char* names[] = {"Depth(int)", "Depth(int)", "Depth(int)", "Depth(int)", "Inspect(int)", "main"};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(frames[i].name, names[i]) << i;
        ASSERT_TRUE(frames[i].source) << i;
        EXPECT_EQ(frames[i].source->path, DEBUGGEE_INSPECTION_SOURCE);
        EXPECT_EQ(frames[i].column, 0);
        ASSERT_TRUE(frames[i].instructionPointerReference);
        // The pc text is "0x" followed by 16 more characters, 18 in all.
        EXPECT_EQ(frames[i].instructionPointerReference->size(), 18U);
        EXPECT_EQ(frames[i].instructionPointerReference->rfind("0x", 0), 0U);
    }
    EXPECT_EQ(frames[0].line, LineOf("BREAK deep"));
    EXPECT_EQ(frames[4].line, LineOf("AFTER later"));
    // Frames in libc have no file on this machine: line 0 and no source.
    EXPECT_FALSE(frames.back().source);
    EXPECT_EQ(frames.back().line, 0);
}

// Rows give startFrame, levels, the index in the full trace of the first expected frame, and the
// expected count; each window must repeat the full trace's ids for those frames, and totalFrames
// always stays the whole stack. For example, start -4 with levels 2 is read from frame 0 and gives
// 2 frames. Levels of 0 or -1 give every frame from the start, as does 4294967296. A start at or
// past the end gives none, and {total-2, 100} is cut to the last 2 frames.
TEST_F(InspectionStackTest, WindowsShareTheIdsOfTheStop)
{
    auto all = StackTrace();
    const int64_t total = *all->totalFrames;
    struct Window {
        std::optional<int64_t> startFrame;
        std::optional<int64_t> levels;
        int64_t first;
        int64_t size;
    };
    const Window windows[] = {
        {2, 3, 2, 3},
        {0, std::nullopt, 0, total},
        {-4, 2, 0, 2},
        {1, 0, 1, total - 1},
        {3, -1, 3, total - 3},
        {total, 5, 0, 0},
        {total + 10, std::nullopt, 0, 0},
        {0, 4294967296, 0, total},
        {total - 2, 100, total - 2, 2},
    };
    for (const Window& window : windows) {
        auto response = StackTrace(window.startFrame, window.levels);
        ASSERT_TRUE(response->success);
        EXPECT_EQ(response->totalFrames, total);
        // The row's first index is streamed so that a failing row can be told apart.
        ASSERT_EQ(static_cast<int64_t>(response->stackFrames.size()), window.size) << window.first;
        for (int64_t i = 0; i < window.size; ++i) {
            EXPECT_EQ(response->stackFrames[i].id, all->stackFrames[window.first + i].id);
        }
    }
}

TEST_F(InspectionStackTest, AnUnknownThreadIsRefused)
{
    // 999 is taken to be no thread of the debuggee, so the request must fail with the
    // invalid-thread message.
    threadId = 999;
    auto response = StackTrace();
    EXPECT_FALSE(response->success);
    EXPECT_EQ(response->message, "ERROR: Invalid thread id.");
}

// By default a frame offers only Locals and Registers. With showStaticGlobalVars on, Statics and
// Globals are placed between them, and the Locals and Registers references stay the same as
// before. A second frame gets other references.
TEST_F(InspectionStackTest, ScopesOfAFrameAreStableAndOfferStaticsOnlyWhenAskedFor)
{
    auto frames = StackTrace();
    const int64_t top = frames->stackFrames[0].id;
    auto scopes = Scopes(top);
    ASSERT_TRUE(scopes->success);
    ASSERT_EQ(scopes->scopes.size(), 2U);
    EXPECT_EQ(scopes->scopes[0].name, "Locals");
    EXPECT_EQ(scopes->scopes[0].presentationHint, "locals");
    EXPECT_EQ(scopes->scopes[1].name, "Registers");
    EXPECT_FALSE(scopes->scopes[1].expensive);

    DebuggerSettings settings = debugger->GetSettings();
    settings.showStaticGlobalVars = true;
    debugger->SetSettings(settings);
    auto all = Scopes(top);
    ASSERT_EQ(all->scopes.size(), 4U);
    const char* names[] = {"Locals", "Statics", "Globals", "Registers"};
    const char* hints[] = {"locals", "statics", "globals", "registers"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all->scopes[i].name, names[i]);
        EXPECT_EQ(all->scopes[i].presentationHint, hints[i]);
        EXPECT_FALSE(all->scopes[i].expensive);
    }
    EXPECT_EQ(all->scopes[0].variablesReference, scopes->scopes[0].variablesReference);
    EXPECT_EQ(all->scopes[3].variablesReference, scopes->scopes[1].variablesReference);
    auto other = Scopes(frames->stackFrames[1].id);
    EXPECT_NE(other->scopes[0].variablesReference, scopes->scopes[0].variablesReference);
    // A scope's reference names its frame.
    auto viaScope = Scopes(scopes->scopes[0].variablesReference);
    ASSERT_TRUE(viaScope->success);
    EXPECT_EQ(viaScope->scopes.size(), 4U);
}

TEST_F(InspectionStackTest, ScopesRefuseIdsThatNameNoFrame)
{
    // Ids that name no frame are refused, and the id is echoed in the message, negative ones
    // included.
    auto unknown = Scopes(77);
    EXPECT_FALSE(unknown->success);
    EXPECT_EQ(unknown->message, "ERROR: Invalid frame, curFrameId=77");
    auto negative = Scopes(-5);
    EXPECT_EQ(negative->message, "ERROR: Invalid frame, curFrameId=-5");
    auto evaluated = Evaluate("level", StackTrace()->stackFrames[0].id);
    ASSERT_TRUE(evaluated->success);
    auto point = Evaluate("globalArray");
    // A nonzero reference means the evaluated array has children; that reference names a value,
    // not a frame, so scopes refuses it like an unknown id.
    ASSERT_NE(point->variablesReference, 0);
    auto ofValue = Scopes(point->variablesReference);
    EXPECT_FALSE(ofValue->success);
    EXPECT_EQ(ofValue->message, "ERROR: Invalid frame, curFrameId=" + std::to_string(point->variablesReference));
}

// Each of stepOut, next, stepIn and continue retires the ids handed out at the stop before it. The
// old frame id is refused by scopes, and the old Locals reference is refused by variables with the
// container message. The new stop gives its top frame a new id.
TEST_F(InspectionStackTest, AStepOrContinueRetiresTheIdsOfTheStop)
{
    auto before = StackTrace();
    const int64_t oldTop = before->stackFrames[0].id;
    const int64_t oldLocals = Scopes(oldTop)->scopes[0].variablesReference;
    ASSERT_TRUE((Step<Protocol::StepOutRequest, Protocol::StepOutResponse>()->success));
    auto scopes = Scopes(oldTop);
    EXPECT_FALSE(scopes->success);
    EXPECT_EQ(scopes->message, "ERROR: Invalid frame, curFrameId=" + std::to_string(oldTop));
    auto variables = Variables(oldLocals);
    EXPECT_FALSE(variables->success);
    // A retired scope reference reads like an unknown one, so variables gives the same message as
    // for an id that names no container.
    EXPECT_EQ(variables->message, "ERROR: container type is not supported.");
    auto after = StackTrace();
    EXPECT_NE(after->stackFrames[0].id, oldTop);
    const int64_t steppedTop = after->stackFrames[0].id;
    ASSERT_TRUE((Step<Protocol::NextRequest, Protocol::NextResponse>()->success));
    EXPECT_FALSE(Scopes(steppedTop)->success);
    const int64_t nextTop = StackTrace()->stackFrames[0].id;
    ASSERT_TRUE((Step<Protocol::StepInRequest, Protocol::StepInResponse>()->success));
    EXPECT_FALSE(Scopes(nextTop)->success);
    const int64_t inTop = StackTrace()->stackFrames[0].id;
    auto resume = std::make_unique<Protocol::ContinueRequest>();
    ASSERT_TRUE(Call<Protocol::ContinueResponse>(std::move(resume))->success);
    EXPECT_FALSE(Scopes(inTop)->success);
}

}  // namespace
}  // namespace Dap::Test
