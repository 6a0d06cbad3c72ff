#include "support/ProcessWatch.h"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace Dap::Test {
namespace {

bool IsZombie(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream text;
    text << in.rdbuf();
    std::string stat = text.str();
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

bool WaitProcessEnd(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (kill(pid, 0) == 0 && !IsZombie(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace Dap::Test
