#pragma once

#include <cstdint>
#include <string>

#include "e2e/SessionFixture.h"

namespace Dap::Test {

// Short forms of the inspection requests that the end-to-end tests send.
class InspectingSession : public SessionFixture {
protected:
    // The body of a request's response; a test failure when the request failed.
    Json Body(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false))
            << command << ": " << (response ? response->dump() : "none");
        return response && response->contains("body") ? (*response)["body"] : Json();
    }

    // count 0 asks for every child from start.
    Json Children(int64_t reference, int64_t start = 0, int64_t count = 0)
    {
        return Body("variables", {{"variablesReference", reference}, {"start", start}, {"count", count}})["variables"];
    }

    // A child of the reference by name; a test failure when there is none.
    Json Child(int64_t reference, const std::string& name)
    {
        for (const Json& variable : Children(reference)) {
            if (variable.value("name", "") == name) {
                return variable;
            }
        }
        ADD_FAILURE() << "no child " << name;
        return Json::object();
    }
};

}  // namespace Dap::Test
