/*
 * End-to-end tests that install a copy of the IDE through the Installation fixture, run the built
 * launcher as a child process and check its exit code, its standard error and the record written
 * by the launched program. Most tests change only the child's environment or one file the launcher
 * reads, so each test shows one rule of runtime discovery, options-file reading or argument
 * rewriting. RuntimeChoiceTest and SpecialFileTest each run a table of such cases through a single
 * test body. BrokenInstallationTest installs damaged variants instead of the default one. Where
 * the launcher stops before the IDE runs, the tests also check that no record file exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <elf.h>
#include <sys/stat.h>

#include "Installation.h"
#include "Launcher.h"

namespace {

using namespace KestrelTest;
using Strings = std::vector<std::string>;

// Path of the JDK the build was configured with; tests compare against it both as given and
// canonicalized.
const std::string kJdk = KESTREL_JDK_HOME;

// Canonicalized because the recorded working directory is compared as a resolved path, and a JDK
// reached through a symlink would otherwise not match.
std::string JdkBin()
{
    return std::filesystem::canonical(kJdk + "/bin").string();
}

class LauncherTest : public Installation {
protected:
    // Every launcher test starts from a freshly installed default IDE; BrokenInstallationTest
    // derives from Installation directly so it can install other variants.
    void SetUp() override { Install(); }
};

TEST_F(LauncherTest, RunsTheMainClassWithTheRewrittenArguments)
{
    // A path:line argument becomes -l, the line and the path, so "src/notes.txt:42" yields arg=-l,
    // arg=42, arg=src/notes.txt. /NativeSplash is removed from the arguments. "a.txt:7x", whose
    // suffix is not all digits, passes through unchanged, as does the URL with its port. -H and /?
    // are passed on rather than treated as help.
    const ChildEnd end =
        RunLauncher({"src/notes.txt:42", "/NativeSplash", "two words", "quorvex://host:8080", "a.txt:7x", "-H", "/?"});
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    // The launcher's error caption starts with this text, so its absence shows that no error box
    // was written.
    EXPECT_EQ(end.err.find("Error launching"), std::string::npos) << end.err;
    // The record gives the working directory (the JDK's bin), the directory the launcher was
    // started in, the class loader and the options file used, then each argument in order.
    EXPECT_EQ(Record(), (Strings{"cwd=" + JdkBin(), "initial=" + work_, "loader=com.lumivale.util.lang.PathClassLoader",
                                 "vmOptionsFile=" + exe_ + ".vmoptions", "nativeLauncher=true", "arg=-l", "arg=42",
                                 "arg=src/notes.txt", "arg=two words", "arg=quorvex://host:8080", "arg=a.txt:7x",
                                 "arg=-H", "arg=/?"}));
}

TEST_F(LauncherTest, ExitHookCodeIsTheExitCode)
{
    // --exit=7 is read by the launched program; the test shows that its exit code reaches the
    // launcher's exit status unchanged.
    const ChildEnd end = RunLauncher({"--exit=7"});
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 7) << end.err;
}

TEST_F(LauncherTest, HelpSwitchShowsUsageBeforeAnyOtherWork)
{
    auto env = Environment();
    // The JDK variable names a path that does not exist, so any runtime discovery would fail; a
    // zero exit with the usage text shows that help is handled first.
    env["BRINDLESTUDIO_JDK"] = temp_ / "nowhere";
    // -? counts as help even when it follows another argument.
    const ChildEnd end = RunLauncher({"project", "-?"}, env);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.err,
              "Command-line Options: Usage:\n"
              "   brindlestudio64 -h | -? | --help\n"
              "   brindlestudio64 [project_dir]\n"
              "   brindlestudio64 [-l|--line line] [project_dir|--temp-project] file[:line]\n"
              "   brindlestudio64 diff <left> <right>\n"
              "   brindlestudio64 merge <local> <remote> [base] <merged>\n");
    // No record means the IDE was never started.
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(LauncherTest, JdkVariableNamingNoRuntimeEndsWithOne)
{
    auto env = Environment();
    env["BRINDLESTUDIO_JDK"] = temp_ / "nowhere";
    // An invalid JDK variable is an error of its own: the valid JAVA_HOME is not tried in its
    // place.
    env["JAVA_HOME"] = kJdk;
    const ChildEnd end = RunLauncher({}, env);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.err, ErrorBox("The environment variable BRINDLESTUDIO_JDK (with the value of " + (temp_ / "nowhere") +
                                ") does not point to a valid JVM installation."));
}

TEST_F(LauncherTest, MissingAppDataIsSetBeforeTheJdkFileIsRead)
{
    auto env = Environment();
    // With APPDATA removed, the .jdk file exists only under home/.config, the roaming-folder
    // fallback tested in PlatformTest. Removing the JDK variable as well leaves that file as the
    // only source of the runtime.
    env.erase("APPDATA");
    env.erase("BRINDLESTUDIO_JDK");
    WriteFile(temp_ / "home/.config/Corvane/BrindleStudio2024.1/brindlestudio64.jdk", kJdk + "\n");
    const ChildEnd end = RunLauncher({"from-jdk-file"}, env);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(RecordedArgs(), (Strings{"from-jdk-file"}));
}

// A runtime of the JDK's files whose VM is a client VM only: lib/client/libjvm.so
// is the JDK's own VM (a hard link, or a copy, so that the VM takes this runtime
// for its home), everything else links to the JDK's.
std::string ClientOnlyRuntime(const std::string& runtime)
{
    namespace fs = std::filesystem;
    // Creating lib/client first also creates the runtime root that the links below go into.
    MakeDirectories(runtime + "/lib/client");
    // Each top-level JDK entry except lib is linked as it is; lib is rebuilt entry by entry so
    // that its server VM can be left out.
    for (const auto& entry : fs::directory_iterator(kJdk)) {
        if (entry.path().filename() != "lib") {
            fs::create_directory_symlink(entry.path(), runtime + "/" + entry.path().filename().string());
        }
    }
    for (const auto& entry : fs::directory_iterator(kJdk + "/lib")) {
        // Leaving out lib/server means lib/client holds the only VM the launcher can find.
        if (entry.path().filename() != "server") {
            fs::create_symlink(entry.path(), runtime + "/lib/" + entry.path().filename().string());
        }
    }
    const std::string vm = runtime + "/lib/client/libjvm.so";
    // The error_code overload keeps a failed hard link, for example one across file systems, from
    // throwing, so the copy can take over.
    std::error_code notLinked;
    fs::create_hard_link(kJdk + "/lib/server/libjvm.so", vm, notLinked);
    if (notLinked) {
        fs::copy_file(kJdk + "/lib/server/libjvm.so", vm);
    }
    return runtime;
}

TEST_F(LauncherTest, RuntimeWithOnlyAClientVmRunsTheIdeOnThatVm)
{
    const std::string runtime = ClientOnlyRuntime(temp_ / "client-only");
    auto env = Environment();
    env["BRINDLESTUDIO_JDK"] = runtime;
    // --property=java.home asks the launched program to record that system property, which shows
    // which home the VM took.
    const ChildEnd end = RunLauncher({"--property=java.home"}, env);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.err.find("Error launching"), std::string::npos) << end.err;
    EXPECT_EQ(RecordedArgs(), Strings{"--property=java.home"});
    const Strings record = Record();
    // java.home equal to the client-only runtime, not to the JDK the VM file came from, shows that
    // the VM was loaded from this runtime.
    EXPECT_NE(std::find(record.begin(), record.end(), "property=" + runtime), record.end())
        << testing::PrintToString(record);
}

TEST_F(LauncherTest, ClientVmThatCannotBeLoadedIsNamedAndEndsWithOne)
{
    // A 64-bit client VM, as far as its header goes: discovery accepts the runtime.
    const std::string runtime = temp_ / "client-only";
    // Only an ELF header with this machine's class, byte order and architecture is written. The
    // file therefore passes discovery but cannot be loaded as a library.
    WriteElfLibrary(runtime + "/lib/client/libjvm.so", ThisMachine());
    auto env = Environment();
    env["BRINDLESTUDIO_JDK"] = runtime;
    const ChildEnd end = RunLauncher({}, env);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.exitCode, 1);
    // The box names the full VM path and adds the JAVA_HOME hint.
    EXPECT_EQ(end.err, ErrorBox("Failed to load JVM DLL " + runtime +
                                "/lib/client/libjvm.so\nIf you already have a JDK installed, define a JAVA_HOME "
                                "variable in Computer > System Properties > System Settings > Environment Variables."));
}

TEST_F(LauncherTest, BadJvmOptionEndsWithOne)
{
    // An option the JVM does not know makes JVM creation fail; the option is not skipped.
    WriteFile(temp_ / "bad.vmoptions", "-XX:+NoSuchKestrelOption\n");
    auto env = Environment();
    env["BRINDLESTUDIO_VM_OPTIONS"] = temp_ / "bad.vmoptions";
    const ChildEnd end = RunLauncher({}, env);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 1) << end.err;
    // Only the box has to appear; other output may come before or after it on standard error.
    EXPECT_NE(end.err.find(ErrorBox(
                  "Improperly specified VM option. To fix the problem, edit your JVM options and remove the options "
                  "that are obsolete or not supported by the current version of the JVM.\nFailed to create JVM. "
                  "JVM Path: " + kJdk)),
              std::string::npos)
        << end.err;
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(LauncherTest, ExceptionInMainEndsWithOneAndNamesTheException)
{
    // --throw makes the launched program throw from its main method.
    const ChildEnd end = RunLauncher({"--throw"});
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 1) << end.err;
    // The JVM may warn before it (of its class data sharing, say).
    EXPECT_TRUE(end.err.ends_with(ErrorBox("Error invoking main method") +
                                  "java.lang.IllegalStateException: asked to throw\n"))
        << end.err;
}

TEST_F(LauncherTest, OptionsVariableNamingADirectoryLeavesTheInstallationsOptions)
{
    // A directory in the options variable is not read as a file. The installation's own
    // exe_.vmoptions is used instead, and the IDE still runs.
    MakeDirectories(temp_ / "options-dir");
    auto env = Environment();
    env["BRINDLESTUDIO_VM_OPTIONS"] = temp_ / "options-dir";
    const ChildEnd end = RunLauncher({}, env);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const Strings record = Record();
    EXPECT_NE(std::find(record.begin(), record.end(), "vmOptionsFile=" + exe_ + ".vmoptions"), record.end())
        << testing::PrintToString(record);
}

TEST_F(LauncherTest, OptionLineEndingInCrLfAtTheLineLimitReachesTheJvmWithoutTheCr)
{
    // "-Dkestrel.long=" and the value fill 4094 characters: with its CR the line
    // reaches the 4095-character limit just before its LF.
    const std::string value(4094 - std::string("-Dkestrel.long=").size(), 'v');
    WriteFile(temp_ / "crlf.vmoptions", "-Xmx128m\r\n-Dkestrel.long=" + value + "\r\n-XX:+UseSerialGC\r\n");
    auto env = Environment();
    env["BRINDLESTUDIO_VM_OPTIONS"] = temp_ / "crlf.vmoptions";
    const ChildEnd end = RunLauncher({"--property=kestrel.long"}, env);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const Strings record = Record();
    // The recorded property equals the value exactly, 4094 - 15 = 4079 'v' characters. So the CR
    // was removed at the limit, and the line was neither cut nor split.
    EXPECT_NE(std::find(record.begin(), record.end(), "property=" + value), record.end());
}

// Where the runtime is chosen from: a relative path names a runtime below the
// directory the launcher is started in (work/jdk, the build's JDK), which must still
// load once the launcher has changed into the runtime's bin directory; a 32-bit
// runtime (rt32, a lib/server/libjvm.so of class 32 with lib/jvm.cfg beside it) is
// passed over wherever it stands.
struct RuntimeCase {
    // Used by the name generator of INSTANTIATE_TEST_SUITE_P as the test's suffix.
    const char* name;
    // nullopt leaves a variable unset; $rt32 and $jdk in the text are replaced by Fill.
    std::optional<std::string> jdkVariable;  // BRINDLESTUDIO_JDK
    std::optional<std::string> javaHome;
    std::optional<std::string> jdkFile;  // whole text of the .jdk file
    bool rt32BesideTheIde;               // rt32 as the IDE's own runtime folder
    std::string box;                     // the error box; empty when the IDE runs
};

class RuntimeChoiceTest : public LauncherTest, public testing::WithParamInterface<RuntimeCase> {
protected:
    // Substitutes the paths known only at run time. An absent value stays absent, so its variable
    // is left unset.
    std::optional<std::string> Fill(const std::optional<std::string>& text) const
    {
        if (!text) {
            return text;
        }
        std::string filled = *text;
        Kestrel::ReplaceAllInPlace(filled, "$rt32", rt32_);
        Kestrel::ReplaceAllInPlace(filled, "$jdk", kJdk);
        return filled;
    }

    // temp_ belongs to the base fixture, which is constructed before this member, so it is ready
    // when rt32_ is initialized.
    const std::string rt32_ = temp_ / "rt32";
};

TEST_P(RuntimeChoiceTest, RunsTheIdeOnTheRuntimeThatQualifies)
{
    const RuntimeCase& row = GetParam();
    const ElfIdentity machine = ThisMachine();
    // A 32-bit server VM header with this machine's byte order, with jvm.cfg beside it, makes rt32
    // look like a runtime that only its bitness disqualifies.
    WriteElfLibrary(rt32_ + "/lib/server/libjvm.so", {ELFCLASS32, machine.byteOrder, EM_386});
    Touch(rt32_ + "/lib/jvm.cfg");
    if (row.rt32BesideTheIde) {
        // Only the row that sets rt32BesideTheIde places rt32 inside ide_.
        std::filesystem::create_directory_symlink(rt32_, ide_ + "/qvr");
    }
    // work_ is where the launcher starts, so the relative values "jdk" and "./jdk" reach the
    // build's JDK through this link.
    std::filesystem::create_directory_symlink(kJdk, work_ + "/jdk");
    if (row.jdkFile) {
        // The row's text is written as it stands; Fill is not applied to the .jdk file.
        WriteFile(temp_ / "appdata/Corvane/BrindleStudio2024.1/brindlestudio64.jdk", *row.jdkFile);
    }
    auto env = Environment();
    // Removing the fixture's JDK variable leaves only the variables the row sets.
    env.erase("BRINDLESTUDIO_JDK");
    for (const auto& [name, value] : {std::pair{"BRINDLESTUDIO_JDK", row.jdkVariable}, {"JAVA_HOME", row.javaHome}}) {
        if (value) {
            env[name] = *Fill(value);
        }
    }

    const ChildEnd end = RunLauncher({"chosen"}, env);
    ASSERT_TRUE(end.exited) << end.err;
    // Rows with a box expect exit code 1, exactly that box on standard error, and no record.
    if (!row.box.empty()) {
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_EQ(end.err, ErrorBox(row.box));
        EXPECT_FALSE(std::filesystem::exists(record_));
        return;
    }
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.err.find("Error launching"), std::string::npos) << end.err;
    const Strings record = Record();
    // Comparing against the canonical JDK bin ties the chosen runtime to the build's JDK in every
    // row that runs.
    EXPECT_NE(std::find(record.begin(), record.end(), "cwd=" + JdkBin()), record.end()) << testing::PrintToString(record);
    EXPECT_EQ(RecordedArgs(), Strings{"chosen"});
}

const std::string kNoJvmText =
    "No JVM installation found. Please install a JDK.\n"
    "If you already have a JDK installed, define a JAVA_HOME variable in\n"
    "Computer > System Properties > System Settings > Environment Variables.";

// The first three rows give the same relative runtime through each of the three sources. The Bit32
// rows show that a 32-bit runtime beside the IDE or named by the JDK variable is passed over for
// JAVA_HOME, and that a 32-bit runtime named only by JAVA_HOME leaves no runtime at all.
INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeChoiceTest,
    testing::Values(RuntimeCase{"RelativeJdkVariable", "jdk", std::nullopt, std::nullopt, false, ""},
                    RuntimeCase{"RelativeJavaHome", std::nullopt, "./jdk", std::nullopt, false, ""},
                    RuntimeCase{"RelativeJdkFileLine", std::nullopt, std::nullopt, "jdk\n", false, ""},
                    RuntimeCase{"Bit32BesideTheIdeBeforeJavaHome", std::nullopt, "$jdk", std::nullopt, true, ""},
                    RuntimeCase{"Bit32JdkVariableBeforeJavaHome", "$rt32", "$jdk", std::nullopt, false, ""},
                    RuntimeCase{"Bit32JavaHomeAlone", std::nullopt, "$rt32", std::nullopt, false, kNoJvmText}),
    [](const testing::TestParamInfo<RuntimeCase>& info) { return std::string(info.param.name); });

// A FIFO or a device where an options file or the .jdk file is looked for counts as
// a missing file: the launcher neither waits for a writer nor reads without end.
enum class SpecialPlace { Variable, Executable, Home, Settings, JdkFile };

// One row: the place that gets a FIFO, or, for the variable, a device to name instead.
struct SpecialFileCase {
    const char* name;
    SpecialPlace place;
    const char* device;  // named by the variable instead of a FIFO there
};

class SpecialFileTest : public LauncherTest, public testing::WithParamInterface<SpecialFileCase> {
protected:
    // Maps each place to the path the launcher consults there: the options variable's target, the
    // options files beside the executable and beside ide_, and the options and .jdk files in the
    // settings folder.
    std::string PathOf(SpecialPlace place) const
    {
        const std::string settings = temp_ / "appdata/Corvane/BrindleStudio2024.1/brindlestudio64";
        switch (place) {
        case SpecialPlace::Variable:
            return temp_ / "variable.vmoptions";
        case SpecialPlace::Executable:
            return exe_ + ".vmoptions";
        case SpecialPlace::Home:
            return ide_ + ".vmoptions";
        case SpecialPlace::Settings:
            return settings + ".vmoptions";
        case SpecialPlace::JdkFile:
            return settings + ".jdk";
        }
        // Reached only for a value outside the enum.
        return "";
    }
};

TEST_P(SpecialFileTest, CountsAsAMissingFile)
{
    const SpecialFileCase& test = GetParam();
    // A device row uses the device itself; every other row makes a FIFO at its place.
    const std::string path = test.device != nullptr ? test.device : PathOf(test.place);
    if (test.device == nullptr) {
        MakeDirectories(std::filesystem::path(path).parent_path());
        // A file already at that path, such as the installation's own options file, must be
        // removed before mkfifo can create the name.
        std::filesystem::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    }
    auto env = Environment();
    // Only the Variable place points the options variable at the special file; all other rows set
    // it empty.
    env["BRINDLESTUDIO_VM_OPTIONS"] = test.place == SpecialPlace::Variable ? path : "";
    if (test.place == SpecialPlace::JdkFile) {
        // With the .jdk file turned into a FIFO, the IDE can only run if JAVA_HOME is found next.
        env.erase("BRINDLESTUDIO_JDK");
        env["JAVA_HOME"] = kJdk;
    }

    // The timeout passed to Wait bounds the run, so a launcher blocked on opening or reading a
    // FIFO shows up as an unfinished child instead of a hung test.
    const ChildEnd end = Wait(StartLauncher({"special"}, env), 20000);
    ASSERT_TRUE(end.exited) << "blocked on " << path;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(RecordedArgs(), Strings{"special"});
    // Only a FIFO in place of the executable's options file leaves no options file at all; the
    // record then shows null and the launcher reports the file missing. In every other row that
    // file is still used.
    const bool exeFileLeft = test.place != SpecialPlace::Executable;
    const Strings record = Record();
    const std::string usedFile = "vmOptionsFile=" + (exeFileLeft ? exe_ + ".vmoptions" : "null");
    EXPECT_NE(std::find(record.begin(), record.end(), usedFile), record.end()) << testing::PrintToString(record);
    const bool boxShown = end.err.find(ErrorBox("Cannot find VM options file")) != std::string::npos;
    EXPECT_EQ(boxShown, !exeFileLeft) << end.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, SpecialFileTest,
    testing::Values(SpecialFileCase{"VariableFifo", SpecialPlace::Variable, nullptr},
                    SpecialFileCase{"VariableDevice", SpecialPlace::Variable, "/dev/zero"},
                    SpecialFileCase{"ExecutableFifo", SpecialPlace::Executable, nullptr},
                    SpecialFileCase{"HomeFifo", SpecialPlace::Home, nullptr},
                    SpecialFileCase{"SettingsFifo", SpecialPlace::Settings, nullptr},
                    SpecialFileCase{"JdkFileFifo", SpecialPlace::JdkFile, nullptr}),
    [](const testing::TestParamInfo<SpecialFileCase>& info) { return std::string(info.param.name); });

// Installs nothing in SetUp, so each test installs the damaged variant it names.
class BrokenInstallationTest : public Installation {};

TEST_F(BrokenInstallationTest, MissingMainClassEndsWithOne)
{
    // An installation without the main class ends with exit code 1 and the main-class box.
    Install("ide-no-main-class");
    const ChildEnd end = RunLauncher({});
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.err.find(ErrorBox("Could not find main class com/lumivale/vetch/Main")), std::string::npos) << end.err;
}

TEST_F(BrokenInstallationTest, MissingMainMethodEndsWithOne)
{
    Install("ide-no-main-method");
    const ChildEnd end = RunLauncher({});
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.err.find(ErrorBox("Could not find main method")), std::string::npos) << end.err;
}

}  // namespace
