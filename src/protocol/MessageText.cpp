#include "protocol/MessageText.h"

#include <string_view>

#include "common/CommonUtilsJson.h"
#include "common/LargeBuffer.h"
#include "common/Log.h"
#include "protocol/IndentedJsonText.h"

namespace Dap::Protocol {
namespace {

// Elements of a list in the body stand three levels deep: message, body, list.
constexpr int ELEMENT_DEPTH = 3;
constexpr std::string_view ELEMENT_INDENT = "            ";
constexpr std::string_view LIST_END_INDENT = "        ";

// "body" sorts before every other key of a message, so a body list that sorts first
// in the body always opens the text this way.
std::string ListOpening(const std::string& listKey)
{
    return "{\n    \"body\": {\n        \"" + listKey + "\": [";
}

std::string WholeTreeText(const nlohmann::json& message, const std::string& listKey, std::size_t count,
    const std::function<nlohmann::json(std::size_t)>& element)
{
    nlohmann::json whole = message;
    nlohmann::json& list = whole["body"][listKey];
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(element(i));
    }
    return MessageText(whole);
}

}  // namespace

std::string MessageText(const nlohmann::json& message)
{
    std::string text = CommonUtils::JsonDump(message);
    if (text.empty()) {
        LOGE("json dump string is empty, maybe some fields of json are illegal.");
        text = message.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return text;
}

std::string MessageTextWithList(const nlohmann::json& message, const std::string& listKey, std::size_t count,
    const std::function<nlohmann::json(std::size_t)>& element)
{
    std::string skeleton = MessageText(message);
    if (count == 0) {
        return skeleton;
    }
    const std::string opening = ListOpening(listKey);
    if (skeleton.compare(0, opening.size() + 1, opening + "]") != 0) {
        LOGE("list ", listKey, " is not the first key of the body, the whole message is built at once");
        return WholeTreeText(message, listKey, count, element);
    }
    std::string text = opening;
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "\n" : ",\n";
        text += ELEMENT_INDENT;
        AppendIndentedJson(text, element(i), ELEMENT_DEPTH);
        if (i == 0) {
            // Children of one list are alike in size; room that stays unused is never
            // touched, so it costs address space only.
            ReserveLarge(text, text.size() * count * 5 / 4 + skeleton.size());
        }
    }
    text += '\n';
    text += LIST_END_INDENT;
    text.append(skeleton, opening.size(), std::string::npos);
    return text;
}

}  // namespace Dap::Protocol
