/*
 * Tests of JSON dumping and its failure logging. JsonDump is expected to indent by four spaces,
 * order object keys by name and keep UTF-8 text unescaped. When a dump throws, DumpOrLog turns
 * each failure kind into one error line in the process-wide log and an empty result. LogLinesWith
 * reads that log file back, so each check counts lines containing a marker.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/CommonUtils.h"
#include "CommonUtilsLogLines.h"

namespace {

using Dap::CommonUtils::JsonDump;
using Dap::CommonUtils::Detail::DumpOrLog;
using Dap::Test::LogLinesWith;

TEST(CommonUtilsJsonTest, DumpIndentsByFourAndKeepsUtf8)
{
    // The keys come out as "a" before "b": nlohmann::json objects keep their keys in sorted order,
    // whatever order they were written in.
    const nlohmann::json value = {{"b", 1}, {"a", {{"text", "caf\xc3\xa9 \xe2\x82\xac"}}}};
    EXPECT_EQ(JsonDump(value),
        "{\n    \"a\": {\n        \"text\": \"caf\xc3\xa9 \xe2\x82\xac\"\n    },\n    \"b\": 1\n}");
    EXPECT_EQ(JsonDump(nlohmann::json::array()), "[]");
}

TEST(CommonUtilsJsonTest, InvalidUtf8IsRefusedAndLogged)
{
    // 0xC3 starts a two-byte character but "(" is not a continuation byte, so the dump throws
    // type_error 316.
    const nlohmann::json value = {{"invalid-utf8-marker", "\xc3("}};
    EXPECT_EQ(JsonDump(value), "");
    const auto lines = LogLinesWith("json dump type error, what: [json.exception.type_error.316]");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("[Error]"), std::string::npos) << lines.back();
}

struct FailureCase {
    std::function<std::string()> dump;
    std::string logged;
};

TEST(CommonUtilsJsonTest, EachFailureKindIsLoggedAndGivesTheEmptyText)
{
    const FailureCase cases[] = {
        {[]() -> std::string { throw nlohmann::json::type_error::create(302, "kind-type", nullptr); },
            "json dump type error, what: [json.exception.type_error.302] kind-type"},
        {[] { return nlohmann::json::parse("{kind-parse").dump(); },
            "json dump parse error, what: [json.exception.parse_error.101]"},
        {[]() -> std::string { throw nlohmann::json::other_error::create(501, "kind-other", nullptr); },
            "json dump other error, what: [json.exception.other_error.501] kind-other"},
        {[]() -> std::string { throw std::runtime_error("kind-unknown"); },
            "json dump unknown error."},
    };
    for (const auto& c : cases) {
        // The count is taken before the call because the log file is shared. Earlier lines with
        // the same marker must not make the check pass; exactly one new line is required.
        const std::size_t before = LogLinesWith(c.logged).size();
        EXPECT_EQ(DumpOrLog(c.dump), "");
        const auto lines = LogLinesWith(c.logged);
        ASSERT_EQ(lines.size(), before + 1) << c.logged;
        EXPECT_NE(lines.back().find("[Error]"), std::string::npos) << lines.back();
    }
}

}  // namespace
