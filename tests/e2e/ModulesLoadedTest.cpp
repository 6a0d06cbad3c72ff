// LLDB announces a module as it adds it to the target, and builds the module's sections
// only when they are first asked for; LLDB 19 lets a second reader meet a list being
// filled. The adapter reads an announced module for its "library-loaded" line once no
// request works in LLDB: the launch's creation of the target reads the program and its
// libraries, and the adapter died in LLDB when its listener read them meanwhile.
#include <string>

#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

class ModulesLoadedTest : public SessionFixture {};

bool IsModuleLine(const nlohmann::json& message)
{
    return message.value("event", "") == "output" &&
        message["body"].value("output", "").starts_with("library-loaded,");
}

TEST_F(ModulesLoadedTest, ModulesOfTheLaunchAreReadOnceItIsAnswered)
{
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const int launch = client.Request("launch", {{"program", DEBUGGEE_INSPECTION}, {"cwd", dir.Path()}});
    ASSERT_TRUE(client.WaitResponse(launch));
    const std::string program = "library-loaded,target-name=\"" + std::string(DEBUGGEE_INSPECTION) + "\"";
    ASSERT_TRUE(client.WaitFor([&program](const nlohmann::json& message) {
        return IsModuleLine(message) && message["body"].value("output", "").starts_with(program);
    }));

    const int answered = client.IndexInHistory([launch](const nlohmann::json& message) {
        return message.value("type", "") == "response" && message.value("request_seq", 0) == launch;
    });
    EXPECT_LT(answered, client.IndexInHistory(IsModuleLine));
}

}  // namespace
}  // namespace Dap::Test
