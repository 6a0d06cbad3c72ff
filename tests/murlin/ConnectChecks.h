// Checks of the client's connect shared by the socket and the peer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalSocket.h"
#include "TestSupport.h"

namespace murlin_test {

// A log line as the library writes it.
inline std::string Prefix(const std::string& text)
{
    return "[Previewer engine]" + text;
}

// The client's connect to `name` fails as a failed connect does: false, no descriptor
// left open, and the six lines of a failed connect.
inline void ExpectConnectRefused(const std::string& name)
{
    const std::string path = "/tmp/" + name + "_commandPipe";
    LocalSocket client;
    CapturedOutput out;
    const int before = OpenDescriptorCount();
    EXPECT_FALSE(client.ConnectToServer(name, LocalSocket::OpenMode::READ_WRITE, LocalSocket::TransMode::TRANS_BYTE));
    EXPECT_EQ(OpenDescriptorCount(), before);
    const std::vector<std::string> lines = out.Finish();
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0], Prefix("socketFile== " + path));
    EXPECT_EQ(lines[1], Prefix("sun_path== " + path));
    EXPECT_EQ(lines[2].rfind(Prefix("socketHandle== "), 0), 0U);
    EXPECT_EQ(lines[3], lines[2]);
    EXPECT_EQ(lines[4], Prefix("connect socket failed == -1"));
    EXPECT_EQ(lines[5], Prefix("connect socket failed"));
}

}  // namespace murlin_test
