/*
 * Finds and waits on processes through /proc. DescendantRunning scans the numeric /proc entries
 * for one whose executable link equals the program's canonical path, that is not a zombie and that
 * has the ancestor in its parent chain. WaitProcessEnd polls every 50 ms until the process is gone
 * or is a zombie.
 */
#include "support/ProcessWatch.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
    // The state follows the last ')' and a space, because the name in parentheses may hold ')' or
    // spaces: in "12 (a) b) Z 1" the state is 'Z'. An unreadable file gives false.
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The parent named in the process's status; 0 when it is not found.
pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PPid:", 0) == 0) {
            return static_cast<pid_t>(std::atoi(line.c_str() + 5));
        }
    }
    return 0;
}

bool Descends(pid_t pid, pid_t ancestor)
{
    // The walk stops at 1 or at 0 (no parent found), so only strict descendants below init can
    // match.
    for (pid_t parent = ParentOf(pid); parent > 1; parent = ParentOf(parent)) {
        if (parent == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

pid_t DescendantRunning(pid_t ancestor, const std::string& program)
{
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(program, error);
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    for (dirent* entry = proc != nullptr ? readdir(proc) : nullptr; entry != nullptr && found < 0;
         entry = readdir(proc)) {
        const auto pid = static_cast<pid_t>(std::atoi(entry->d_name));
        const std::string exe = "/proc/" + std::string(entry->d_name) + "/exe";
        if (pid > 0 && std::filesystem::read_symlink(exe, error) == wanted && !IsZombie(pid) &&
            Descends(pid, ancestor)) {
            found = pid;
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

bool WaitProcessEnd(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Signal 0 fails once the process has been reaped, and a zombie counts as ended because only
    // its parent's wait is left.
    while (kill(pid, 0) == 0 && !IsZombie(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace Dap::Test
