#pragma once

#include <uv.h>

#include <map>
#include <mutex>

namespace Dap {

// The process-wide registry of event loops by id. Channels and servers hold a loop
// id, never a loop pointer; id -1 is libuv's default loop. Never destroyed: detached
// loop threads may still run when main returns.
class LoopManager {
public:
    static LoopManager& GetInstance();

    // The loop of loopId, created and registered on first use; null when none can be made.
    uv_loop_t* GetLoop(const int& loopId);
    bool CreateLoop(const int& loopId);
    bool HasLoop(const int& loopId);
    // Runs the loop on the calling thread until it is stopped or has nothing to do.
    int Run(const int& loopId);
    // Asks the loop to end its run after the current iteration; call on its own thread.
    void Stop(const int& loopId);
    // For a loop that no thread runs any more: closes its remaining handles, lets their
    // close callbacks run and closes the loop, which is then freed and unregistered.
    // Returns uv_loop_close's status; a loop that cannot be closed stays registered.
    int Close(const int& loopId);
    // Frees and unregisters a loop that never ran and holds no handles.
    void Remove(const int& loopId);

private:
    LoopManager();
    uv_loop_t* FindOrCreate(const int& loopId);

    const int defaultLoopId = -1;
    std::mutex mutex;
    std::map<int, uv_loop_t*> loops;
};

}  // namespace Dap
