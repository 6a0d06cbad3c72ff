#include "protocol/ArgumentShapes.h"

#include <algorithm>
#include <optional>

namespace Dap::RequestReaders {
namespace {

using nlohmann::json;

using Flaw = std::optional<std::string>;

// What a value is, as the client's configuration shows it.
std::string Kind(const json& value)
{
    switch (value.type()) {
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "a text";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::null:
            return "null";
        default:
            return "a number";
    }
}

std::string ShapeText(Shape shape)
{
    switch (shape) {
        case Shape::BOOLEAN:
            return "true or false";
        case Shape::TEXT:
            return "a text";
        case Shape::NUMBER:
            return "a number";
        case Shape::TEXTS:
            return "a list of texts";
        case Shape::ENVIRONMENT:
            return "a list of \"NAME=value\" texts";
        case Shape::SETUP_COMMANDS:
            return "a list of commands, objects whose \"text\" and \"description\" are texts and \"ignoreFailures\" is "
                   "true or false";
        case Shape::PIPE_TRANSPORT:
            return "an object whose \"host\", \"transportType\", \"user\", \"password\", \"keyFile\", \"pipeCwd\" and "
                   "\"transportToolPath\" are texts";
        default:
            return "an object that maps paths to paths";
    }
}

// The first member of the object, among the keys given (all when none are), whose value
// is neither of the type nor null (unless null is a flaw too), as "whose "key" is ...".
Flaw MemberFlaw(const json& object, json::value_t type, std::initializer_list<const char*> keys, bool nullFits)
{
    for (const auto& [key, value] : object.items()) {
        const bool checked = keys.size() == 0 || std::find(keys.begin(), keys.end(), key) != keys.end();
        if (checked && value.type() != type && !(nullFits && value.is_null())) {
            return "whose \"" + key + "\" is " + Kind(value);
        }
    }
    return std::nullopt;
}

// An object of the right members, or what is wrong with it.
Flaw ObjectFlaw(const json& value, json::value_t type, std::initializer_list<const char*> keys, bool nullFits)
{
    if (!value.is_object()) {
        return Kind(value);
    }
    const Flaw member = MemberFlaw(value, type, keys, nullFits);
    return member ? Flaw("one " + *member) : std::nullopt;
}

// A list whose elements that are objects have the members of a setup command; other
// elements count as commands with the defaults.
Flaw CommandsFlaw(const json& list)
{
    for (const json& command : list) {
        if (!command.is_object()) {
            continue;
        }
        Flaw flaw = MemberFlaw(command, json::value_t::string, {"text", "description"}, true);
        flaw = flaw ? flaw : MemberFlaw(command, json::value_t::boolean, {"ignoreFailures"}, true);
        if (flaw) {
            return "a list with a command " + *flaw + " in it";
        }
    }
    return std::nullopt;
}

Flaw TextsFlaw(const json& list)
{
    for (const json& element : list) {
        if (!element.is_string()) {
            return "a list with " + Kind(element) + " in it";
        }
    }
    return std::nullopt;
}

// What is wrong with the value for the shape; nothing when it has the shape.
Flaw FlawOf(const json& value, Shape shape)
{
    switch (shape) {
        case Shape::BOOLEAN:
            return value.is_boolean() ? std::nullopt : Flaw(Kind(value));
        case Shape::TEXT:
            return value.is_string() ? std::nullopt : Flaw(Kind(value));
        case Shape::NUMBER:
            return value.is_number() || value.is_boolean() ? std::nullopt : Flaw(Kind(value));
        case Shape::TEXTS:
        case Shape::ENVIRONMENT:
            return value.is_array() ? TextsFlaw(value) : Flaw(Kind(value));
        case Shape::SETUP_COMMANDS:
            return value.is_array() ? CommandsFlaw(value) : Flaw(Kind(value));
        case Shape::PIPE_TRANSPORT:
            return ObjectFlaw(value, json::value_t::string,
                {"host", "transportType", "user", "password", "keyFile", "pipeCwd", "transportToolPath"}, true);
        default:
            return ObjectFlaw(value, json::value_t::string, {}, false);
    }
}

}  // namespace

std::vector<std::string> TakeWrongShapes(json& object, std::initializer_list<KeyShape> shapes)
{
    std::vector<std::string> wrong;
    if (!object.is_object()) {
        return wrong;
    }
    for (const KeyShape& keyShape : shapes) {
        auto found = object.find(keyShape.key);
        if (found == object.end() || found->is_null()) {
            continue;
        }
        if (const Flaw flaw = FlawOf(*found, keyShape.shape)) {
            wrong.push_back("\"" + std::string(keyShape.key) + "\" takes " + ShapeText(keyShape.shape) + ", not " + *flaw);
            object.erase(found);
        }
    }
    return wrong;
}

}  // namespace Dap::RequestReaders
