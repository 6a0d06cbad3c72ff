/*
 * Makes a fresh directory under /tmp with mkdtemp and removes it with its contents on destruction;
 * if mkdtemp fails, the path stays empty and nothing is removed.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <filesystem>

namespace Dap::Test {

TempDir::TempDir()
{
    char pattern[] = "/tmp/ferrand-test-XXXXXX";
    char* made = mkdtemp(pattern);
    path_ = made == nullptr ? std::string() : std::string(made);
}

TempDir::~TempDir()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string TempDir::File(const std::string& name) const
{
    return path_ + "/" + name;
}

}  // namespace Dap::Test
