#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// "disassemble": the instructions around a memory reference plus a byte offset.
// A negative instruction offset first reads up to that many instructions before
// the reference, decoded from the start of the function (or section) ahead of it;
// a positive one skips that many instructions from the reference. Location and
// symbol are written only where they change from the instruction before.
class DisassembleApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void ReadInstructions();
    void ReadInstructionsBackwards();
    bool GenStartAddrBackwards(lldb::SBAddress& start);
    // The instructions LLDB decodes at position, skipping undecodable bytes one at a
    // time; empty once the reading has skipped its bound of bytes.
    lldb::SBInstructionList ReadSkippingBadBytes(uint64_t& position, uint32_t count, uint64_t& skipped);
    Protocol::DisassembledInstruction GenDapInstruction(lldb::SBInstruction instruction);
    void FillInstructionLocation(lldb::SBInstruction& instruction, Protocol::DisassembledInstruction& record);

    std::vector<Protocol::DisassembledInstruction> instructions;
    std::string lastSourcePath;
    std::string lastSymbolName;
    uint64_t startAddress = 0;
    int64_t instructionOffset = 0;
    int64_t endIndex = 0;
};

}  // namespace Dap
