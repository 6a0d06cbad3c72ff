// Two users on one machine: the user who starts the IDE, and another who made a
// directory at one of the user's places for the single-instance objects first (a
// local user in /tmp, or a root start that kept the user's environment). The user's
// starts must still find one another, or say that they cannot.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Installation.h"

namespace {

using namespace KestrelTest;
using Strings = std::vector<std::string>;

enum class Place { Runtime, Tmp, Home };

struct IpcCase {
    const char* name;
    bool runtimeDirSet;             // XDG_RUNTIME_DIR names the user's runtime directory
    std::vector<Place> taken;       // places another user made first
    std::optional<Place> expected;  // where the objects live; none: every start runs alone
};

class IpcDirectoryTest : public Installation, public testing::WithParamInterface<IpcCase> {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "starting launchers as two other users needs root; this test runs as uid " << geteuid();
        }
        Install();
        user_ = UnusedUid(100000);
        other_ = UnusedUid(user_);
        RunLaunchersAs(user_);
    }

    void TearDown() override
    {
        Installation::TearDown();
        if (user_ != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(PathOf(Place::Tmp), ignored);
        }
    }

    std::string PathOf(Place place) const
    {
        switch (place) {
        case Place::Runtime:
            return run_ + "/brindlestudio-ipc";
        case Place::Tmp:
            return "/tmp/brindlestudio-ipc-" + std::to_string(user_);
        case Place::Home:
            return temp_ / "home/.brindlestudio-ipc";
        }
        return "";
    }

    // The other user makes the directory as the launcher would have: in /tmp a local
    // user, in the user's own directories a root start with the user's environment.
    void TakeFirst(Place place)
    {
        const std::string dir = PathOf(place);
        if (place != Place::Tmp) {
            ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            _exit(setgroups(0, nullptr) == 0 && setgid(other_) == 0 && setuid(other_) == 0 &&
                          mkdir(dir.c_str(), 0700) == 0
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0) << dir;
    }

    std::map<std::string, std::string> EnvironmentOf(const IpcCase& row) const
    {
        auto env = Environment();
        if (!row.runtimeDirSet) {
            env.erase("XDG_RUNTIME_DIR");
        }
        return env;
    }

    // The names in the directory and whether the user owns every one.
    Strings EntriesOwnedByTheUser(const std::string& dir) const
    {
        Strings names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            struct stat info {};
            lstat(entry.path().c_str(), &info);
            names.push_back(entry.path().filename().string() + (info.st_uid == user_ ? "" : " (not the user's)"));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The entries once the second start's reply objects are gone: the instance lets
    // go of them just after it has woken that start, and whoever closes them last
    // removes them, so they may outlive the start by a moment.
    Strings EntriesAfterTheReply(const std::string& dir, size_t instanceObjects) const
    {
        Strings names;
        WaitUntil(
            [&] {
                names = EntriesOwnedByTheUser(dir);
                return names.size() <= instanceObjects;
            },
            20000);
        return names;
    }

    std::string NoHandOverBox(const IpcCase& row) const
    {
        std::string places;
        for (const Place place : {Place::Runtime, Place::Tmp, Place::Home}) {
            if (place != Place::Runtime || row.runtimeDirSet) {
                places += (places.empty() ? "" : ", ") + PathOf(place);
            }
        }
        return ErrorBox("Cannot hand command lines over between starts of the IDE: none of " + places +
                        " is a directory that only this user owns and can use. This start runs an IDE of its own.");
    }

    uid_t user_ = 0;
    uid_t other_ = 0;
};

TEST_P(IpcDirectoryTest, StartsOfTheUserFindOneAnotherOrSaySoAndRunAlone)
{
    const IpcCase& row = GetParam();
    for (const Place place : row.taken) {
        TakeFirst(place);
    }
    const auto env = EnvironmentOf(row);
    const Child first = StartLauncher({"--wait-for-stop"}, env);
    ASSERT_TRUE(WaitForFile(record_, kLauncherTimeoutMs)) << ReadFile(first.errPath);
    std::filesystem::remove(record_);

    const ChildEnd second = RunLauncher({"second"}, env);
    ASSERT_TRUE(second.exited) << second.err;
    if (row.expected) {
        // The second start handed its command line over and ran no IDE.
        EXPECT_EQ(second.exitCode, 42) << second.err;
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(ReadFile(first.errPath).find("Error launching"), std::string::npos) << ReadFile(first.errPath);
        EXPECT_FALSE(std::filesystem::exists(record_));
        ASSERT_EQ(ForwardedCalls().size(), 1u);
        EXPECT_NE(std::find(ForwardedCalls()[0].begin(), ForwardedCalls()[0].end(), "arg=second"),
                  ForwardedCalls()[0].end());
        const Strings objects = EntriesAfterTheReply(PathOf(*row.expected), 3);  // .lock, the mapping and the event
        EXPECT_EQ(objects.size(), 3u) << testing::PrintToString(objects);
        for (const std::string& object : objects) {
            EXPECT_EQ(object.find("(not the user's)"), std::string::npos) << object;
        }
    } else {
        // Each start says why and runs an IDE of its own.
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_TRUE(second.err.starts_with(NoHandOverBox(row))) << second.err;
        EXPECT_EQ(RecordedArgs(), Strings{"second"});
        EXPECT_TRUE(ReadFile(first.errPath).starts_with(NoHandOverBox(row))) << ReadFile(first.errPath);
    }
    // Nothing was made in another user's directory.
    for (const Place place : row.taken) {
        EXPECT_EQ(EntriesOwnedByTheUser(PathOf(place)), Strings{}) << PathOf(place);
    }
    StopRunningInstance(first);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IpcDirectoryTest,
    testing::Values(IpcCase{"NothingTakenWithoutRuntimeDir", false, {}, Place::Tmp},
                    IpcCase{"TmpTakenWithoutRuntimeDir", false, {Place::Tmp}, Place::Home},
                    IpcCase{"RuntimeDirTaken", true, {Place::Runtime}, Place::Tmp},
                    IpcCase{"RuntimeDirAndTmpTaken", true, {Place::Runtime, Place::Tmp}, Place::Home},
                    IpcCase{"EveryPlaceTaken", true, {Place::Runtime, Place::Tmp, Place::Home}, std::nullopt}),
    [](const testing::TestParamInfo<IpcCase>& info) { return std::string(info.param.name); });

}  // namespace
