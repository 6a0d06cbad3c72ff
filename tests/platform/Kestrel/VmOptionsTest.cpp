/*
 * Tests AddVmOptions, which picks its options files, reads them line by line and leaves the result
 * in the shared vmOptions list. The file named by BRINDLESTUDIO_VM_OPTIONS is used alone.
 * Otherwise the file beside the executable is merged with a user file, taken from the home
 * directory or else the settings directory. The file's path and a fixed set of options always
 * follow. The fixture points HOME, APPDATA, the module path and the variables at a temporary tree,
 * so each test writes some files, calls Assemble and compares the whole list, usually built with
 * Join and ResourceOptions. The last tests cover line parsing, 4095-character pieces and the GC,
 * class path and replace helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Launcher.h"
#include "TestSupport.h"

namespace {

using namespace Kestrel;
using KestrelTest::TempDir;
using KestrelTest::WriteFile;
using Strings = std::vector<std::string>;

// Jars in class-path order; ResourceOptions puts each below ideHome/lib, and only the first one
// has no ':' before it.
const Strings kJars{"app",         "util",          "platform-api", "platform-impl", "extensions",
                    "jna",         "jna-platform",  "pty4j",        "kotlin-stdlib", "kotlinx-coroutines-core",
                    "annotations", "trove",         "guava",        "gson",          "log4j",
                    "jdom",        "asm-all",       "automaton",    "protobuf",      "netty",
                    "oro",         "picocli",       "lz4",          "snappy",        "xerces",
                    "icu4j",       "jsoup",         "commons-codec", "commons-io",   "commons-lang3"};

// Each package turns into one --add-opens option for ALL-UNNAMED, in this order. The 9 fixed -D
// options, these 37 and -Dide.native.launcher make up the 47 predefined options.
const Strings kOpened{"java.base/java.io",
                      "java.base/java.lang",
                      "java.base/java.lang.ref",
                      "java.base/java.lang.reflect",
                      "java.base/java.net",
                      "java.base/java.nio",
                      "java.base/java.nio.charset",
                      "java.base/java.text",
                      "java.base/java.time",
                      "java.base/java.util",
                      "java.base/java.util.concurrent",
                      "java.base/java.util.concurrent.atomic",
                      "java.base/jdk.internal.vm",
                      "java.base/sun.nio.ch",
                      "java.base/sun.nio.fs",
                      "java.base/sun.security.ssl",
                      "java.base/sun.security.util",
                      "java.desktop/java.awt",
                      "java.desktop/java.awt.dnd.peer",
                      "java.desktop/java.awt.event",
                      "java.desktop/java.awt.image",
                      "java.desktop/java.awt.peer",
                      "java.desktop/java.awt.font",
                      "java.desktop/javax.swing",
                      "java.desktop/javax.swing.plaf.basic",
                      "java.desktop/javax.swing.text.html",
                      "java.desktop/sun.awt.datatransfer",
                      "java.desktop/sun.awt.image",
                      "java.desktop/sun.awt.X11",
                      "java.desktop/sun.awt",
                      "java.desktop/sun.font",
                      "java.desktop/sun.java2d",
                      "java.desktop/sun.swing",
                      "jdk.attach/sun.tools.attach",
                      "jdk.compiler/com.sun.tools.javac.api",
                      "jdk.internal.jvmstat/sun.jvmstat.monitor",
                      "jdk.jdi/com.sun.tools.jdi"};

// What follows the file options and "-Dqv.vmOptionsFile=": class path, the 47
// predefined options and resources 115 and 116 (HOME is /home/tester).
Strings ResourceOptions(const std::string& ideHome)
{
    // With ideHome "/t/ide", the first two jars give
    // "-Djava.class.path=/t/ide/lib/app.jar:/t/ide/lib/util.jar".
    std::string classPath = "-Djava.class.path=";
    for (const std::string& jar : kJars) {
        classPath += (jar == kJars.front() ? "" : ":") + ideHome + "/lib/" + jar + ".jar";
    }
    Strings options{classPath,
                    "-Djava.system.class.loader=com.lumivale.util.lang.PathClassLoader",
                    "-Dvetch.vendor.name=Corvane",
                    "-Dvetch.paths.selector=BrindleStudio2024.1",
                    "-Djna.boot.library.path=" + ideHome + "/lib/jna/amd64",
                    "-Dpty4j.preferred.native.folder=" + ideHome + "/lib/pty4j",
                    "-Djna.nosys=true",
                    "-Djna.noclasspath=true",
                    "-Dvetch.platform.prefix=BrindleStudio",
                    "-Dsplash=true"};
    // These follow the class path and the 9 fixed properties, so they sit at positions 11 to 47 of
    // this list.
    for (const std::string& package : kOpened) {
        options.push_back("--add-opens=" + package + "=ALL-UNNAMED");
    }
    options.push_back("-Dide.native.launcher=true");
    // The last two options expand HOME, which SetUp sets to /home/tester, but keep %p as it is.
    options.push_back("-XX:ErrorFile=/home/tester/java_error_in_brindlestudio64_%p.log");
    options.push_back("-XX:HeapDumpPath=/home/tester/java_error_in_brindlestudio64.hprof");
    return options;
}

// head is taken by value, so callers can pass brace lists; the result is head followed by tail.
Strings Join(Strings head, const Strings& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An installation at <temp>/ide with the executable in bin; the user's settings
// directory below <temp>/appdata.
class AddVmOptionsTest : public testing::Test {
protected:
    // Both variables are cleared so that values from the runner's environment cannot pick a file.
    // vmOptions is cleared so that each test starts from an empty list.
    void SetUp() override
    {
        env_.Set("HOME", "/home/tester");
        env_.Set("APPDATA", temp_ / "appdata");
        env_.Set("BRINDLESTUDIO_VM_OPTIONS", std::nullopt);
        env_.Set("BRINDLESTUDIO_PROPERTIES", std::nullopt);
        KestrelTest::MakeDirectories(ideHome_ + "/bin");
        vmOptions.clear();
    }

    // Standard error is captured for the call, so boxes_ holds any message box text that
    // AddVmOptions shows.
    Strings Assemble()
    {
        KestrelTest::StderrCapture capture;
        AddVmOptions(ideHome_);
        boxes_ = capture.Take();
        return vmOptions;
    }

    TempDir temp_;
    // This depends on temp_ being declared first, because members are initialized in declaration
    // order.
    const std::string ideHome_ = temp_ / "ide";
    const std::string exeFile_ = ideHome_ + "/bin/brindlestudio64.vmoptions";
    const std::string homeFile_ = temp_ / "ide.vmoptions";
    // The directory below appdata uses the same vendor and selector values that ResourceOptions
    // passes as -D options.
    const std::string settingsFile_ = temp_ / "appdata/Corvane/BrindleStudio2024.1/brindlestudio64.vmoptions";
    KestrelTest::ScopedEnvironment env_;
    // The launcher takes its executable to be ideHome/bin/brindlestudio64, so exeFile_ is the
    // options file beside it.
    KestrelTest::ScopedModulePath modulePath_{ideHome_ + "/bin/brindlestudio64"};
    std::string boxes_;
};

// All four files exist, yet only the variable's file is read, and no box is shown.
TEST_F(AddVmOptionsTest, VariableFileIsTheOnlyFileRead)
{
    WriteFile(temp_ / "custom.vmoptions", "-Xmx1g\n-XX:+UseG1GC\n");
    WriteFile(exeFile_, "-Dexe=1\n");
    WriteFile(homeFile_, "-XX:+UseParallelGC\n");
    WriteFile(settingsFile_, "-Dsettings=1\n");
    env_.Set("BRINDLESTUDIO_VM_OPTIONS", temp_ / "custom.vmoptions");
    EXPECT_EQ(Assemble(), Join({"-Xmx1g", "-XX:+UseG1GC", "-Dqv.vmOptionsFile=" + (temp_ / "custom.vmoptions")},
                               ResourceOptions(ideHome_)));
    EXPECT_EQ(boxes_, "");
}

// The variable names a file that does not exist, so the executable file is used as if no variable
// were set.
TEST_F(AddVmOptionsTest, VariableNamingAMissingFileIsIgnored)
{
    WriteFile(exeFile_, "-Dexe=1\n");
    env_.Set("BRINDLESTUDIO_VM_OPTIONS", temp_ / "missing.vmoptions");
    EXPECT_EQ(Assemble(), Join({"-Dexe=1", "-Dqv.vmOptionsFile=" + exeFile_}, ResourceOptions(ideHome_)));
}

// The home file has a GC selector, so both selectors from the executable file (G1 and Z) are
// dropped. -XX:+UseStringDeduplication stays, and the executable file's options come before the
// home file's.
TEST_F(AddVmOptionsTest, UserGcSelectorDisplacesTheExecutableFilesSelectors)
{
    WriteFile(exeFile_, "-Xmx2g\n-XX:+UseG1GC\n-XX:+UseStringDeduplication\n-XX:+UseZGC\n");
    WriteFile(homeFile_, "-XX:+UseParallelGC\n-Dx=1\n");
    EXPECT_EQ(Assemble(), Join({"-Xmx2g", "-XX:+UseStringDeduplication", "-XX:+UseParallelGC", "-Dx=1",
                                "-Dqv.vmOptionsFile=" + homeFile_},
                               ResourceOptions(ideHome_)));
}

// The home file has no GC selector, so -XX:+UseG1GC from the executable file is kept.
TEST_F(AddVmOptionsTest, ExecutableFilesSelectorStaysWithoutOneInTheUserFile)
{
    WriteFile(exeFile_, "-Xmx2g\n-XX:+UseG1GC\n");
    WriteFile(homeFile_, "-Dy=2\n");
    EXPECT_EQ(Assemble(),
              Join({"-Xmx2g", "-XX:+UseG1GC", "-Dy=2", "-Dqv.vmOptionsFile=" + homeFile_}, ResourceOptions(ideHome_)));
}

// Both '#' lines, the blank and space-only lines and both "-server" lines are dropped. Trailing
// blanks and the CR are stripped but leading spaces are not, so "  -Xmx2g" survives, and "-client"
// is kept.
TEST_F(AddVmOptionsTest, CommentEmptyAndServerLinesAreSkipped)
{
    WriteFile(exeFile_, "# comment\n\n-server\n-server \t\n  -Xmx2g\n-Dtrail=1 \t \n-client\n \n#-Dno=1\n-Dcrlf=1\r\n");
    EXPECT_EQ(Assemble(), Join({"  -Xmx2g", "-Dtrail=1", "-client", "-Dcrlf=1", "-Dqv.vmOptionsFile=" + exeFile_},
                               ResourceOptions(ideHome_)));
}

// The line has 5002 characters: the first option holds 4095 of them and the second the remaining
// 907, and the file path comes directly after.
TEST_F(AddVmOptionsTest, LongLineIsSplitIntoSeveralOptions)
{
    const std::string line = "-D" + std::string(5000, 'x');
    WriteFile(exeFile_, line + "\n");
    const Strings options = Assemble();
    ASSERT_GE(options.size(), 3u);
    EXPECT_EQ(options[0], line.substr(0, 4095));
    EXPECT_EQ(options[1], line.substr(4095));
    EXPECT_EQ(options[2], "-Dqv.vmOptionsFile=" + exeFile_);
}

// With no executable file, the home file alone is used and the settings file is never read.
TEST_F(AddVmOptionsTest, HomeUserFileWinsOverTheSettingsDirectory)
{
    WriteFile(homeFile_, "-Dhome=1\n");
    WriteFile(settingsFile_, "-Dsettings=1\n");
    EXPECT_EQ(Assemble(), Join({"-Dhome=1", "-Dqv.vmOptionsFile=" + homeFile_}, ResourceOptions(ideHome_)));
}

// The settings file is used only when there is no home file; its options follow the executable
// file's.
TEST_F(AddVmOptionsTest, SettingsDirectoryFileIsUsedWithoutAHomeFile)
{
    WriteFile(exeFile_, "-Dexe=1\n");
    WriteFile(settingsFile_, "-Dsettings=1\n");
    EXPECT_EQ(Assemble(),
              Join({"-Dexe=1", "-Dsettings=1", "-Dqv.vmOptionsFile=" + settingsFile_}, ResourceOptions(ideHome_)));
}

// No file was found, so only the predefined options remain, with no file path; the box goes to
// stderr and the start goes on.
TEST_F(AddVmOptionsTest, WithoutAnyFileABoxIsShownAndTheStartGoesOn)
{
    EXPECT_EQ(Assemble(), ResourceOptions(ideHome_));
    EXPECT_EQ(boxes_, "Error launching BrindleStudio: Cannot find VM options file\n");
}

// The properties file option is added after the resource options, as the very last entry.
TEST_F(AddVmOptionsTest, PropertiesVariableComesLast)
{
    WriteFile(exeFile_, "-Dexe=1\n");
    env_.Set("BRINDLESTUDIO_PROPERTIES", "/etc/ide/idea.properties");
    EXPECT_EQ(Assemble(), Join(Join({"-Dexe=1", "-Dqv.vmOptionsFile=" + exeFile_}, ResourceOptions(ideHome_)),
                               {"-Dvetch.properties.file=/etc/ide/idea.properties"}));
}

// With HOME unset, the %HOME% placeholder stays literal in the last two options.
TEST_F(AddVmOptionsTest, ErrorFileOptionsKeepUnsetVariablesAndThePidPattern)
{
    WriteFile(exeFile_, "-Dexe=1\n");
    env_.Set("HOME", std::nullopt);
    const Strings options = Assemble();
    ASSERT_GE(options.size(), 2u);
    EXPECT_EQ(options[options.size() - 2], "-XX:ErrorFile=%HOME%/java_error_in_brindlestudio64_%p.log");
    EXPECT_EQ(options.back(), "-XX:HeapDumpPath=%HOME%/java_error_in_brindlestudio64.hprof");
}

// Each options place in turn names a directory: it counts as a missing file.
enum class Place { Variable, Executable, Home, Settings };

// directory is the place made into a directory instead of a file; fileOptions and used give the
// expected file options and the file whose path follows them.
struct DirectoryCase {
    Place directory;
    std::vector<Place> files;  // each holds "-D<place>=1"
    Strings fileOptions;
    std::optional<Place> used;  // the file "-Dqv.vmOptionsFile=" names; none: the box
};

// Place::Variable maps to a path in temp_, and the test also puts that path into
// BRINDLESTUDIO_VM_OPTIONS.
class OptionsDirectoryTest : public AddVmOptionsTest, public testing::WithParamInterface<DirectoryCase> {
protected:
    std::string PathOf(Place place) const
    {
        switch (place) {
        case Place::Variable:
            return temp_ / "variable.vmoptions";
        case Place::Executable:
            return exeFile_;
        case Place::Home:
            return homeFile_;
        case Place::Settings:
            return settingsFile_;
        }
        // The switch covers all four places, so this is reached only for a value outside the enum.
        return "";
    }
};

// The index follows the enum order; each case has a different directory, so the test names are
// unique.
std::string DirectoryCaseName(const testing::TestParamInfo<DirectoryCase>& info)
{
    const char* names[] = {"Variable", "Executable", "Home", "Settings"};
    return names[static_cast<int>(info.param.directory)];
}

// Home case: the home path is a directory and the executable and settings files exist, so the
// expected list is "-Dexe=1", "-Dsettings=1" and the settings path.
TEST_P(OptionsDirectoryTest, CountsAsAMissingFile)
{
    const DirectoryCase& test = GetParam();
    KestrelTest::MakeDirectories(PathOf(test.directory));
    // Indexed in enum order, to give "-Dvariable=1", "-Dexe=1" and so on.
    const char* names[] = {"variable", "exe", "home", "settings"};
    for (const Place place : test.files) {
        WriteFile(PathOf(place), "-D" + std::string(names[static_cast<int>(place)]) + "=1\n");
    }
    // The variable is always set; outside the Variable case it names a file that is never written.
    env_.Set("BRINDLESTUDIO_VM_OPTIONS", PathOf(Place::Variable));

    Strings expected = test.fileOptions;
    if (test.used) {
        expected.push_back("-Dqv.vmOptionsFile=" + PathOf(*test.used));
    }
    EXPECT_EQ(Assemble(), Join(expected, ResourceOptions(ideHome_)));
    EXPECT_EQ(boxes_, test.used ? "" : "Error launching BrindleStudio: Cannot find VM options file\n");
}

// In the Executable case no file exists, so the box is expected and no path is added.
INSTANTIATE_TEST_SUITE_P(
    EveryPlace, OptionsDirectoryTest,
    testing::Values(DirectoryCase{Place::Variable, {Place::Executable}, {"-Dexe=1"}, Place::Executable},
                    DirectoryCase{Place::Executable, {}, {}, std::nullopt},
                    DirectoryCase{Place::Home, {Place::Executable, Place::Settings}, {"-Dexe=1", "-Dsettings=1"},
                                  Place::Settings},
                    DirectoryCase{Place::Settings, {Place::Executable}, {"-Dexe=1"}, Place::Executable}),
    DirectoryCaseName);

// A line ending in CR LF is read as text mode reads it: the pair is one line break,
// also where the line reaches the 4095-character limit.
TEST_F(AddVmOptionsTest, CrLfLinesLoseTheirCrAtEveryLength)
{
    // 4095 gives one piece, 4096 gives 4095 + 1, and 8190 is exactly two pieces, so the CR can
    // fall just after a piece boundary.
    for (const std::size_t length : {5, 4093, 4094, 4095, 4096, 8189, 8190}) {
        SCOPED_TRACE(length);
        // "-Dk=" plus length-4 values makes the line exactly length characters long.
        const std::string line = "-Dk=" + std::string(length - 4, 'v');
        WriteFile(exeFile_, line + "\r\n-Dnext=1\r\n");
        Strings expected;
        // Cuts the expected pieces every kVmOptionsLineLength characters; the last piece may be
        // shorter.
        for (std::size_t at = 0; at < line.size(); at += kVmOptionsLineLength) {
            expected.push_back(line.substr(at, kVmOptionsLineLength));
        }
        expected.push_back("-Dnext=1");
        const Strings options = Assemble();
        // Only the prefix is compared, because the file path and resource options follow. A
        // shorter result cuts the prefix short, so the comparison fails.
        EXPECT_EQ(Strings(options.begin(), options.begin() + std::min(options.size(), expected.size())), expected);
    }
}

// Only the exact "+" form counts as a selector; whitespace on either side is not trimmed here, and
// -XX:+UseStringDeduplication does not count.
TEST(VmOptionHelpersTest, GcSelectors)
{
    EXPECT_TRUE(IsGcSelectionOption("-XX:+UseG1GC"));
    EXPECT_TRUE(IsGcSelectionOption("-XX:+UseParallelGC"));
    EXPECT_FALSE(IsGcSelectionOption("-XX:-UseG1GC"));
    EXPECT_FALSE(IsGcSelectionOption("-XX:+UseStringDeduplication"));
    EXPECT_FALSE(IsGcSelectionOption("-XX:+UseG1GC "));
    EXPECT_FALSE(IsGcSelectionOption(" -XX:+UseG1GC"));
}

// ';' becomes ':' and %IDE_HOME% is replaced. A trailing empty entry is dropped but an inner one
// is kept, and empty input gives an empty result.
TEST(VmOptionHelpersTest, ClassPathIsJoinedWithColonsAndTheIdeHomeFilledIn)
{
    EXPECT_EQ(BuildClassPath("%IDE_HOME%/lib/a.jar;%IDE_HOME%/lib/b.jar", "/opt/ide"), "/opt/ide/lib/a.jar:/opt/ide/lib/b.jar");
    EXPECT_EQ(BuildClassPath("a;b;", "/h"), "a:b");
    EXPECT_EQ(BuildClassPath("a;;b", "/h"), "a::b");
    EXPECT_EQ(BuildClassPath("a", "/h"), "a");
    EXPECT_EQ(BuildClassPath("", "/h"), "");
}

// The search resumes after each inserted text, so a replacement that contains the pattern is not
// replaced again. "aaa" becomes six a's, and an empty pattern changes nothing.
TEST(VmOptionHelpersTest, ReplaceAllResumesBehindTheReplacement)
{
    std::string text = "%IDE_HOME%/a:%IDE_HOME%/b";
    ReplaceAllInPlace(text, "%IDE_HOME%", "/x/%IDE_HOME%");
    EXPECT_EQ(text, "/x/%IDE_HOME%/a:/x/%IDE_HOME%/b");
    text = "aaa";
    ReplaceAllInPlace(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    ReplaceAllInPlace(text, "", "x");
    EXPECT_EQ(text, "aaaaaa");
}

}  // namespace
