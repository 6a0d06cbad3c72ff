/*
 * Keeps, per thread index id, the stop reason, its data and the pc that the client was last told
 * of, so that a later stop showing the very same values can be recognised as the old one.
 */
#include "debugger/lldbapi/ToldThreadStops.h"

namespace Dap {

bool ToldThreadStops::Shows(lldb::SBThread& thread) const
{
    auto found = stops.find(thread.GetIndexID());
    return found != stops.end() && found->second == StopOf(thread);
}

void ToldThreadStops::Remember(std::vector<lldb::SBThread>& threads)
{
    // Clearing first means a thread missing from the list is forgotten, and Shows is then false
    // for it.
    stops.clear();
    for (lldb::SBThread& thread : threads) {
        stops[thread.GetIndexID()] = StopOf(thread);
    }
}

ToldThreadStops::Stop ToldThreadStops::StopOf(lldb::SBThread& thread)
{
    Stop stop{static_cast<uint64_t>(thread.GetStopReason())};
    const size_t count = thread.GetStopReasonDataCount();
    for (size_t index = 0; index < count; ++index) {
        stop.push_back(thread.GetStopReasonDataAtIndex(static_cast<uint32_t>(index)));
    }
    // A thread without frames records LLDB_INVALID_ADDRESS in place of a pc.
    stop.push_back(thread.GetNumFrames() > 0 ? thread.GetFrameAtIndex(0).GetPC() : LLDB_INVALID_ADDRESS);
    return stop;
}

}  // namespace Dap
