// Main of ferrand's test programs: the process-wide logger writes into a
// directory of this process's own under /tmp, so that test programs run in
// parallel never append to one shared file (log names only carry the second
// the logger started in) and tests that read back their log lines see only theirs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/DapParamParser.h"

int main(int argc, char** argv)
{
    const std::string parent = "/tmp/ferrand-test-logs";
    const std::string logDir = parent + "/" + std::to_string(getpid());
    mkdir(parent.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(logDir, ignored);  // left by an earlier process with this pid
    mkdir(logDir.c_str(), 0700);
    Dap::DapParamParser::GetInstance().CheckLogPath(logDir);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (result == 0) {
        std::filesystem::remove_all(logDir, ignored);  // a failed run keeps its log for the reader
    }
    return result;
}
