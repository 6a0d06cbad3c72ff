/*
 * Tests the path helpers in CommonUtils against a real temporary directory: existence checks,
 * removal, making one or many directory levels, lexical normalisation by CheckPath, the checks of
 * CheckFilePath and splitting off a file name. Each test makes its own TempDir, builds paths with
 * File, and inspects the result with stat. The file-system tests check both the return value and
 * what is left on disk, including levels made before a failure. Tests of relative paths switch the
 * working directory through InDirectory and switch it back afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "common/CommonUtils.h"
#include "support/TempDir.h"

namespace {

using namespace Dap::CommonUtils;
using Dap::Test::TempDir;

// Writes one byte so the file exists and is not empty; the temporary stream is flushed and closed
// at the end of the statement.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// A zero-initialised stat record; a failed stat counts as "not a directory" rather than an error.
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Runs body with the working directory set to dir, for relative paths.
template <typename Body>
void InDirectory(const std::string& dir, Body body)
{
    // Buffer for the old working directory; getcwd returns null if the path does not fit, and the
    // ASSERT then stops the helper before it changes directory.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    // Restores the old directory so later tests that resolve relative paths are not affected; a
    // failed ASSERT here returns only from this helper, not from the test.
    ASSERT_EQ(chdir(previous), 0);
}

TEST(CommonUtilsPathTest, ExistenceAndRemoval)
{
    TempDir dir;
    const std::string file = dir.File("f.log");
    Touch(file);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.File("missing")));
    // An empty path never counts as existing.
    EXPECT_FALSE(PathExists(""));

    // RemoveFile treats a path that is already absent as removed: the second call on the same file
    // and the call on a name never made both return true.
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(RemoveFile(file));  // already gone
    EXPECT_TRUE(RemoveFile(dir.File("never-there")));
}

TEST(CommonUtilsPathTest, CreateDirMakesOnePrivateLevel)
{
    TempDir dir;
    const std::string level = dir.File("one");
    EXPECT_TRUE(CreateDir(level));
    EXPECT_TRUE(IsDirectory(level));
    struct stat info {};
    ASSERT_EQ(stat(level.c_str(), &info), 0);
    // Masks off the file-type bits so only the permission bits are compared: the new level is open
    // to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_TRUE(CreateDir(level));  // exists already
    // CreateDir makes a single level, so it fails when the parent "a" does not exist.
    EXPECT_FALSE(CreateDir(dir.File("a/b")));
    EXPECT_FALSE(CreateDir(""));
}

TEST(CommonUtilsPathTest, CreateDirectoriesFromAnAbsolutePath)
{
    TempDir dir;
    // Doubled slashes and a trailing slash are tolerated: the empty elements between them are
    // skipped rather than made.
    const std::string deep = dir.Path() + "//x///y/z/";
    EXPECT_TRUE(CreateDirectories(deep));
    EXPECT_TRUE(IsDirectory(dir.File("x")));
    EXPECT_TRUE(IsDirectory(dir.File("x/y/z")));
    EXPECT_TRUE(CreateDirectories(dir.File("x/y")));
    EXPECT_TRUE(CreateDirectories("/"));
    EXPECT_FALSE(CreateDirectories(""));
    EXPECT_TRUE(CreateDirectories("///"));  // the root, which exists
}

TEST(CommonUtilsPathTest, CreateDirectoriesKeepsLevelsMadeBeforeAFailure)
{
    TempDir dir;
    // A single element of 300 bytes is longer than Linux file systems allow for one name (255
    // bytes), so making it fails partway.
    const std::string tooLongName(300, 'n');
    EXPECT_FALSE(CreateDirectories(dir.File("made/" + tooLongName + "/sub")));
    // Levels made before the failing element stay on disk; nothing is rolled back.
    EXPECT_TRUE(IsDirectory(dir.File("made")));

    Touch(dir.File("file"));
    // A regular file where a directory level is needed stops the walk, and nothing is made beneath
    // it.
    EXPECT_FALSE(CreateDirectories(dir.File("file/sub")));
    EXPECT_FALSE(FileExists(dir.File("file/sub")));
}

TEST(CommonUtilsPathTest, CreateDirectoriesFromARelativePath)
{
    TempDir dir;
    ASSERT_TRUE(CreateDir(dir.File("base")));
    // The relative paths below are resolved against the temporary directory, which becomes the
    // working directory only inside the lambda.
    InDirectory(dir.Path(), [] {
        EXPECT_TRUE(CreateDirectories("base/a/b"));
        EXPECT_TRUE(CreateDirectories("./base/c"));
        EXPECT_FALSE(CreateDirectories("missing/a"));  // the first element must exist
    });
    EXPECT_TRUE(IsDirectory(dir.File("base/a/b")));
    EXPECT_TRUE(IsDirectory(dir.File("base/c")));
    EXPECT_FALSE(FileExists(dir.File("missing")));
}

// One CheckPath case; result is compared with the normalised path when accepted and with the error
// text when not.
struct CheckPathCase {
    std::string path;
    bool accepted;
    std::string result;  // the normalised path, or the error text
};

TEST(CommonUtilsPathTest, CheckPathNormalisesWithoutTouchingTheFileSystem)
{
    // Shows the rules: "." and ".." are resolved lexically even for directories that do not exist,
    // ".." at the root stays at "/", a leading ".." of a relative path is kept, and a trailing
    // slash survives. The length limit sits between the 260-byte path that is accepted and the
    // 261-byte path that is rejected. The last string is built with an explicit length so its
    // embedded NUL byte is kept and rejected.
    const CheckPathCase cases[] = {
        {"/x/a/../b", true, "/x/b"},
        {"/no/such/dir/./logs", true, "/no/such/dir/logs"},
        {"a//b", true, "a/b"},
        {"../a", true, "../a"},
        {"/..", true, "/"},
        {"logs/", true, "logs/"},
        {"/" + std::string(259, 'a'), true, "/" + std::string(259, 'a')},
        {"/" + std::string(260, 'a'), false, "path is too long!"},
        {std::string("/tmp/a\0b", 8), false, "path is illegal!"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        // Preset so the test can see that a successful check leaves the error text untouched and a
        // failed one overwrites it.
        std::string error = "previous error";
        ASSERT_EQ(CheckPath(path, error), c.accepted) << c.path;
        EXPECT_EQ(c.accepted ? path : error, c.result) << c.path;
        EXPECT_EQ(error, c.accepted ? "previous error" : c.result);
    }
}

TEST(CommonUtilsPathTest, CheckFilePath)
{
    TempDir dir;
    const std::string file = dir.File("main.cpp");
    Touch(file);
    // Each of the middle three paths holds a character the check rejects. The text for a missing
    // file is the message with the path joined directly onto its end, with no separator.
    const std::pair<std::string, std::string> failures[] = {
        {"", "path is empty."},
        {"C:\\dir\\a:b", "path has illegal characters."},
        {dir.File("a*b.c"), "path has illegal characters."},
        {dir.File("q?.c"), "path has illegal characters."},
        {dir.File("x.c"), "path does not exist." + dir.File("x.c")},
    };
    for (const auto& [path, expected] : failures) {
        std::string error;
        EXPECT_FALSE(CheckFilePath(path, error)) << path;
        EXPECT_EQ(error, expected) << path;
    }
    std::string error;
    EXPECT_TRUE(CheckFilePath(file, error));
    // On success the error text stays as it was passed in, here empty.
    EXPECT_EQ(error, "");
}

TEST(CommonUtilsPathTest, GetFileNameSplitsAtBothSeparators)
{
    // Both "/" and "\\" count as separators; a path ending in one gives an empty name, and a path
    // with neither is returned whole.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b\\c.txt", "c.txt"},
        {"dir\\", ""},
        {"dir/", ""},
        {"c.txt", "c.txt"},
        {"/usr/bin/app", "app"},
        {"C:\\a\\b.exe", "b.exe"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(GetFileName(path), name) << path;
    }
}

}  // namespace
