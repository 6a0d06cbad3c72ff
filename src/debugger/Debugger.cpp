/*
 * Passes what the debugger sends on to its message handler, numbers outgoing messages, and hands
 * the client's runInTerminal answer between threads. It also counts deferred answers, so the end
 * of client input can wait until each of them has been sent.
 */
#include "debugger/Debugger.h"

namespace Dap {
namespace {

constexpr uint32_t SEQ_LIMIT = 1000000;

}  // namespace

void Debugger::SendResponse(const Protocol::Response& response)
{
    messageHandler->OnDebuggerResponse(response);
}

void Debugger::SendEvent(const Protocol::Event& event)
{
    messageHandler->OnDebuggerEvent(event);
}

void Debugger::SendRequest(const Protocol::Request& request)
{
    messageHandler->OnDebuggerRequest(request);
}

uint32_t Debugger::NextSeq()
{
    std::lock_guard<std::mutex> lock(seqMutex);
    // From 0 the first seq is 1; after 1000000 the modulo gives 0, so the next seq is 1 again and
    // 0 never appears.
    seqCounter = (seqCounter % SEQ_LIMIT) + 1;
    return seqCounter;
}

void Debugger::SetRunInTerminalResponse(const Protocol::RunInTerminalResponse& response)
{
    std::lock_guard<std::mutex> lock(runInTerminalMutex);
    runInTerminalResponse = response;
}

Protocol::RunInTerminalResponse Debugger::GetRunInTerminalResponse()
{
    std::lock_guard<std::mutex> lock(runInTerminalMutex);
    return runInTerminalResponse;
}

Debugger::DeferredAnswer::DeferredAnswer(Debugger& debugger) : debugger(debugger)
{
    std::lock_guard<std::mutex> lock(debugger.deferredMutex);
    ++debugger.deferredAnswers;
}

Debugger::DeferredAnswer::~DeferredAnswer()
{
    {
        std::lock_guard<std::mutex> lock(debugger.deferredMutex);
        --debugger.deferredAnswers;
    }
    // Notified after the lock is released, so a waiter in OnClientInputEnd can take the mutex as
    // soon as it wakes.
    debugger.deferredSent.notify_all();
}

void Debugger::OnClientInputEnd()
{
    // Set before blocking, so HasClientInputEnded already reads true while this thread waits for
    // the count to reach zero.
    clientInputEnded = true;
    std::unique_lock<std::mutex> lock(deferredMutex);
    deferredSent.wait(lock, [this] { return deferredAnswers == 0; });
}

}  // namespace Dap
