/*
 * Serialises JSON through one guard that logs the JSON library's exceptions and returns an empty
 * string instead of throwing.
 */
#include "common/CommonUtilsJson.h"

#include "common/Log.h"

namespace Dap::CommonUtils {

namespace Detail {

std::string DumpOrLog(const std::function<std::string()>& dump)
{
    try {
        return dump();
    } catch (const nlohmann::json::type_error& e) {
        LOGE("json dump type error, what: ", e.what());
    } catch (const nlohmann::json::parse_error& e) {
        LOGE("json dump parse error, what: ", e.what());
    } catch (const nlohmann::json::other_error& e) {
        LOGE("json dump other error, what: ", e.what());
    } catch (...) {
        LOGE("json dump unknown error.");
    }
    return {};
}

}  // namespace Detail

std::string JsonDump(const nlohmann::json& value)
{
    return Detail::DumpOrLog([&value] {
        // The strict error handler makes invalid UTF-8 in a string throw a type_error, which
        // DumpOrLog turns into the empty text; false keeps non-ASCII characters unescaped.
        return value.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);
    });
}

}  // namespace Dap::CommonUtils
