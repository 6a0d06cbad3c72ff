// A debuggee built in a directory whose path is longer than 260 bytes: every path
// the adapter reads from LLDB for it (the module, the stack frame, the disassembled
// instructions, a local's declaration) is given whole.
#include <string>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

class LongPathTest : public StoppedSession {};

TEST_F(LongPathTest, PathsLongerThan260BytesAreGivenWhole)
{
    const std::string source = DEBUGGEE_LONG_PATH_SOURCE;
    ASSERT_GT(source.size(), 300U);
    StopAt(DEBUGGEE_LONG_PATH, source, {"BREAK long path"});
    EXPECT_EQ(top.value("source", Json::object()).value("path", ""), source);
    EXPECT_EQ(top.value("line", 0), LineOfMarker(source, "BREAK long path"));

    const Json square = Child(locals, "square");
    EXPECT_EQ(square.value("declaredSource", Json::object()).value("path", ""), source);

    const Json disassembled = Body("disassemble",
        {{"memoryReference", top.value("instructionPointerReference", "")}, {"instructionCount", 1}});
    ASSERT_EQ(disassembled["instructions"].size(), 1U);
    EXPECT_EQ(disassembled["instructions"][0].value("location", Json::object()).value("path", ""), source);

    const std::string module = "library-loaded,target-name=\"" + std::string(DEBUGGEE_LONG_PATH) + "\"";
    EXPECT_NE(client.IndexInHistory([&module](const Json& message) {
        return message.value("event", "") == "output" &&
            message["body"].value("output", "").find(module) != std::string::npos;
    }),
        -1);
}

}  // namespace
}  // namespace Dap::Test
