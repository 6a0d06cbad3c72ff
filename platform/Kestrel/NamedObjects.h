#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Named file mappings and named auto-reset events shared between the launcher
// processes of one user, standing in for the Windows kernel objects.
//
// Every object is a file in the user's private directory (NamedObjectDirectory),
// which every process of the user finds by the same rule:
// a mapping is a regular file of its size, an event is a FIFO. The directory is
// 0700, the files 0600, and they are opened with O_NOFOLLOW and checked to be the
// user's own. Every handle holds a shared flock on its file for as long as it is
// open: an object exists while some process holds a handle to it, as on Windows.
// A file that nobody holds (its owner died) is stale: it counts as absent, and the
// next create takes it over. The last handle to close removes the file. Creating,
// opening and removing are serialised by an flock on the directory's ".lock".
// Record locks on single bytes of the file mark exclusive use of the contents and
// ownership.
namespace Kestrel::Platform {

struct NamedObject {
    int fd = -1;
    std::string path;
};

inline bool IsOpen(const NamedObject& object)
{
    return object.fd >= 0;
}

// The places of the directory, in the order they are tried:
// $XDG_RUNTIME_DIR/brindlestudio-ipc (when XDG_RUNTIME_DIR is an absolute path),
// /tmp/brindlestudio-ipc-UID and HOME/.brindlestudio-ipc (when the home directory is
// known).
std::vector<std::string> NamedObjectDirectoryPlaces();
// The first place that is a directory of the user's own that only the user can use,
// made 0700 where it is missing. One that another user made first, or that is a
// link, is passed over. The empty text when no place qualifies (then no object can
// be made).
std::string NamedObjectDirectory();

// Opens the mapping or makes it (zero-filled, size bytes) when it does not exist;
// existed, when given, tells which of the two happened. Only one of several
// processes that create the same name at once makes it. A closed object on failure
// (also for a name with "/" or longer than a file name).
NamedObject CreateNamedMapping(const std::string& name, std::size_t size, bool* existed = nullptr);
// Opens an existing mapping; a closed object when there is none.
NamedObject OpenNamedMapping(const std::string& name);

struct MappedView {
    void* data = nullptr;
    std::size_t size = 0;  // the mapping's size: every read and write stays below it
};
// Maps the whole mapping read-write; data is null on failure.
MappedView MapView(const NamedObject& mapping);
void UnmapView(MappedView& view);

// Opens the event or makes it (not signalled) when it does not exist.
NamedObject CreateNamedEvent(const std::string& name);
// Sets the event; setting a set event changes nothing.
bool SetEvent(const NamedObject& event);
enum class WaitResult { Signalled, TimedOut, Failed };
// Waits until the event is set, then resets it (auto-reset). A negative timeout
// waits without limit.
WaitResult WaitForEvent(const NamedObject& event, int timeoutMs);

// Exclusive use of an object's contents: waits while another handle, in this or
// another process, holds it. Held until UnlockNamedObject, until the handle is
// closed, or until the holding process ends.
bool LockNamedObject(const NamedObject& object);
void UnlockNamedObject(const NamedObject& object);

// Ownership: at most one handle owns an object at a time, from TakeOwnership until
// the handle is closed or its process ends, killed or not. Unlike the object's
// existence it does not outlive its owner in the handles that others still hold.
// False, without waiting, when another handle owns it.
bool TakeOwnership(const NamedObject& object);
// True when a handle other than this one owns the object.
bool IsOwnedByAnother(const NamedObject& object);

// Closes the handle; the last handle of an object removes its file.
void CloseNamedObject(NamedObject& object);

}  // namespace Kestrel::Platform
