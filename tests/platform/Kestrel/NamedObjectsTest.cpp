/*
 * Tests for named mappings and events, which live as files in a per-user directory that must be
 * private to the user. The directory is chosen from XDG_RUNTIME_DIR, a per-uid folder under /tmp,
 * and the home folder, in that order, passing over any place others could use or that is a link.
 * Forked children show that objects left by a dead process count as absent, that ownership of a
 * mapping ends with its owner, and that an event set in one process wakes a waiter in another. The
 * fixture points XDG_RUNTIME_DIR at a fresh private directory under its own temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NamedObjects.h"
#include "Platform.h"
#include "TestSupport.h"

namespace {

using namespace Kestrel::Platform;
using KestrelTest::TempDir;

// Returns the permission bits of the path itself, without following links. A missing path reads as
// 0, because info starts zeroed and a failing lstat is not checked.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Every test gets its own private directory through XDG_RUNTIME_DIR.
class NamedObjectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Created 0700 so that the first place in the order qualifies.
        mkdir(runtime_.c_str(), 0700);
        env_.Set("XDG_RUNTIME_DIR", runtime_);
    }

    // Where an object of that name is expected when the first place is used.
    std::string ObjectPath(const std::string& name) const { return runtime_ + "/brindlestudio-ipc/" + name; }

    TempDir temp_;
    // Declared after temp_, so temp_ is constructed first.
    const std::string runtime_ = temp_ / "run";
    KestrelTest::ScopedEnvironment env_;
};

TEST_F(NamedObjectsTest, DirectoryIsPrivateToTheUser)
{
    EXPECT_EQ(NamedObjectDirectory(), runtime_ + "/brindlestudio-ipc");
    EXPECT_EQ(ModeOf(runtime_ + "/brindlestudio-ipc"), 0700u);
}

TEST_F(NamedObjectsTest, DirectoryFallsBackToTmpPerUser)
{
    // With no runtime directory, the fallback is /tmp plus the effective uid, created 0700.
    env_.Set("XDG_RUNTIME_DIR", std::nullopt);
    const std::string dir = "/tmp/brindlestudio-ipc-" + std::to_string(geteuid());
    EXPECT_EQ(NamedObjectDirectory(), dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST_F(NamedObjectsTest, DirectoryOthersCanUseOrALinkIsPassedOver)
{
    const std::string tmp = "/tmp/brindlestudio-ipc-" + std::to_string(geteuid());
    const std::string place = runtime_ + "/brindlestudio-ipc";
    mkdir(place.c_str(), 0700);
    // The explicit chmod opens the directory to others whatever the umask is. Such a directory is
    // passed over, and objects go to the /tmp place.
    chmod(place.c_str(), 0755);
    EXPECT_EQ(NamedObjectDirectory(), tmp);
    NamedObject mapping = CreateNamedMapping("m", 100);
    EXPECT_TRUE(IsOpen(mapping));
    EXPECT_TRUE(std::filesystem::exists(tmp + "/m"));
    EXPECT_FALSE(std::filesystem::exists(place + "/m"));
    CloseNamedObject(mapping);

    // A link to a private directory of the user is no directory of its own either.
    rmdir(place.c_str());
    mkdir((temp_ / "private").c_str(), 0700);
    ASSERT_EQ(symlink((temp_ / "private").c_str(), place.c_str()), 0);
    EXPECT_EQ(NamedObjectDirectory(), tmp);
}

TEST_F(NamedObjectsTest, PlacesAreTriedInOrder)
{
    env_.Set("HOME", temp_ / "home");
    const std::string tmp = "/tmp/brindlestudio-ipc-" + std::to_string(geteuid());
    EXPECT_EQ(NamedObjectDirectoryPlaces(),
              (std::vector<std::string>{runtime_ + "/brindlestudio-ipc", tmp, temp_ / "home/.brindlestudio-ipc"}));
    // A runtime directory that is no absolute path is no place.
    env_.Set("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(NamedObjectDirectoryPlaces(), (std::vector<std::string>{tmp, temp_ / "home/.brindlestudio-ipc"}));
}

TEST_F(NamedObjectsTest, MappingIsSharedBetweenHandlesAndPrivate)
{
    NamedObject first = CreateNamedMapping("LumivaleLauncherMapping.x", 16000);
    ASSERT_TRUE(IsOpen(first));
    // Both the object file and the .lock file beside it are 0600.
    EXPECT_EQ(ModeOf(ObjectPath("LumivaleLauncherMapping.x")), 0600u);
    EXPECT_EQ(ModeOf(ObjectPath(".lock")), 0600u);

    NamedObject second = OpenNamedMapping("LumivaleLauncherMapping.x");
    ASSERT_TRUE(IsOpen(second));
    MappedView writer = MapView(first);
    MappedView reader = MapView(second);
    ASSERT_NE(writer.data, nullptr);
    ASSERT_NE(reader.data, nullptr);
    EXPECT_EQ(reader.size, 16000u);
    // A new mapping reads as zeros.
    EXPECT_EQ(static_cast<unsigned char*>(reader.data)[10], 0);  // zero-filled
    std::memcpy(writer.data, "hello", 6);
    // A write through one handle's view is seen through the other's.
    EXPECT_STREQ(static_cast<const char*>(reader.data), "hello");
    UnmapView(writer);
    UnmapView(reader);

    CloseNamedObject(first);
    // The file outlives the first close while another handle is open, and is removed with the last
    // close; after that the name cannot be opened.
    EXPECT_TRUE(std::filesystem::exists(ObjectPath("LumivaleLauncherMapping.x")));
    CloseNamedObject(second);
    EXPECT_FALSE(std::filesystem::exists(ObjectPath("LumivaleLauncherMapping.x")));
    EXPECT_FALSE(IsOpen(OpenNamedMapping("LumivaleLauncherMapping.x")));
}

TEST_F(NamedObjectsTest, CreateOpensAnExistingMappingAndSaysSo)
{
    bool existed = true;
    NamedObject first = CreateNamedMapping("m", 100, &existed);
    EXPECT_FALSE(existed);
    MappedView view = MapView(first);
    std::memcpy(view.data, "kept", 5);
    UnmapView(view);
    // Creating an existing name opens it: existed becomes true, the requested 50 gives way to the
    // existing size 100, and the contents are kept.
    NamedObject second = CreateNamedMapping("m", 50, &existed);
    EXPECT_TRUE(existed);
    view = MapView(second);
    EXPECT_EQ(view.size, 100u);
    EXPECT_STREQ(static_cast<const char*>(view.data), "kept");
    UnmapView(view);
    CloseNamedObject(first);
    CloseNamedObject(second);
}

TEST_F(NamedObjectsTest, ObjectOfADeadProcessIsAbsent)
{
    const pid_t child = fork();
    if (child == 0) {
        // The child creates both objects and ends with _exit, which skips exit handlers, so
        // neither object is closed.
        NamedObject mapping = CreateNamedMapping("orphan", 100);
        MappedView view = MapView(mapping);
        std::memcpy(view.data, "old", 4);
        NamedObject event = CreateNamedEvent("orphan-event");
        SetEvent(event);
        _exit(IsOpen(mapping) && IsOpen(event) ? 0 : 1);  // dies holding both
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(ObjectPath("orphan")));

    // Opening the dead process's mapping fails and removes its file. A later create then reports
    // no existing object and reads zeros, not "old".
    EXPECT_FALSE(IsOpen(OpenNamedMapping("orphan")));
    EXPECT_FALSE(std::filesystem::exists(ObjectPath("orphan")));
    bool existed = true;
    NamedObject fresh = CreateNamedMapping("orphan", 100, &existed);
    EXPECT_FALSE(existed);
    MappedView view = MapView(fresh);
    EXPECT_EQ(static_cast<unsigned char*>(view.data)[0], 0);
    UnmapView(view);
    CloseNamedObject(fresh);

    // The dead process's event is made anew, not set.
    NamedObject event = CreateNamedEvent("orphan-event");
    EXPECT_EQ(WaitForEvent(event, 0), WaitResult::TimedOut);
    CloseNamedObject(event);
}

TEST_F(NamedObjectsTest, OwnershipEndsWithItsOwnerThoughOthersStillHoldTheObject)
{
    NamedObject held = CreateNamedMapping("owned", 100);
    NamedObject second = OpenNamedMapping("owned");
    ASSERT_TRUE(IsOpen(second));
    int owned[2];
    int release[2];
    // owned carries the child's answer to the parent; release keeps the child alive until the
    // parent closes its write end.
    ASSERT_EQ(pipe(owned), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child drops its copy of the write end, so the parent's close later gives the child's
        // read end-of-file.
        close(release[1]);
        NamedObject own = OpenNamedMapping("owned");
        const char taken = TakeOwnership(own) ? 'y' : 'n';
        char byte;
        _exit(write(owned[1], &taken, 1) == 1 && read(release[0], &byte, 1) >= 0 ? 0 : 1);  // dies owning it
    }
    char taken = 0;
    ASSERT_EQ(read(owned[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    // The parent's handle sees the child's ownership and cannot take it, yet it can still lock the
    // object.
    EXPECT_TRUE(IsOwnedByAnother(held));
    EXPECT_FALSE(TakeOwnership(held));
    // Ownership does not keep others from the contents.
    EXPECT_TRUE(LockNamedObject(held));
    UnlockNamedObject(held);

    close(release[1]);
    waitpid(child, nullptr, 0);
    // Once the child has been reaped, its ownership is gone and the parent's first handle can take
    // it.
    EXPECT_FALSE(IsOwnedByAnother(held));
    EXPECT_TRUE(TakeOwnership(held));
    // Another handle, also of this process, is not the owner.
    EXPECT_TRUE(IsOwnedByAnother(second));
    EXPECT_FALSE(TakeOwnership(second));
    EXPECT_FALSE(IsOwnedByAnother(held));

    CloseNamedObject(held);
    // Closing the owning handle frees ownership for the other handle of the same process.
    EXPECT_FALSE(IsOwnedByAnother(second));
    EXPECT_TRUE(TakeOwnership(second));
    CloseNamedObject(second);
    // release[1] was already closed before waitpid.
    for (const int end : {owned[0], owned[1], release[0]}) {
        close(end);
    }
}

TEST_F(NamedObjectsTest, NamesThatAreNotFileNamesAreRefused)
{
    // Empty names, the dot names, names with a slash and a 256-character name are refused for both
    // kinds of object.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string(256, 'n')}) {
        EXPECT_FALSE(IsOpen(CreateNamedMapping(name, 100))) << name;
        EXPECT_FALSE(IsOpen(CreateNamedEvent(name))) << name;
    }
    // The ../escape attempt created nothing next to the object directory.
    EXPECT_FALSE(std::filesystem::exists(runtime_ + "/escape"));
}

TEST_F(NamedObjectsTest, FilesThatAreNotPrivateObjectsAreRefused)
{
    // Asking for the directory first makes it exist before files are written into it.
    ASSERT_FALSE(NamedObjectDirectory().empty());
    KestrelTest::WriteFile(ObjectPath("readable"), std::string(100, 'x'));
    // A file readable by others is refused by both open and create.
    chmod(ObjectPath("readable").c_str(), 0644);
    EXPECT_FALSE(IsOpen(OpenNamedMapping("readable")));
    EXPECT_FALSE(IsOpen(CreateNamedMapping("readable", 100)));

    KestrelTest::Touch(temp_ / "target");
    chmod((temp_ / "target").c_str(), 0600);
    // A link is refused even when its target is a 0600 file of the user.
    ASSERT_EQ(symlink((temp_ / "target").c_str(), ObjectPath("link").c_str()), 0);
    EXPECT_FALSE(IsOpen(OpenNamedMapping("link")));
    EXPECT_FALSE(IsOpen(CreateNamedMapping("link", 100)));

    NamedObject event = CreateNamedEvent("an-event");
    EXPECT_FALSE(IsOpen(OpenNamedMapping("an-event")));  // a FIFO is no mapping
    CloseNamedObject(event);
}

TEST_F(NamedObjectsTest, EventIsAutoResetAndPrivate)
{
    NamedObject event = CreateNamedEvent("LumivaleLauncherEvent.1");
    ASSERT_TRUE(IsOpen(event));
    EXPECT_EQ(ModeOf(ObjectPath("LumivaleLauncherEvent.1")), 0600u);
    EXPECT_EQ(WaitForEvent(event, 0), WaitResult::TimedOut);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));  // setting a set event changes nothing
    EXPECT_EQ(WaitForEvent(event, 0), WaitResult::Signalled);
    EXPECT_EQ(WaitForEvent(event, 0), WaitResult::TimedOut);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForEvent(event, 150), WaitResult::TimedOut);
    // The wait lasts about its timeout; the check allows it to be 10 ms short.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    CloseNamedObject(event);
    // Closing the only handle removes the event's file.
    EXPECT_FALSE(std::filesystem::exists(ObjectPath("LumivaleLauncherEvent.1")));
}

TEST_F(NamedObjectsTest, EventSetInAnotherProcessWakesAWaiter)
{
    NamedObject event = CreateNamedEvent("shared");
    const pid_t child = fork();
    if (child == 0) {
        // The delay gives the parent time to start waiting, so the set crosses processes during
        // the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Creating an existing event opens the parent's event.
        NamedObject own = CreateNamedEvent("shared");
        const bool set = SetEvent(own);
        CloseNamedObject(own);
        _exit(set ? 0 : 1);
    }
    // 5000 bounds the wait; Signalled means the child's set reached this handle.
    EXPECT_EQ(WaitForEvent(event, 5000), WaitResult::Signalled);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    CloseNamedObject(event);
}

}  // namespace
