#include "debugger/DebuggerFactory.h"

namespace Dap {
namespace {

// TEMPORARY: stands in for the LLDB back end until it is built. It answers every
// request with a success response of the request's command and nothing else.
class PlaceholderDebugger : public Debugger {
public:
    int OnDapRequest(std::unique_ptr<Protocol::Request> request) override
    {
        struct AnyResponse : Protocol::Response {
            explicit AnyResponse(const std::string& command) : Response(command) {}
        };
        AnyResponse response(request->command);
        response.request_seq = request->seq;
        response.seq = NextSeq();
        response.success = true;
        SendResponse(response);
        return 0;
    }
    void Start() override {}
    void Stop() override {}
};

}  // namespace

std::shared_ptr<Debugger> CreateDebugger(const DebugOption& option)
{
    if (option.debuggerType != DebugOption::DEBUGGER_LLDB_API) {
        return nullptr;
    }
    return std::make_shared<PlaceholderDebugger>();
}

}  // namespace Dap
