// Main of ferrand's test programs: the process-wide logger writes into one
// directory under /tmp instead of the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/DapParamParser.h"

int main(int argc, char** argv)
{
    const std::string logDir = "/tmp/ferrand-test-logs";
    mkdir(logDir.c_str(), 0700);
    Dap::DapParamParser::GetInstance().CheckLogPath(logDir);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
