// Framing of the receive buffer: the bytes a client may send, in the pieces a channel
// may deliver them, and the frame bodies that come out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/CommonUtilsLogLines.h"
#include "core/MessageBuffer.h"

namespace {

using Dap::MessageBuffer;

// One table row: each string in reads is handed to Append in turn, and bodiesAfterRead holds, at
// the same index, every body PopBody yields after that read.
struct FramingCase {
    const char* name;
    std::vector<std::string> reads;
    // After each read, the bodies that come out until the buffer has no complete frame.
    std::vector<std::vector<std::string>> bodiesAfterRead;
};

// Lets gtest print a case by its name alone when it reports a failing parameter.
std::ostream& operator<<(std::ostream& out, const FramingCase& c)
{
    return out << c.name;
}

// Builds a well-formed frame whose length is the body's size in bytes, e.g. Frame("{}") is
// "Content-Length: 2\r\n\r\n{}".
std::string Frame(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string A = R"({"seq":1,"type":"request","command":"initialize"})";
const std::string B = R"({"seq":2,"type":"request","command":"threads"})";
// "ä" and "€" take 2 and 3 bytes: the length counts bytes, not characters.
const std::string WIDE = R"({"seq":3,"type":"request","command":"evaluate","arguments":{"expression":"ä€"}})";

// In each "Invalid" row the bad header yields nothing and the Frame(A) after it still yields A.
// The opposite rows expect no skip: 2147483647 is taken as a length and waits for a body that
// never arrives. A length of 60 takes "{}" plus the first 58 bytes of Frame(A).
const FramingCase CASES[] = {
    {"TwoFramesInOneRead", {Frame(A) + Frame(B)}, {{A, B}}},
    {"OneFrameInThreeReads",
        {"Content-Len", "gth: " + std::to_string(A.size()) + "\r\n\r\n" + A.substr(0, 10), A.substr(10)},
        {{}, {}, {A}}},
    {"BytesBeforeTheHeader", {"garbage\r\n\r\n" + Frame(A)}, {{A}}},
    {"OtherFieldBeforeTheHeader", {"Content-Type: json\r\n" + Frame(A)}, {{A}}},
    {"NoBlankAfterColon", {"Content-Length:" + std::to_string(A.size()) + "\r\n\r\n" + A}, {{A}}},
    {"TabAndBlanksBeforeDigits", {"Content-Length:\t  " + std::to_string(A.size()) + "\r\n\r\n" + A}, {{A}}},
    {"LeadingZeros", {"Content-Length: 000" + std::to_string(A.size()) + "\r\n\r\n" + A}, {{A}}},
    {"BlankAfterDigitsIsInvalid", {"Content-Length: 5 \r\n\r\n" + Frame(A)}, {{A}}},
    {"PlusSignIsInvalid", {"Content-Length: +5\r\n\r\n" + Frame(A)}, {{A}}},
    {"SecondFieldAfterLengthIsInvalid", {"Content-Length: 5\r\nX: y\r\n\r\n" + Frame(A)}, {{A}}},
    {"NoDigitsIsInvalid", {"Content-Length: \r\n\r\n" + Frame(A)}, {{A}}},
    {"LengthBeyondInt32IsInvalid", {"Content-Length: 2147483648\r\n\r\n" + Frame(A)}, {{A}}},
    {"HugeLengthIsInvalid", {"Content-Length: 99999999999999999999999\r\n\r\n" + Frame(A)}, {{A}}},
    {"LargestLengthWaitsForItsBody", {"Content-Length: 2147483647\r\n\r\n" + Frame(A)}, {{}}},
    {"LowerCaseNameIsNeverSeen", {"content-length: 2\r\n\r\n{}", Frame(A)}, {{}, {A}}},
    {"EmptyBody", {"Content-Length: 0\r\n\r\n" + Frame(A)}, {{"", A}}},
    {"MultiByteUtf8CountedInBytes", {Frame(WIDE) + Frame(A)}, {{WIDE, A}}},
    {"ShortBodySwallowsTheNextFrame", {"Content-Length: 60\r\n\r\n{}", Frame(A)},
        {{}, {"{}" + Frame(A).substr(0, 58)}}},
    {"HeaderSplitInsideTheBlankLine", {"Content-Length: 2\r\n\r", "\n{}"}, {{}, {"{}"}}},
    // Bytes without a header are searched once: each search goes on just before where
    // the last one stopped, so a header or blank line split between reads is still found.
    {"NameSplitAfterLongGarbage", {std::string(100000, 'C') + "Content-Le", "ngth: 2\r\n\r\n{}"}, {{}, {"{}"}}},
    {"NameSplitInEveryByte", {"xC", "o", "n", "t", "e", "n", "t", "-", "L", "e", "n", "g", "t", "h", ":2\r\n\r\n{}"},
        {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {"{}"}}},
    {"LongHeaderSplitInsideTheBlankLine",
        {"Content-Length:" + std::string(100000, ' '), std::string(100000, ' ') + "2\r\n", "\r\n{}"},
        {{}, {}, {"{}"}}},
    {"BlankLineSplitByteByByte", {"Content-Length: 2\r", "\n", "\r", "\n{}"}, {{}, {}, {}, {"{}"}}},
};

class MessageBufferFramingTest : public testing::TestWithParam<FramingCase> {};

TEST_P(MessageBufferFramingTest, CutsTheBodiesOutInOrder)
{
    MessageBuffer buffer;
    const FramingCase& c = GetParam();
    // Stops a malformed row before the loop would index past the end of bodiesAfterRead.
    ASSERT_EQ(c.reads.size(), c.bodiesAfterRead.size());
    for (size_t i = 0; i < c.reads.size(); ++i) {
        buffer.Append(c.reads[i]);
        std::vector<std::string> bodies;
        // Drains every complete frame after each read, since one read may finish several frames or
        // none.
        while (std::optional<std::string> body = buffer.PopBody()) {
            bodies.push_back(*body);
        }
        EXPECT_EQ(bodies, c.bodiesAfterRead[i]) << "after read " << i;
    }
}

// The case names become test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, MessageBufferFramingTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBufferTest, IncompleteFrameIsSearchedAgainOnlyWhenBytesArrive)
{
    const std::string waiting = "The message is incomplete, waiting...";
    // Counts matching lines already logged, since earlier tests may have written the same message.
    size_t before = Dap::Test::LogLinesWith(waiting).size();
    MessageBuffer buffer;
    buffer.Append("Content-Length: 10\r\n\r\n{");
    for (int i = 0; i < 100; ++i) {
        // Repeated pops with no new bytes must not search again, so the hundred calls add a single
        // log line.
        EXPECT_FALSE(buffer.PopBody());
    }
    EXPECT_EQ(Dap::Test::LogLinesWith(waiting).size(), before + 1);
    buffer.Append("\"a\":1}");
    // The body now has 7 of its 10 bytes, so this search fails and logs a second time.
    EXPECT_FALSE(buffer.PopBody());
    buffer.Append("   ");
    // The three blanks make 10 bytes, so the body ends exactly there and this successful pop adds
    // no log line.
    EXPECT_EQ(buffer.PopBody(), std::optional<std::string>(R"({"a":1}   )"));
    EXPECT_EQ(Dap::Test::LogLinesWith(waiting).size(), before + 2);
}

TEST(MessageBufferTest, ManyFramesFromOneReadComeOutWhole)
{
    MessageBuffer buffer;
    std::string read;
    // The bodies "0" to "4999" differ in length, so each header carries a length of 1 to 4.
    for (int i = 0; i < 5000; ++i) {
        read += Frame(std::to_string(i));
    }
    buffer.Append(read);
    for (int i = 0; i < 5000; ++i) {
        // ASSERT stops at the first wrong body instead of reporting every later frame as shifted.
        ASSERT_EQ(buffer.PopBody(), std::optional<std::string>(std::to_string(i)));
    }
    // Once every frame is cut out, the buffer holds no bytes that could form another one.
    EXPECT_FALSE(buffer.PopBody());
}

TEST(ContentLengthHeaderTest, CountsBytesOfTheUtf8Text)
{
    EXPECT_EQ(Dap::GetContentLengthHeader("{}"), "Content-Length: 2\r\n\r\n");
    // The quotes are 1 byte each and "ä" takes 2, giving 4 rather than the 3 characters.
    EXPECT_EQ(Dap::GetContentLengthHeader("\"ä\""), "Content-Length: 4\r\n\r\n");
    // An empty text still gets a full header with length 0, which the EmptyBody case reads back as
    // "".
    EXPECT_EQ(Dap::GetContentLengthHeader(""), "Content-Length: 0\r\n\r\n");
}

}  // namespace
