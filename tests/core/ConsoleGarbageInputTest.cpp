// The built adapter over pipes, fed megabytes that never form a header before a request:
// the search for the header goes on where it stopped, and the request is answered.
#include <gtest/gtest.h>

#include <string>

#include "support/DapClient.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Dap::Test::TempDir;

TEST(ConsoleGarbageInputTest, RequestAfterMegabytesWithoutAHeaderIsAnswered)
{
    TempDir logs;
    DapClient client;
    ASSERT_TRUE(client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}));
    // Near misses of the header name, in the pieces a pipe delivers.
    std::string piece;
    while (piece.size() < 64 * 1024) {
        piece += "Content-Length";
    }
    for (int i = 0; i < 128; ++i) {
        client.WriteRaw(piece);
    }
    const std::string body = R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"t"}})";
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // The name is split between two writes.
    client.WriteRaw(piece + frame.substr(0, 11));
    client.WriteRaw(frame.substr(11));
    auto response = client.WaitResponse(1);
    ASSERT_TRUE(response);
    EXPECT_EQ((*response)["command"], "initialize");
    EXPECT_EQ((*response)["success"], true);
}

}  // namespace
