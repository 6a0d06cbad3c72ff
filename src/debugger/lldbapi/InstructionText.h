#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <string>

namespace Dap {

// How machine code is written for the client, the same in disassemble answers and
// in disassembled sources.

// "0x" and the load address as 16 zero-filled lower-case hexadecimal digits.
std::string AddressText(uint64_t loadAddress);

// The mnemonic padded to 7 columns, then the operands, padded to 28 columns only
// when a comment follows, then "; " and the comment.
std::string InstructionText(lldb::SBInstruction& instruction, lldb::SBTarget& target);

// The path of a line entry's file, at most 259 characters; empty when it has none.
std::string LineEntryFilePath(lldb::SBLineEntry& lineEntry);

}  // namespace Dap
