/*
 * Keeps the map from id to loop behind one mutex. GetLoop makes and registers a loop on first use
 * of an id, Run and Stop act on a registered loop, and Close tears a loop down and unregisters it.
 * The default loop sits under id -1 from construction.
 */
#include "channel/LoopManager.h"

namespace Dap {

LoopManager& LoopManager::GetInstance()
{
    static LoopManager* instance = new LoopManager();
    return *instance;
}

LoopManager::LoopManager()
{
    loops[defaultLoopId] = uv_default_loop();
}

// The caller holds the mutex. A failed uv_loop_init registers nothing, so a later call for the
// same id tries again.
uv_loop_t* LoopManager::FindOrCreate(const int& loopId)
{
    auto found = loops.find(loopId);
    if (found != loops.end()) {
        return found->second;
    }
    auto* loop = new uv_loop_t();
    if (uv_loop_init(loop) != 0) {
        delete loop;
        return nullptr;
    }
    loops[loopId] = loop;
    return loop;
}

uv_loop_t* LoopManager::GetLoop(const int& loopId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return FindOrCreate(loopId);
}

bool LoopManager::CreateLoop(const int& loopId)
{
    return GetLoop(loopId) != nullptr;
}

bool LoopManager::HasLoop(const int& loopId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return loops.count(loopId) != 0;
}

int LoopManager::Run(const int& loopId)
{
    uv_loop_t* loop = GetLoop(loopId);
    // An unknown id gets a new loop through GetLoop; 0 is returned without a run when none could
    // be made.
    return loop == nullptr ? 0 : uv_run(loop, UV_RUN_DEFAULT);
}

void LoopManager::Stop(const int& loopId)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loops.find(loopId);
    if (found != loops.end()) {
        uv_stop(found->second);
    }
}

int LoopManager::Close(const int& loopId)
{
    uv_loop_t* loop = nullptr;
    {
        // The lock is released before the handles close, so other threads can use the manager
        // while this loop closes.
        std::lock_guard<std::mutex> lock(mutex);
        auto found = loops.find(loopId);
        if (found == loops.end()) {
            return 0;
        }
        loop = found->second;
    }
    uv_walk(
        loop,
        [](uv_handle_t* handle, void*) {
            if (!uv_is_closing(handle)) {
                uv_close(handle, nullptr);
            }
        },
        nullptr);
    // This run delivers the close callbacks of the handles just closed, and returns once they are
    // all done.
    uv_run(loop, UV_RUN_DEFAULT);
    int status = uv_loop_close(loop);
    if (status == 0) {
        Remove(loopId);
    }
    return status;
}

void LoopManager::Remove(const int& loopId)
{
    // The default loop is not made with new, so it is never deleted or unregistered.
    if (loopId == defaultLoopId) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loops.find(loopId);
    if (found != loops.end()) {
        delete found->second;
        loops.erase(found);
    }
}

}  // namespace Dap
