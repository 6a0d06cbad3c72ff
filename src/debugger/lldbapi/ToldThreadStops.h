#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Dap {

// The stops of threads that the client was told of. LLDB keeps the stop reason of a
// thread that has not run since its stop: a step runs its thread alone for the most
// part, and another thread that stood at a breakpoint still shows that hit when the
// step ends, as if it had hit it again.
class ToldThreadStops {
public:
    // Whether the thread shows the stop remembered for it: same reason, same data, same place.
    bool Shows(lldb::SBThread& thread) const;
    // The threads' stops, which replace all those remembered.
    void Remember(std::vector<lldb::SBThread>& threads);

private:
    using Stop = std::vector<uint64_t>;  // the reason, its data and the pc
    static Stop StopOf(lldb::SBThread& thread);

    std::map<uint32_t, Stop> stops;  // by the thread's index id
};

}  // namespace Dap
