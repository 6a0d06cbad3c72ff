#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Logger.h"

namespace Dap::Test {

// The log lines written after its construction, as "function | message" pairs,
// so that a test sees only what the call under test logged.
class WriterLogTail {
public:
    WriterLogTail() : start_(Size()) {}

    // Each line as "<function>: <message>".
    std::vector<std::string> Entries() const
    {
        std::ifstream in(Logger::GetInstance().CurrentFileName(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        std::vector<std::string> entries;
        for (std::string line; std::getline(in, line);) {
            entries.push_back(Entry(line));
        }
        return entries;
    }

private:
    static uintmax_t Size()
    {
        Logger& logger = Logger::GetInstance();
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(logger.CurrentFileName(), error);
        return error ? 0 : size;
    }

    // "[FERRAND] | time | [Error] (file, function, line: n) | message"
    static std::string Entry(const std::string& line)
    {
        size_t open = line.find(" (");
        size_t functionStart = line.find(", ", open) + 2;
        size_t functionEnd = line.find(", line: ", functionStart);
        size_t message = line.find(") | ", functionEnd) + 4;
        return line.substr(functionStart, functionEnd - functionStart) + ": " + line.substr(message);
    }

    uintmax_t start_;
};

}  // namespace Dap::Test
