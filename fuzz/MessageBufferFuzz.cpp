// Feeds arbitrary bytes, in arbitrary pieces, through the receive buffer and the request
// and response conversion: nothing a client sends may crash the adapter.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/DapParamParser.h"
#include "core/MessageBuffer.h"
#include "protocol/RequestManager.h"
#include "protocol/ResponseManager.h"

namespace {

bool Prepare()
{
    mkdir("/tmp/ferrand-fuzz-logs", 0700);
    Dap::DapParamParser::GetInstance().CheckLogPath("/tmp/ferrand-fuzz-logs");
    // Log lines cost more than the work under test; failures still reach the log.
    Dap::DapParamParser::GetInstance().SetLogLevel("FATAL");
    Dap::RequestManager::GetInstance().Init();
    Dap::ResponseManager::GetInstance().Init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool prepared = Prepare();
    (void)prepared;
    if (size == 0) {
        return 0;
    }
    // The first byte chooses how the rest is cut into reads, as a channel may deliver it.
    size_t piece = 1 + data[0] % 64;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    Dap::MessageBuffer buffer;
    for (size_t at = 0; at < input.size(); at += piece) {
        buffer.Append(input.substr(at, piece));
        while (buffer.Pop() != nullptr) {
        }
    }
    return 0;
}
