/*
 * Copies a file's path from LLDB into a PATH_MAX buffer and returns it.
 */
#include "debugger/lldbapi/FileSpecPath.h"

#include <array>
#include <climits>

namespace Dap {

std::string FileSpecPath(const lldb::SBFileSpec& file)
{
    std::array<char, PATH_MAX> buffer{};
    file.GetPath(buffer.data(), buffer.size());
    return buffer.data();
}

}  // namespace Dap
