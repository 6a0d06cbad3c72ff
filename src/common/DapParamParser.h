#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/DebugOption.h"

namespace Dap {

// The process-wide command-line parser. Each option prefix is found anywhere in an
// argument, the first prefix in table order wins and a repeated option keeps its
// last value. The map is written only during the parse, before any other thread exists.
class DapParamParser {
public:
    // MiB that the time-travel record's answers may hold without "--ttdsize=".
    static constexpr int DEFAULT_TTD_SIZE = 512;

    static DapParamParser& GetInstance();

    bool ParseDebugOption(const std::vector<std::string>& args, DebugOption& option);
    bool ParseParam(const std::string& argument);

    bool CheckPort(const std::string& value);
    bool CheckLogPath(const std::string& value);
    bool CheckDebuggerType(const std::string& value);
    bool CheckLogSize(const std::string& value);
    bool CheckTtd(const std::string& value);
    bool CheckTtdSize(const std::string& value);
    bool CheckDirectory(const std::string& path);
    bool SetLink(const std::string& value);
    bool SetLogLevel(const std::string& value);

    bool IsPortValue(const std::string& text) const;
    bool IsTtdValue(const std::string& text) const;

    int GetPort() const;
    std::string GetLogPath() const;
    std::string GetLogLevel() const;
    int GetLogSize() const;
    std::string GetDebuggerType() const;
    std::string GetLink() const;
    int GetTTD() const;
    int GetTtdSize() const;

    std::string GetErrorText() const { return lastError_; }
    void Clear() { options_.clear(); }

private:
    bool Fail(const std::string& error);
    std::string Get(const std::string& prefix, const std::string& fallback) const;
    bool StorePositive(const std::string& prefix, const std::string& value, const std::string& error);
    int PositiveOr(const std::string& prefix, int fallback) const;

    std::map<std::string, std::string> options_;
    std::string lastError_;
};

}  // namespace Dap
