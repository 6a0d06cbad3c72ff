/*
 * Checks the text writers against the JSON library's own output. AppendIndentedJson must write
 * what dump(4) writes, shifted for a given depth, for hand-picked edge values and 300 seeded
 * random trees. MessageTextWithList, which takes the list elements one at a time from a callback,
 * must give the same bytes as MessageText on the fully built tree. WriterLogTail captures log
 * entries, so the last two tests also check the fallback taken when the list is not the first body
 * key, and the replacement of invalid UTF-8.
 */
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/IndentedJsonText.h"
#include "protocol/MessageText.h"
#include "protocol/WriterLogTail.h"

namespace Dap::Protocol {
namespace {

using Json = nlohmann::json;

// What the JSON library writes for value with indent 4, as it stands depth levels in.
std::string LibraryText(const Json& value, int depth)
{
    // Depth*4 spaces are added after each newline only, so the first line stays unindented. For
    // example, {"a":1} at depth 1 dumps as "{\n    \"a\": 1\n}" and becomes "{\n        \"a\": 1\n
    // }".
    std::string text = value.dump(4);
    std::string shifted;
    for (char c : text) {
        shifted += c;
        if (c == '\n') {
            shifted.append(static_cast<size_t>(depth * 4), ' ');
        }
    }
    return shifted;
}

std::string AllControlCharacters()
{
    // All 32 control characters, 0x00 through 0x1F, each of which must be written escaped.
    std::string text;
    for (int c = 0; c < 0x20; ++c) {
        text += static_cast<char>(c);
    }
    return text;
}

// Values of every JSON type with the edges of their writing: escapes, UTF-8, the
// integer limits, fractions, empty and nested containers.
std::vector<Json> EdgeValues()
{
    return {
        Json::object(),
        Json::array(),
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<uint64_t>::max(),
        0.1,
        -0.0,
        3.0,
        1e300,
        "",
        AllControlCharacters(),
        "quote \" backslash \\ slash / delete \x7f",
        "naïve € 😀",
        Json::parse(R"({"b": {}, "a": [], "c": [[], {}, [1, [2, {"x": null}]]]})"),
        {{"key with \"quote\"\n", "value"}, {"ü", {1, 2.5, "three"}}},
        {{"name", "[0]"}, {"value", "7"}, {"variablesReference", 0},
            {"declaredSource", {{"path", "/src/a b.cpp"}, {"sourceReference", 0}}},
            {"presentationHint", {{"attributes", {"readOnly"}}}}},
    };
}

// A tree of random shape, for the writer to meet what no list of cases thought of.
Json RandomValue(std::mt19937& random, int depth)
{
    // Below depth 4 all eight kinds may be drawn. Deeper down only kinds 0–5 are drawn, all
    // scalars, so trees stop growing.
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 5 : 7);
    switch (kind(random)) {
        case 0:
            return nullptr;
        case 1:
            return random() % 2 == 0;
        case 2:
            // The difference of two 32-bit draws gives both negative and positive integers.
            return static_cast<int64_t>(random()) - static_cast<int64_t>(random());
        case 3:
            // The shift puts the draw in the upper 32 bits, giving large unsigned values with zero
            // low bits.
            return static_cast<uint64_t>(random()) << 32;
        case 4:
            return static_cast<double>(random()) / 7.0;
        case 5: {
            std::string text;
            for (int i = static_cast<int>(random() % 12); i > 0; --i) {
                // % 0x80 keeps every byte ASCII, which is valid UTF-8 but includes control
                // characters.
                text += static_cast<char>(random() % 0x80);
            }
            return text;
        }
        case 6: {
            Json array = Json::array();
            for (int i = static_cast<int>(random() % 4); i > 0; --i) {
                array.push_back(RandomValue(random, depth + 1));
            }
            return array;
        }
        default: {
            Json object = Json::object();
            for (int i = static_cast<int>(random() % 4); i > 0; --i) {
                // Keys are drawn from k0 to k99. A repeated key overwrites, so an object may hold
                // fewer members than were drawn.
                object["k" + std::to_string(random() % 100)] = RandomValue(random, depth + 1);
            }
            return object;
        }
    }
}

TEST(IndentedJsonTextTest, WritesWhatTheLibraryWritesAtEveryDepth)
{
    // A fixed seed makes the random trees the same on every run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    std::vector<Json> values = EdgeValues();
    for (int i = 0; i < 300; ++i) {
        values.push_back(RandomValue(random, 0));
    }
    for (const Json& value : values) {
        for (int depth : {0, 1, 3}) {
            // The non-empty start checks that the function appends and leaves the existing text
            // alone.
            std::string out = "prefix";
            AppendIndentedJson(out, value, depth);
            EXPECT_EQ(out, "prefix" + LibraryText(value, depth)) << value.dump() << " at depth " << depth;
        }
    }
}

// A message as a response writer leaves it: header keys, a body whose list is empty.
Json Skeleton(const std::string& listKey, const Json& moreBody)
{
    Json message = {{"type", "response"}, {"seq", 9}, {"request_seq", 8}, {"success", true},
        {"command", "variables"}, {"message", "a \"quoted\" message"}};
    message["body"] = moreBody;
    // nlohmann::json keeps object keys sorted. In the "before a count" case the key "variables"
    // sorts ahead of "variablesCount", so the list stays the first body key.
    message["body"][listKey] = Json::array();
    return message;
}

std::string WholeText(Json message, const std::string& listKey, const std::vector<Json>& elements)
{
    for (const Json& element : elements) {
        message["body"][listKey].push_back(element);
    }
    // The reference text: the full tree built in memory, then written by MessageText.
    return MessageText(message);
}

TEST(MessageTextWithListTest, GivesTheBytesOfTheWholeTree)
{
    struct Case {
        const char* label;
        std::string listKey;
        Json moreBody;
        std::vector<Json> elements;
    };
    std::mt19937 random(7);
    std::vector<Json> randomElements;
    for (int i = 0; i < 200; ++i) {
        randomElements.push_back(RandomValue(random, 1));
    }
    const std::vector<Case> cases = {
        {"empty list", "variables", Json::object(), {}},
        {"empty list before a count", "variables", {{"variablesCount", 0}}, {}},
        {"one element", "variables", Json::object(), {EdgeValues().back()}},
        {"elements of every kind", "variables", {{"variablesCount", 3}}, EdgeValues()},
        {"random elements", "stackFrames", {{"totalFrames", 200}}, randomElements},
    };
    for (const Case& c : cases) {
        const Json skeleton = Skeleton(c.listKey, c.moreBody);
        // The callback returns element i on demand, so the writer never needs the whole list as
        // one tree.
        const std::string text = MessageTextWithList(skeleton, c.listKey, c.elements.size(),
            [&c](size_t i) { return c.elements[i]; });
        EXPECT_EQ(text, WholeText(skeleton, c.listKey, c.elements)) << c.label;
    }
}

TEST(MessageTextWithListTest, ListThatIsNotFirstInTheBodyIsWrittenWholeAndLogged)
{
    // "aFirstKey" sorts before "variables", which makes the list the second body key and forces
    // the fallback.
    const Json skeleton = Skeleton("variables", {{"aFirstKey", 1}});
    const std::vector<Json> elements = {{{"name", "x"}}, {{"name", "y"}}};
    Dap::Test::WriterLogTail log;
    const std::string text =
        MessageTextWithList(skeleton, "variables", elements.size(), [&elements](size_t i) { return elements[i]; });
    EXPECT_EQ(text, WholeText(skeleton, "variables", elements));
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"MessageTextWithList: list variables is not the first key of "
                                                      "the body, the whole message is built at once"});
}

TEST(MessageTextTest, InvalidUtf8IsSentReplacedAndLogged)
{
    Dap::Test::WriterLogTail log;
    // The invalid byte 0xFF is sent as the U+FFFD replacement, EF BF BD, and the rest of the text
    // is written as usual.
    EXPECT_EQ(MessageText({{"output", "ok \xff end"}}), "{\n    \"output\": \"ok \xEF\xBF\xBD end\"\n}");
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(entries[0].rfind("DumpOrLog: json dump type error", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], "MessageText: json dump string is empty, maybe some fields of json are illegal.");
}

}  // namespace
}  // namespace Dap::Protocol
