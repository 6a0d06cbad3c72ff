#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The shapes that the keys of a configuration take, checked before the keys are read,
// so that a key of another shape is named to the client rather than dropped.
namespace Dap::RequestReaders {

enum class Shape {
    BOOLEAN,
    TEXT,
    NUMBER,  // a number, or true or false
    TEXTS,
    ENVIRONMENT,  // texts "NAME=value"
    SETUP_COMMANDS,
    PIPE_TRANSPORT,
    SOURCE_FILE_MAP,
};

struct KeyShape {
    const char* key;
    Shape shape;
};

// Erases from the object each key (present and not null) whose value does not have its
// shape, and returns one text for each: the key, the shape it takes, and what it was given.
std::vector<std::string> TakeWrongShapes(nlohmann::json& object, std::initializer_list<KeyShape> shapes);

}  // namespace Dap::RequestReaders
