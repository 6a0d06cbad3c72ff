/*
 * Builds a source path mapping, storing both paths with "/" separators and the drive letter as
 * CommonUtils::NormalizeDriveLetter gives it.
 */
#include "protocol/LaunchArguments.h"

#include "common/CommonUtilsString.h"

namespace Dap::Protocol {
namespace {

std::string NormalizeMappedPath(const std::string& path)
{
    // Separators are replaced first, so c:\src reaches the drive-letter step as c:/src.
    return CommonUtils::NormalizeDriveLetter(CommonUtils::ReplaceAll(path, "\\", "/"));
}

}  // namespace

SourceFileMap::SourceFileMap(const std::string& fromPath, const std::string& toPath)
    : from(NormalizeMappedPath(fromPath)), to(NormalizeMappedPath(toPath))
{
}

}  // namespace Dap::Protocol
