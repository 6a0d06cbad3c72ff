#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel/ChannelStd.h"

#include "common/CommonUtils.h"
#include "common/DapParamParser.h"
#include "common/DebugOption.h"
#include "common/DumpUtils.h"
#include "common/Log.h"
#include "core/DebugSession.h"
#include "core/SocketServer.h"
#include "debugger/DebuggerFactory.h"
#include "platform/LaunchedProcess.h"
#include "platform/SharedStandardError.h"

namespace {

constexpr int EXIT_REJECTED = -1;
constexpr int EXIT_NO_CONSOLE = 1;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(100);
const std::string LOG_PREFIX = "ferrand";
const std::string LOG_EXTENSION = "log";
constexpr float LOG_MAX_AGE_DAYS = 3.0F;
constexpr int LOG_MAX_COUNT = 500;

void PrepareProcess(const Dap::DebugOption& option)
{
    // A client that goes away must not kill the adapter with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Dap::DumpUtils::GetInstance().SetDumpPath(option.logPath).InstallCrashHandler();
    Dap::KillLaunchedProcessOnTermination();
    Dap::CommonUtils::DeleteOldLogs(option.logPath, LOG_PREFIX, LOG_EXTENSION, LOG_MAX_AGE_DAYS, LOG_MAX_COUNT);
}

// One session over standard input and output, until the client closes its side, the
// session is disconnected or a signal asks the adapter to end. A standard input or
// output that cannot carry DAP (a file, /dev/null) ends the run at once.
int RunConsoleMode(const Dap::DebugOption& option)
{
    auto channel = Dap::CreateChannelStd(Dap::ChannelStd::MODE_BOTH);
    auto debugger = Dap::CreateDebugger(option);
    auto session = std::make_shared<Dap::DebugSession>(channel, debugger, option);
    session->Init();
    if (!session->Start()) {
        LOGE("ERROR: standard input and output cannot be used as a DAP console, exit.");
        return EXIT_NO_CONSOLE;
    }
    bool closing = false;
    while (!session->HasStopped()) {
        if (!closing && Dap::TerminationRequested()) {
            // The channel's close stops the session, whose debugger lets go of its program.
            LOGI("A signal asks the adapter to end: the session is closed.");
            channel->CloseSoon();
            closing = true;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return 0;
}

// A TCP server on the option's host and port that serves one client: the run ends once
// a session has been served and none is left. Once it listens, a line on standard error
// says where, so that a user (and a client given port 0) knows where to connect. A port
// that cannot be listened on ends the run at once with -1, after a line on standard error
// that says why, as a rejected command line does.
int RunSocketMode(const Dap::DebugOption& option)
{
    auto server = std::make_shared<Dap::SocketServer>(option);
    server->Init();
    if (!server->Start()) {
        std::cerr << "ERROR: " << server->StartFailure() << std::endl;
        return EXIT_REJECTED;
    }
    std::cerr << "ferrand: listening on " << server->ListeningAddress() << std::endl;
    while (server->IsRunning() && !Dap::TerminationRequested()) {
        if (option.multiSession == 0 && Dap::SocketServer::sessionAccepted && !server->HasSessions()) {
            break;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    // Closes the connections, whose sessions stop, so that no session thread still works
    // while the process ends.
    server->Stop();
    return 0;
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
    if (option.channelType == Dap::DebugOption::CHANNEL_STD) {
        Dap::SilenceStandardErrorSharedWithOutput();
    }
    PrepareProcess(option);
    int status = 0;
    if (option.channelType == Dap::DebugOption::CHANNEL_STD) {
        status = RunConsoleMode(option);
    } else if (option.channelType == Dap::DebugOption::CHANNEL_SOCKET) {
        status = RunSocketMode(option);
    }
    // Its sessions have ended: the adapter now ends as the signal would have ended it.
    Dap::EndAsSignalled();
    return status;
}
