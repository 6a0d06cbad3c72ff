/*
 * Process helpers: the current process id, running a shell command and collecting its output
 * lines, and random alphanumeric text.
 */
#include "common/CommonUtilsProcess.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "common/Log.h"
#include "platform/WindowsPlatform.h"

namespace Dap::CommonUtils {

int GetCurrentPid()
{
    return static_cast<int>(getpid());
}

bool ExecShellCmdWithResult(const std::string& command, std::vector<std::string>& lines)
{
    LOGI("execute shell command:", command);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[1024];
    // fgets stops at a newline or after 1023 bytes, so one long output line becomes several
    // entries.
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        std::size_t length = std::strlen(buffer);
        // Only the newline at the end of a read is dropped; a carriage return stays.
        if (length > 0 && buffer[length - 1] == '\n') {
            --length;
        }
        lines.emplace_back(buffer, length);
    }
    // The result is true whatever exit status pclose reports for the command.
    pclose(pipe);
    return true;
}

std::string GenRandomString(int length)
{
    if (length < 1) {
        LOGW("strLen = ", length, "return empty string !");
        return {};
    }
    WindowsPlatform platform;
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Two draws per character: the first picks digit, upper or lower case, the second the
        // character, so kind 1 with pick 30 gives 'A' + 4, that is 'E'.
        const uint32_t kind = platform.GetRandomNumber() % 3;
        const uint32_t pick = platform.GetRandomNumber();
        if (kind == 1) {
            text += static_cast<char>('A' + pick % 26);
        } else if (kind == 2) {
            text += static_cast<char>('a' + pick % 26);
        } else {
            text += static_cast<char>('0' + pick % 10);
        }
    }
    return text;
}

}  // namespace Dap::CommonUtils
