#include "NamedObjects.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform.h"

namespace Kestrel::Platform {

namespace {

constexpr std::size_t kMaxNameLength = 255;
constexpr int kAbsent = -1;
constexpr int kRefused = -2;

enum class Kind { Mapping, Event };

bool IsValidName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameLength && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string PathOf(const std::string& name)
{
    if (!IsValidName(name)) {
        return std::string();
    }
    const std::string dir = NamedObjectDirectory();
    return dir.empty() ? std::string() : dir + "/" + name;
}

template <typename Call>
int Retrying(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Holds the directory's ".lock" exclusively for the life of the object.
struct DirectoryLock {
    int fd = -1;

    explicit DirectoryLock(const std::string& objectPath)
    {
        const std::string lockPath = objectPath.substr(0, objectPath.rfind('/')) + "/.lock";
        fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && Retrying([&] { return flock(fd, LOCK_EX); }) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~DirectoryLock()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
};

bool IsOwnObject(int fd, Kind kind)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        return false;
    }
    return kind == Kind::Mapping ? S_ISREG(info.st_mode) : S_ISFIFO(info.st_mode);
}

// Under the directory lock: a descriptor of the live object with its holder lock,
// kAbsent when there is none (a stale file is removed), kRefused when the file is
// not an object of this kind that belongs to the user.
int OpenLive(const std::string& path, Kind kind)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? kAbsent : kRefused;
    }
    if (!IsOwnObject(fd, kind)) {
        close(fd);
        return kRefused;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody holds it: whoever made it has died without closing it.
        unlink(path.c_str());
        close(fd);
        return kAbsent;
    }
    // Only holders' shared locks can be in the way (exclusive ones are taken under
    // the directory lock, which this process holds).
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return kRefused;
    }
    return fd;
}

int MakeNew(const std::string& path, Kind kind, std::size_t size)
{
    int fd = -1;
    if (kind == Kind::Mapping) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            unlink(path.c_str());
            close(fd);
            return -1;
        }
    } else {
        if (mkfifo(path.c_str(), 0600) != 0) {
            return -1;
        }
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        return -1;
    }
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

// Runs step (path -> descriptor) under the directory lock; a closed object when the
// name is refused or the step fails.
template <typename Step>
NamedObject UnderDirectoryLock(const std::string& name, Step step)
{
    const std::string path = PathOf(name);
    if (path.empty()) {
        return {};
    }
    DirectoryLock lock(path);
    if (lock.fd < 0) {
        return {};
    }
    const int fd = step(path);
    return fd < 0 ? NamedObject{} : NamedObject{fd, path};
}

NamedObject Create(const std::string& name, Kind kind, std::size_t size, bool* existed)
{
    return UnderDirectoryLock(name, [&](const std::string& path) {
        const int fd = OpenLive(path, kind);
        if (existed != nullptr) {
            *existed = fd >= 0;
        }
        return fd == kAbsent ? MakeNew(path, kind, size) : fd;
    });
}

// Makes the directory 0700 where it is missing. True when it is a directory, not a
// link, that the user owns and only the user can use: whoever made a directory at
// that name first owns it, and a user's objects are never made in another's.
bool IsPrivateDirectory(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// The byte whose record lock stands for each kind of hold on an object. Record
// locks keep nobody from the bytes themselves: they are only marks.
enum class Hold : off_t { Contents = 0, Ownership = 1 };

struct flock RangeOf(Hold hold, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(hold);
    range.l_len = 1;
    return range;
}

// command is F_OFD_SETLKW (waits) or F_OFD_SETLK (fails at once when taken).
bool SetRecordLock(const NamedObject& object, Hold hold, short type, int command)
{
    if (!IsOpen(object)) {
        return false;
    }
    // An open-file-description lock belongs to this handle, not to the process, so
    // that two handles of one process exclude each other too; the kernel drops it
    // when the process ends, however it ends.
    struct flock range = RangeOf(hold, type);
    return Retrying([&] { return fcntl(object.fd, command, &range); }) == 0;
}

}  // namespace

std::vector<std::string> NamedObjectDirectoryPlaces()
{
    std::vector<std::string> places;
    const std::string runtimeDir = GetEnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtimeDir.empty() && runtimeDir[0] == '/') {
        places.push_back(runtimeDir + "/brindlestudio-ipc");
    }
    places.push_back("/tmp/brindlestudio-ipc-" + std::to_string(geteuid()));
    if (const auto home = HomeDirectory(); home && (*home)[0] == '/') {
        places.push_back(*home + "/.brindlestudio-ipc");
    }
    return places;
}

std::string NamedObjectDirectory()
{
    for (const std::string& dir : NamedObjectDirectoryPlaces()) {
        if (IsPrivateDirectory(dir)) {
            return dir;
        }
    }
    return std::string();
}

NamedObject CreateNamedMapping(const std::string& name, std::size_t size, bool* existed)
{
    if (existed != nullptr) {
        *existed = false;
    }
    return size == 0 ? NamedObject{} : Create(name, Kind::Mapping, size, existed);
}

NamedObject OpenNamedMapping(const std::string& name)
{
    return UnderDirectoryLock(name, [](const std::string& path) { return OpenLive(path, Kind::Mapping); });
}

MappedView MapView(const NamedObject& mapping)
{
    struct stat info {};
    if (!IsOpen(mapping) || fstat(mapping.fd, &info) != 0 || info.st_size <= 0) {
        return {};
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping.fd, 0);
    if (data == MAP_FAILED) {
        return {};
    }
    return {data, size};
}

void UnmapView(MappedView& view)
{
    if (view.data != nullptr) {
        munmap(view.data, view.size);
    }
    view = {};
}

NamedObject CreateNamedEvent(const std::string& name)
{
    return Create(name, Kind::Event, 0, nullptr);
}

bool SetEvent(const NamedObject& event)
{
    if (!IsOpen(event)) {
        return false;
    }
    const char mark = 1;
    const int written = Retrying([&] { return static_cast<int>(write(event.fd, &mark, 1)); });
    // A full pipe means the event is set already.
    return written == 1 || errno == EAGAIN;
}

WaitResult WaitForEvent(const NamedObject& event, int timeoutMs)
{
    if (!IsOpen(event)) {
        return WaitResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        struct pollfd entry {event.fd, POLLIN, 0};
        const int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (entry.revents & (POLLERR | POLLNVAL)) != 0) {
            return WaitResult::Failed;
        }
        if (ready == 0) {
            return WaitResult::TimedOut;
        }
        // Reset: take every mark, so that several sets wake one wait.
        char marks[64];
        bool taken = false;
        while (read(event.fd, marks, sizeof marks) > 0) {
            taken = true;
        }
        if (taken) {
            return WaitResult::Signalled;
        }
        // Another waiter took the marks first: wait on.
    }
}

bool LockNamedObject(const NamedObject& object)
{
    return SetRecordLock(object, Hold::Contents, F_WRLCK, F_OFD_SETLKW);
}

void UnlockNamedObject(const NamedObject& object)
{
    SetRecordLock(object, Hold::Contents, F_UNLCK, F_OFD_SETLK);
}

bool TakeOwnership(const NamedObject& object)
{
    return SetRecordLock(object, Hold::Ownership, F_WRLCK, F_OFD_SETLK);
}

bool IsOwnedByAnother(const NamedObject& object)
{
    if (!IsOpen(object)) {
        return false;
    }
    struct flock range = RangeOf(Hold::Ownership, F_WRLCK);
    return fcntl(object.fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

void CloseNamedObject(NamedObject& object)
{
    if (!IsOpen(object)) {
        return;
    }
    {
        DirectoryLock lock(object.path);
        // Only the last holder gets the exclusive lock.
        if (lock.fd >= 0 && flock(object.fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(object.path.c_str());
        }
    }
    close(object.fd);
    object = {};
}

}  // namespace Kestrel::Platform
