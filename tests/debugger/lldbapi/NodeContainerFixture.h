#pragma once

#include <string>
#include <vector>

#include "common/CommonUtilsNumber.h"
#include "debugger/lldbapi/InspectionFixture.h"
#include "debugger/lldbapi/ValueDescription.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {

// The inspection fixture stopped in a debuggee of containers of nodes, built with
// each standard library, whose containers live in the caller of the stopped
// function: what is reached from the caller's Locals, and whether a listed variable
// shows what LLDB shows for its own child.
class NodeContainerFixture : public InspectionFixture, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    static constexpr size_t CALLER_FRAME = 1;
    static constexpr int ADDRESS_DIGITS = 16;

    const char* Program() const override { return GetParam().program; }

    bool Libstdcxx() const { return std::string(GetParam().name) == "libstdcxx"; }

    // What is reached by names from the Locals of the frame that holds the containers.
    Protocol::Variable CallerLocal(const std::vector<std::string>& path)
    {
        Protocol::Variable variable;
        variable.variablesReference = ScopeReference("Locals", CALLER_FRAME);
        for (const std::string& step : path) {
            auto listed = Variables(variable.variablesReference);
            const Protocol::Variable* found = Find(listed->variables, step);
            EXPECT_NE(found, nullptr) << step;
            variable = found != nullptr ? *found : Protocol::Variable{};
        }
        return variable;
    }

    lldb::SBValue ValueOf(const Protocol::Variable& variable)
    {
        return debugger->variableReferences.FindReference(variable.variablesReference).Value();
    }

    // The variable shows what LLDB shows for its own child. A child that LLDB made as
    // a copy of the element has no address: the variable's address then holds the
    // copy's bytes.
    void ExpectShownAsLLDBShows(const Protocol::Variable& shown, lldb::SBValue child)
    {
        SCOPED_TRACE(shown.name);
        std::string value;
        ValueDescription(child, debugger).GetValueDescription(value);
        EXPECT_EQ(shown.name, child.GetName());
        EXPECT_EQ(shown.value, value);
        EXPECT_EQ(shown.type.value_or(""), child.GetDisplayTypeName());
        if (child.GetLoadAddress() != LLDB_INVALID_ADDRESS) {
            EXPECT_EQ(shown.memoryAddress, CommonUtils::ToHexString(child.GetLoadAddress(), ADDRESS_DIGITS, false));
        } else {
            EXPECT_EQ(BytesAt(shown.memoryAddress.value_or("0x0"), child.GetByteSize()), BytesOf(child));
        }
        EXPECT_EQ(shown.namedVariables.value_or(0) + shown.indexedVariables.value_or(0), child.GetNumChildren());
        EXPECT_EQ(shown.variablesReference != 0, child.GetNumChildren() != 0);
    }

    // The variable and its children, depth levels down, show what LLDB shows for its
    // own child and its children.
    void ExpectShownAsLLDBShowsDown(const Protocol::Variable& shown, lldb::SBValue child, int depth)
    {
        ExpectShownAsLLDBShows(shown, child);
        if (shown.variablesReference == 0 || depth == 0) {
            return;
        }
        const std::vector<Protocol::Variable> members = Variables(shown.variablesReference)->variables;
        ASSERT_EQ(members.size(), child.GetNumChildren()) << shown.name;
        for (size_t member = 0; member < members.size(); ++member) {
            ExpectShownAsLLDBShowsDown(members[member], child.GetChildAtIndex(static_cast<uint32_t>(member)), depth - 1);
        }
    }

    // The variable and its children, depth levels down, hold what LLDB shows for
    // value and its children, wherever those lie and whatever they are named.
    void ExpectHoldsValueOf(const Protocol::Variable& shown, lldb::SBValue value, int depth)
    {
        SCOPED_TRACE(shown.name);
        std::string text;
        ValueDescription(value, debugger).GetValueDescription(text);
        EXPECT_EQ(shown.value, text);
        EXPECT_EQ(shown.namedVariables.value_or(0) + shown.indexedVariables.value_or(0), value.GetNumChildren());
        if (shown.variablesReference == 0 || depth == 0) {
            return;
        }
        const std::vector<Protocol::Variable> members = Variables(shown.variablesReference)->variables;
        ASSERT_EQ(members.size(), value.GetNumChildren());
        for (size_t member = 0; member < members.size(); ++member) {
            ExpectHoldsValueOf(members[member], value.GetChildAtIndex(static_cast<uint32_t>(member)), depth - 1);
        }
    }

private:
    std::vector<uint8_t> BytesAt(const std::string& address, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        lldb::SBError error;
        bytes.resize(debugger->sbTarget.GetProcess().ReadMemory(std::stoull(address, nullptr, 16), bytes.data(),
            size, error));
        return bytes;
    }

    static std::vector<uint8_t> BytesOf(lldb::SBValue value)
    {
        lldb::SBData data = value.GetData();
        std::vector<uint8_t> bytes(data.GetByteSize());
        lldb::SBError error;
        bytes.resize(data.ReadRawData(error, 0, bytes.data(), bytes.size()));
        return bytes;
    }
};

}  // namespace Dap::Test
