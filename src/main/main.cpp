#include <csignal>
#include <string>
#include <vector>

#include "common/CommonUtils.h"
#include "common/DapParamParser.h"
#include "common/DebugOption.h"
#include "common/DumpUtils.h"
#include "common/Log.h"

namespace {

constexpr int EXIT_REJECTED = -1;
const std::string LOG_PREFIX = "ferrand";
const std::string LOG_EXTENSION = "log";
constexpr float LOG_MAX_AGE_DAYS = 3.0F;
constexpr int LOG_MAX_COUNT = 500;

void PrepareProcess(const Dap::DebugOption& option)
{
    // A client that goes away must not kill the adapter with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Dap::DumpUtils::GetInstance().SetDumpPath(option.logPath).InstallCrashHandler();
    Dap::CommonUtils::DeleteOldLogs(option.logPath, LOG_PREFIX, LOG_EXTENSION, LOG_MAX_AGE_DAYS, LOG_MAX_COUNT);
}

}  // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv, argv + (argc > 0 ? argc : 0));
    Dap::DebugOption option;
    if (!Dap::DapParamParser::GetInstance().ParseDebugOption(args, option)) {
        LOGI("Ferrand parameters parse failed, return directly.");
        return EXIT_REJECTED;
    }
    PrepareProcess(option);
    return 0;
}
