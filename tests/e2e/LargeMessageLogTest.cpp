// Large messages in the log of the built adapter: a long answer and a long request are
// logged cut, with the length of the whole message, and no entry of the log is longer
// than the bound on one message.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

// The most bytes of one message that a log entry shows.
constexpr std::size_t LOGGED_MESSAGE_BOUND = 64 * 1024;
// Room for an entry's time, level and place, and for what it says of a cut.
constexpr std::size_t LOG_ENTRY_ROOM = 512;

struct LogEntry {
    std::string message;  // what follows the entry's place, up to its line break
};

// The entries of a log: each begins a line with "[FERRAND] | " and runs to the next.
std::vector<LogEntry> LogEntriesOf(const std::string& log)
{
    std::vector<LogEntry> entries;
    const std::string start = "[FERRAND] | ";
    for (std::size_t at = log.find(start); at != std::string::npos;) {
        std::size_t next = log.find("\n" + start, at);
        const std::size_t end = next == std::string::npos ? log.size() : next;
        const std::size_t place = log.find(") | ", at);
        if (place < end) {
            entries.push_back({log.substr(place + 4, end - place - 4)});
        }
        at = next == std::string::npos ? next : next + 1;
    }
    return entries;
}

class LargeMessageLogTest : public StoppedSession {
protected:
    // Expects an entry that shows text cut: its first bytes up to the bound, ending at a
    // character, and its whole length.
    void ExpectCut(const std::string& text, const std::string& label)
    {
        const std::string head = text.substr(0, 200);
        for (const LogEntry& entry : LogEntriesOf(LogText())) {
            const std::size_t note = entry.message.rfind(" ... [cut after ");
            unsigned long long shownBytes = 0;
            unsigned long long wholeBytes = 0;
            char end = 0;
            if (entry.message.compare(0, head.size(), head) != 0 || note == std::string::npos ||
                std::sscanf(entry.message.c_str() + note, " ... [cut after %llu of %llu bytes%c", &shownBytes,
                    &wholeBytes, &end) != 3 || end != ']') {
                continue;
            }
            const std::string shown = entry.message.substr(0, note);
            EXPECT_EQ(entry.message.back(), ']') << label;
            EXPECT_EQ(wholeBytes, text.size()) << label << ": the whole message's length";
            EXPECT_EQ(shownBytes, shown.size()) << label;
            EXPECT_LE(shown.size(), LOGGED_MESSAGE_BOUND) << label;
            EXPECT_GT(shown.size(), LOGGED_MESSAGE_BOUND - 4) << label;
            EXPECT_EQ(shown, text.substr(0, shown.size())) << label << ": the message's first bytes";
            EXPECT_NE(static_cast<unsigned char>(text[shown.size()]) & 0xC0, 0x80U)
                << label << ": cut inside a character";
            return;
        }
        ADD_FAILURE() << label << ": no entry shows its first bytes, cut";
    }
};

// A page of 2,000 children (an answer of about 700 KB) and a request of 200 KB are
// logged cut; the client gets the whole answer all the same.
TEST_F(LargeMessageLogTest, LongMessagesAreLoggedCutWithTheirWholeLength)
{
    ASSERT_NO_FATAL_FAILURE(StopAt(DEBUGGEE_LISTINGS_LIBCXX, DEBUGGEE_LISTINGS_SOURCE, {"BREAK listings"}));
    const int64_t counts = Child(locals, "counts").value("variablesReference", int64_t{0});
    auto page = client.Call("variables", {{"variablesReference", counts}, {"start", 0}, {"count", 2000}});
    ASSERT_TRUE(page && page->value("success", false));
    ASSERT_EQ((*page)["body"]["variables"].size(), 2000U);

    // Three-byte characters from an offset where a cut at the bound falls inside one.
    const std::string bodyHead = "Body string: \n";
    Json request = {{"seq", 0}, {"type", "request"}, {"command", "threads"}, {"arguments", {{"padding", ""}}}};
    const std::size_t opening = bodyHead.size() + request.dump(4).find("\"\"") + 1;
    std::string padding((LOGGED_MESSAGE_BOUND - opening + 2) % 3, 'x');
    for (int i = 0; i < 70000; ++i) {
        padding += "\u20AC";
    }
    const int seq = client.Request("threads", {{"padding", padding}});
    ASSERT_TRUE(client.WaitResponse(seq));
    request["seq"] = seq;
    request["arguments"]["padding"] = padding;

    ExpectCut("send response: \n" + page->dump(4), "the page's answer");
    ExpectCut(bodyHead + request.dump(4), "the long request");
    for (const LogEntry& entry : LogEntriesOf(LogText())) {
        EXPECT_LE(entry.message.size(), LOGGED_MESSAGE_BOUND + LOG_ENTRY_ROOM) << entry.message.substr(0, 200);
    }
}

}  // namespace
}  // namespace Dap::Test
