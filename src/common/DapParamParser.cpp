/*
 * Parses the command line into a map from option prefix to value text; each argument goes through
 * a prefix table to a handler that validates and stores it or records an error in lastError_.
 * ParseDebugOption runs every argument through ParseParam first and only then builds the
 * DebugOption from the getters, which return stored text or defaults. The instance is allocated
 * once and never freed.
 */
#include "common/DapParamParser.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "common/CommonUtils.h"
#include "common/Log.h"

namespace Dap {
namespace {

const std::string PORT_PREFIX = "--port=";
const std::string LOG_PATH_PREFIX = "--logpath=";
const std::string DEBUGGER_TYPE_PREFIX = "--debuggertype=";
const std::string LINK_PREFIX = "--link=";
const std::string LOG_LEVEL_PREFIX = "--loglevel=";
const std::string LOG_SIZE_PREFIX = "--logsize=";
const std::string TTD_PREFIX = "--ttd=";
const std::string TTD_SIZE_PREFIX = "--ttdsize=";
const std::string LINK_STD = "std";
const std::string DEBUGGER_LLDB_API = "lldbapi";

constexpr int MIN_PORT = 0;
constexpr int MAX_PORT = 65535;
constexpr int DEFAULT_LOG_SIZE = 32;

// std::stoi with its exceptions turned into an empty result.
std::optional<int> StoiOrEmpty(const std::string& text)
{
    // std::stoi throws on text with no leading number or one outside int; both become nullopt.
    try {
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace

DapParamParser& DapParamParser::GetInstance()
{
    static DapParamParser* instance = new DapParamParser;  // read by detached threads until exit
    return *instance;
}

bool DapParamParser::ParseDebugOption(const std::vector<std::string>& args, DebugOption& option)
{
    // args[0] is the program name and is skipped, so at least one option is needed.
    if (args.size() < 2) {
        Fail("ERROR: Startup parameter count is not enough.");
        std::cerr << lastError_ << std::endl;
        return false;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        // The parse stops at the first bad argument; options stored by earlier ones stay in the
        // map.
        if (!ParseParam(args[i])) {
            std::cerr << lastError_ << std::endl;
            return false;
        }
    }
    int port = GetPort();
    // -1 means no --port was given, since a stored value already passed the 0-65535 check.
    if (port == -1) {
        // GetLink falls back to "std", so with neither --port nor --link the standard-stream
        // channel is chosen; any other link value without a port fails, and a given port wins over
        // the link.
        if (GetLink() != LINK_STD) {
            return Fail("ERROR: Ferrand port parameters invalid.");
        }
        option.channelType = DebugOption::CHANNEL_STD;
        LOGI("current channel type is std.");
    } else {
        option.port = port;
        option.channelType = DebugOption::CHANNEL_SOCKET;
        LOGI("current channel type is socket.");
    }
    // CheckDebuggerType already refuses other values, so this catches a missing --debuggertype.
    if (GetDebuggerType() != DEBUGGER_LLDB_API) {
        return Fail("ERROR: Must select debugger type, gdb or lldb.");
    }
    option.debuggerType = DebugOption::DEBUGGER_LLDB_API;
    LOGI("current debugger is lldbapi.");
    // A stored log path already ends in "/" from CheckLogPath.
    option.logPath = GetLogPath().empty() ? "./" : GetLogPath();
    option.multiSession = 0;
    option.host = "127.0.0.1";
    return true;
}

bool DapParamParser::ParseParam(const std::string& argument)
{
    using Handler = bool (DapParamParser::*)(const std::string&);
    // Built once; the first prefix in this order that occurs in the argument takes it.
    static const std::vector<std::pair<const std::string*, Handler>> handlers = {
        {&PORT_PREFIX, &DapParamParser::CheckPort},
        {&LOG_PATH_PREFIX, &DapParamParser::CheckLogPath},
        {&DEBUGGER_TYPE_PREFIX, &DapParamParser::CheckDebuggerType},
        {&LINK_PREFIX, &DapParamParser::SetLink},
        {&LOG_LEVEL_PREFIX, &DapParamParser::SetLogLevel},
        {&LOG_SIZE_PREFIX, &DapParamParser::CheckLogSize},
        {&TTD_PREFIX, &DapParamParser::CheckTtd},
        {&TTD_SIZE_PREFIX, &DapParamParser::CheckTtdSize},
    };
    for (const auto& [prefix, handler] : handlers) {
        size_t found = argument.find(*prefix);
        if (found != std::string::npos) {
            // The value is everything after the prefix: "--port=8080" passes "8080".
            return (this->*handler)(argument.substr(found + prefix->size()));
        }
    }
    return Fail("ERROR: " + argument + " has not been supported.");
}

bool DapParamParser::CheckPort(const std::string& value)
{
    std::optional<int> port = StoiOrEmpty(value);
    if (!port || *port < MIN_PORT || *port > MAX_PORT) {
        return Fail("ERROR: Port error, port range is " + std::to_string(MIN_PORT) + "-" +
            std::to_string(MAX_PORT) + ".");
    }
    // The text is kept, not the number; GetPort parses it again.
    options_[PORT_PREFIX] = value;
    return true;
}

bool DapParamParser::CheckLogPath(const std::string& value)
{
    // A copy, since CheckPath normalises it in place and the normalised form is what gets created
    // and stored; CheckPath writes its error into lastError_, which Fail then prefixes.
    std::string path = value;
    if (!CommonUtils::CheckPath(path, lastError_)) {
        return Fail("ERROR: log " + lastError_);
    }
    // Directories are created only after the character check passes.
    if (!CheckDirectory(path) || !CommonUtils::CreateDirectories(path)) {
        return Fail("ERROR: log path has illegal characters or is created failed.");
    }
    // A trailing "/" lets callers append a file name: "logs" is stored as "logs/".
    if (!path.empty() && path.back() != '/') {
        path += "/";
    }
    options_[LOG_PATH_PREFIX] = path;
    return true;
}

bool DapParamParser::CheckDirectory(const std::string& path)
{
    if (path.empty()) {
        return Fail("ERROR: directory path is empty.");
    }
    // Any of * ? < > | or a double quote anywhere in the path is refused.
    if (CommonUtils::RegexSearch(path, "[*?<>|\"]")) {
        return Fail("ERROR: " + path + " has illegal characters.");
    }
    return true;
}

bool DapParamParser::CheckDebuggerType(const std::string& value)
{
    if (value != DEBUGGER_LLDB_API) {
        return Fail("ERROR: debugger type error, debugger type must be gdb/lldb or lldbapi !");
    }
    options_[DEBUGGER_TYPE_PREFIX] = value;
    return true;
}

bool DapParamParser::CheckLogSize(const std::string& value)
{
    return StorePositive(LOG_SIZE_PREFIX, value, "ERROR: log size is invalid!");
}

bool DapParamParser::CheckTtd(const std::string& value)
{
    std::optional<int> ttd = StoiOrEmpty(value);
    // Only 0 and 1 pass; the text is stored and GetTTD parses it again.
    if (!ttd || (*ttd != 0 && *ttd != 1)) {
        return Fail("ERROR: TTD valid values are 0 or 1 .");
    }
    options_[TTD_PREFIX] = value;
    return true;
}

bool DapParamParser::CheckTtdSize(const std::string& value)
{
    return StorePositive(TTD_SIZE_PREFIX, value, "ERROR: ttd size is invalid!");
}

bool DapParamParser::SetLink(const std::string& value)
{
    // Any text is stored unchecked, the empty text included; ParseDebugOption compares it with
    // "std".
    options_[LINK_PREFIX] = value;
    return true;
}

bool DapParamParser::SetLogLevel(const std::string& value)
{
    options_[LOG_LEVEL_PREFIX] = value;
    return true;
}

bool DapParamParser::IsPortValue(const std::string& text) const
{
    // The same range test as CheckPort, without storing or touching lastError_.
    std::optional<int> port = StoiOrEmpty(text);
    return port && *port >= MIN_PORT && *port <= MAX_PORT;
}

bool DapParamParser::IsTtdValue(const std::string& text) const
{
    std::optional<int> ttd = StoiOrEmpty(text);
    return ttd && (*ttd == 0 || *ttd == 1);
}

int DapParamParser::GetPort() const
{
    // Absent, the fallback "-1" parses to -1.
    return StoiOrEmpty(Get(PORT_PREFIX, "-1")).value_or(-1);
}

std::string DapParamParser::GetLogPath() const
{
    return Get(LOG_PATH_PREFIX, "");
}

std::string DapParamParser::GetLogLevel() const
{
    return Get(LOG_LEVEL_PREFIX, "INFO");
}

int DapParamParser::GetLogSize() const
{
    // Without --logsize= the result is DEFAULT_LOG_SIZE, 32.
    return PositiveOr(LOG_SIZE_PREFIX, DEFAULT_LOG_SIZE);
}

std::string DapParamParser::GetDebuggerType() const
{
    return Get(DEBUGGER_TYPE_PREFIX, "");
}

std::string DapParamParser::GetLink() const
{
    return Get(LINK_PREFIX, LINK_STD);
}

int DapParamParser::GetTTD() const
{
    // Absent, the fallback "0" gives 0.
    return StoiOrEmpty(Get(TTD_PREFIX, "0")).value_or(0);
}

int DapParamParser::GetTtdSize() const
{
    return PositiveOr(TTD_SIZE_PREFIX, DEFAULT_TTD_SIZE);
}

bool DapParamParser::Fail(const std::string& error)
{
    // Always false, so a check can end with return Fail(...).
    lastError_ = error;
    return false;
}

std::string DapParamParser::Get(const std::string& prefix, const std::string& fallback) const
{
    auto found = options_.find(prefix);
    // An absent key gives the fallback; a lookup never changes the map.
    return found == options_.end() ? fallback : found->second;
}

// A size in MiB: a whole number above zero that fits an int.
bool DapParamParser::StorePositive(const std::string& prefix, const std::string& value, const std::string& error)
{
    int size = 0;
    // size is only used for the test; the original text is what gets stored.
    if (!CommonUtils::StrToInt(value, size) || size <= 0) {
        return Fail(error);
    }
    options_[prefix] = value;
    return true;
}

int DapParamParser::PositiveOr(const std::string& prefix, int fallback) const
{
    int size = fallback;
    // An absent key hands "" to StrToInt; whenever StrToInt fails the fallback is returned, and
    // stored values passed StorePositive, so they are positive.
    return CommonUtils::StrToInt(Get(prefix, ""), size) ? size : fallback;
}

}  // namespace Dap
