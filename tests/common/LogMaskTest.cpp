/*
 * Tests the password masking used in the log: MaskPasswords on text, the PasswordsMasked and
 * PasswordsMaskedJson pieces that write masked text into a LogLine, and MaskPasswordsInJson on
 * parsed values. Each string value under a "password" key becomes "***", while the spacing, other
 * keys and values that are not strings stay as they were. The piece tests build a LogLine with a
 * prefix, append the piece, and compare what Finish returns, which ends with a newline.
 */
#include "common/LogMask.h"

#include <gtest/gtest.h>

#include "common/CommonUtilsJson.h"

namespace Dap {
namespace {

TEST(LogMaskTest, TextPasswordValuesAreMasked)
{
    struct Case {
        const char* label;
        std::string text;
        std::string masked;
    };
    // Shows the rules: spaces around the colon are kept, an escaped quote does not end the value,
    // and an unterminated value is masked up to the end of the text. A number after the key and
    // the word "password" used as a value are both left alone.
    const Case cases[] = {
        {"compact", R"({"password":"s3cret","user":"u"})", R"({"password":"***","user":"u"})"},
        {"indented", "{\n    \"password\" :  \"s3cret\"\n}", "{\n    \"password\" :  \"***\"\n}"},
        {"escaped quote inside", R"({"password":"a\"b","x":1})", R"({"password":"***","x":1})"},
        {"two of them", R"([{"password":"a"},{"password":"b"}])", R"([{"password":"***"},{"password":"***"}])"},
        {"unterminated", R"({"password":"s3cr)", R"({"password":"***)"},
        {"not a string value", R"({"password":12})", R"({"password":12})"},
        {"the word as a value", R"({"user":"password"})", R"({"user":"password"})"},
        {"nothing to mask", "Content-Length: 2\r\n\r\n{}", "Content-Length: 2\r\n\r\n{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskPasswords(c.text), c.masked) << c.label;
        // As a log piece, the masked text is written after what the line already holds.
        LogLine line({"send: "}, PasswordsMasked{c.text}.SizeHint());
        PasswordsMasked{c.text}.AppendTo(line);
        EXPECT_EQ(line.Finish(), "send: " + c.masked + "\n") << c.label;
    }
}

// A parsed message is logged as its text at indent 4 with the passwords masked would be.
TEST(LogMaskTest, ParsedValuesAreLoggedAsTheirMaskedText)
{
    // The piece must produce exactly what masking the JsonDump text would. The second value
    // includes a number under the key, "password" as a value, and the key written inside a string;
    // the third includes non-ASCII text and empty containers.
    const nlohmann::json values[] = {
        nlohmann::json::parse(R"({"arguments":{"password":"s3cret","user":"u","list":[{"password":"x"}]},"seq":1})"),
        nlohmann::json::parse(R"({"arguments":{"password":7,"name":"password","text":"\"password\":\"a\""}})"),
        nlohmann::json::parse(R"([1,"é",{"b":[]},{}])"),
    };
    for (const nlohmann::json& value : values) {
        LogLine line({"body: "}, 0);
        PasswordsMaskedJson{value}.AppendTo(line);
        EXPECT_EQ(line.Finish(), "body: " + MaskPasswords(CommonUtils::JsonDump(value)) + "\n") << value.dump();
    }
}

TEST(LogMaskTest, JsonPasswordsAreMaskedAtAnyDepthInACopy)
{
    const nlohmann::json value = {{"password", "top"},
        {"arguments", {{"pipeTransport", {{"password", "inner"}, {"user", "u"}}}, {"list", {{{"password", "x"}}}}}},
        {"count", {{"password", 7}}}};
    // Masks at every depth, inside arrays too; the number under a "password" key stays, and the
    // source value is left unchanged.
    const nlohmann::json masked = MaskPasswordsInJson(value);
    EXPECT_EQ(masked["password"], "***");
    EXPECT_EQ(masked["arguments"]["pipeTransport"]["password"], "***");
    EXPECT_EQ(masked["arguments"]["pipeTransport"]["user"], "u");
    EXPECT_EQ(masked["arguments"]["list"][0]["password"], "***");
    EXPECT_EQ(masked["count"]["password"], 7);
    EXPECT_EQ(value["arguments"]["pipeTransport"]["password"], "inner");
}

}  // namespace
}  // namespace Dap
