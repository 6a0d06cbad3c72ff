/*
 * A table-driven test of FindJvm, the launcher's search for a JVM. Each run builds a set of fake
 * runtimes under a temporary folder with MakeRuntime, then sets BRINDLESTUDIO_JDK, JAVA_HOME and
 * APPDATA, and writes a .jdk file from the row after Fill has put real paths in for the
 * place-holders. FindJvm then runs in that folder with standard error captured. The test compares
 * the row with three results: everything written to standard error, whether a JVM was found, and
 * the global jvmPath that FindJvm leaves behind.
 */
#include <gtest/gtest.h>

#include <map>

#include <elf.h>

#include "Launcher.h"
#include "TestSupport.h"

namespace {

using namespace Kestrel;
using KestrelTest::TempDir;
using KestrelTest::Touch;

// Place-holders in a row: $rt64 and $rt64b (64-bit runtimes of this machine),
// $rt32 (a 32-bit runtime), $other (a 64-bit runtime of another machine), $nocfg
// (64-bit, without lib/jvm.cfg), $client (64-bit, only the client VM), $empty (an
// empty folder), $ide (the IDE home), $jdk (the JDK of the build). Discovery runs in
// the folder that holds them, so that rows can also name them relatively.
struct DiscoveryCase {
    // Becomes the suffix of the test's name through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must be a valid, unique test name.
    const char* name;
    std::optional<std::string> jdkVariable;  // BRINDLESTUDIO_JDK
    std::optional<std::string> jdkFile;      // whole text of the .jdk file
    const char* qvr;                         // runtime beside the IDE: "" or a kind of MakeRuntime
    std::optional<std::string> javaHome;
    bool found;
    std::string jvmPath;  // when found
    // Compared exactly, so an empty string means the search must write nothing at all, even when
    // it succeeds.
    std::string box;      // everything written on standard error
};

constexpr const char* kCaption = "Error launching BrindleStudio: ";
// The full expected standard error when no place qualifies, including the trailing newline; a
// difference in any character fails the row.
const std::string kNoJvmBox = std::string(kCaption) +
                              "No JVM installation found. Please install a JDK.\n"
                              "If you already have a JDK installed, define a JAVA_HOME variable in\n"
                              "Computer > System Properties > System Settings > Environment Variables.\n";

// Value is usually a place-holder that Fill replaces later, so VariableBox("JAVA_HOME", "$empty")
// ends up naming the temp folder's empty directory.
std::string VariableBox(const std::string& name, const std::string& value)
{
    return std::string(kCaption) + "The environment variable " + name + " (with the value of " + value +
           ") does not point to a valid JVM installation.\n";
}

// Kinds: "64", "nocfg" and "client" (64-bit libjvm.so files of this machine), "32"
// (a 32-bit one), "other" (a 64-bit one of another machine), "text" (not an ELF
// file). All but "nocfg" and "client" have a lib/jvm.cfg, and none the 32-bit access
// bridge: the file test of Windows runtimes finds every one 64-bit.
void MakeRuntime(const std::string& home, const std::string& kind)
{
    const KestrelTest::ElfIdentity machine = KestrelTest::ThisMachine();
    // Only "client" puts the library under lib/client; every other kind gets lib/server.
    const std::string library = home + (kind == "client" ? "/lib/client/libjvm.so" : "/lib/server/libjvm.so");
    if (kind == "text") {
        // 4096 bytes of 'x' and no ELF header, so the ELF identity check cannot pass.
        KestrelTest::WriteFile(library, std::string(4096, 'x'));
    } else if (kind == "32") {
        KestrelTest::WriteElfLibrary(library, {ELFCLASS32, machine.byteOrder, EM_386});
    } else if (kind == "other") {
        // A 64-bit machine other than this one: AArch64 when this machine is x86-64, x86-64 on any
        // other machine.
        const std::uint16_t other = machine.machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
        KestrelTest::WriteElfLibrary(library, {ELFCLASS64, machine.byteOrder, other});
    } else {
        // "64", "nocfg", "client" and any kind not named above get this machine's own identity.
        KestrelTest::WriteElfLibrary(library, machine);
    }
    // An empty file: only its presence is tested here.
    if (kind != "nocfg" && kind != "client") {
        Touch(home + "/lib/jvm.cfg");
    }
}

class FindJvmTest : public testing::TestWithParam<DiscoveryCase> {
protected:
    // Replaces the tokens in the order of places_, which is why that order matters; takes the text
    // by value and returns the changed copy.
    std::string Fill(std::string text) const
    {
        for (const auto& [token, value] : places_) {
            ReplaceAllInPlace(text, token, value);
        }
        return text;
    }
    // Keeps std::nullopt as it is, so a row's unset variable or absent .jdk file stays unset.
    std::optional<std::string> Fill(const std::optional<std::string>& text) const
    {
        return text ? std::optional<std::string>(Fill(*text)) : std::nullopt;
    }

    // Declared before places_, so it is built first; places_ reads temp_ when it is initialized,
    // and swapping the two would read an unbuilt TempDir.
    TempDir temp_;
    // Longest first, so that $rt64b is not read as $rt64 + "b".
    const std::vector<std::pair<std::string, std::string>> places_{
        {"$rt64b", temp_ / "rt64b"}, {"$rt64", temp_ / "rt64"}, {"$rt32", temp_ / "rt32"}, {"$other", temp_ / "other"},
        {"$nocfg", temp_ / "nocfg"}, {"$client", temp_ / "client"}, {"$empty", temp_ / "empty"},
        {"$ide", temp_ / "ide"},     {"$jdk", KESTREL_JDK_HOME}};
};

TEST_P(FindJvmTest, ChoosesTheFirstPlaceThatQualifies)
{
    const DiscoveryCase& row = GetParam();
    // Every runtime is built for every row, so any row can name any place-holder.
    MakeRuntime(temp_ / "rt64", "64");
    MakeRuntime(temp_ / "rt64b", "64");
    MakeRuntime(temp_ / "rt32", "32");
    MakeRuntime(temp_ / "other", "other");
    MakeRuntime(temp_ / "nocfg", "nocfg");
    MakeRuntime(temp_ / "client", "client");
    KestrelTest::MakeDirectories(temp_ / "empty");
    KestrelTest::MakeDirectories(temp_ / "ide/bin");
    if (*row.qvr != '\0') {
        MakeRuntime(temp_ / "ide/qvr", row.qvr);
    }
    // Puts the module path in ide/bin, inside the same ide folder that is passed to FindJvm below.
    KestrelTest::ScopedModulePath modulePath(temp_ / "ide/bin/brindlestudio64");
    KestrelTest::ScopedEnvironment env;
    env.Set("APPDATA", temp_ / "appdata");
    env.Set("BRINDLESTUDIO_JDK", Fill(row.jdkVariable));
    env.Set("JAVA_HOME", Fill(row.javaHome));
    if (row.jdkFile) {
        KestrelTest::WriteFile(temp_ / "appdata/Corvane/BrindleStudio2024.1/brindlestudio64.jdk", Fill(*row.jdkFile));
    }
    // Cleared so that a path left by an earlier row cannot match this row's expectation.
    jvmPath.clear();

    KestrelTest::ScopedWorkingDirectory workingDirectory(temp_.Path());
    KestrelTest::StderrCapture capture;
    const bool found = FindJvm(temp_ / "ide");
    // Checked before the ASSERT, so a wrong message is still reported when found differs and the
    // test stops.
    EXPECT_EQ(capture.Take(), Fill(row.box));
    ASSERT_EQ(found, row.found);
    if (found) {
        EXPECT_EQ(jvmPath, Fill(row.jvmPath));
    }
}

// The rows fix the order of the search: the variable, then the .jdk file, then ide/qvr, then
// JAVA_HOME. In jdk_variable_wins the variable ($rt64) beats a .jdk file, ide/qvr and JAVA_HOME
// that all qualify. A 32-bit runtime or one for another machine named by the variable is passed
// over, but a variable naming an empty folder ends the search with VariableBox.
INSTANTIATE_TEST_SUITE_P(
    Table, FindJvmTest,
    testing::Values(
        DiscoveryCase{"jdk_variable_wins", "$rt64", "$rt64b", "64", "$rt64b", true, "$rt64", ""},
        DiscoveryCase{"jdk_variable_naming_no_runtime_fails_the_search", "$empty", "$rt64b", "64", "$rt64b", false, "",
                      VariableBox("BRINDLESTUDIO_JDK", "$empty")},
        DiscoveryCase{"jdk_variable_32_bit_is_passed_over", "$rt32", std::nullopt, "64", std::nullopt, true, "$ide/qvr", ""},
        DiscoveryCase{"jdk_variable_of_another_machine_is_passed_over", "$other", std::nullopt, "", "$rt64", true, "$rt64",
                      ""},
        DiscoveryCase{"jdk_variable_without_jvm_cfg_is_64_bit", "$nocfg", std::nullopt, "", "$rt64", true, "$nocfg", ""},
        DiscoveryCase{"jdk_variable_with_only_a_64_bit_client_vm", "$client", std::nullopt, "", "$rt64", true, "$client",
                      ""},
        DiscoveryCase{"relative_jdk_variable_is_made_absolute", "rt64", std::nullopt, "", std::nullopt, true, "$rt64", ""},
        DiscoveryCase{"empty_jdk_variable_counts_as_unset", "", std::nullopt, "", "$rt64", true, "$rt64", ""},
        DiscoveryCase{"jdk_file_first_line_without_trailing_blanks", std::nullopt, "$rt64b \t \nignored\n", "64", "$rt64",
                      true, "$rt64b", ""},
        DiscoveryCase{"jdk_file_with_crlf", std::nullopt, "$rt64b\r\n", "", std::nullopt, true, "$rt64b", ""},
        DiscoveryCase{"jdk_file_without_line_break", std::nullopt, "$rt64b", "", std::nullopt, true, "$rt64b", ""},
        DiscoveryCase{"jdk_file_is_not_tested_for_64_bit", std::nullopt, "$rt32\n", "64", std::nullopt, true, "$rt32", ""},
        DiscoveryCase{"jdk_file_accepts_a_client_only_runtime", std::nullopt, "$client\n", "", std::nullopt, true,
                      "$client", ""},
        DiscoveryCase{"jdk_file_naming_no_runtime_goes_on", std::nullopt, "$empty\n", "64", std::nullopt, true, "$ide/qvr",
                      ""},
        DiscoveryCase{"relative_jdk_file_line_is_made_absolute", std::nullopt, "rt64b\n", "", std::nullopt, true, "$rt64b",
                      ""},
        DiscoveryCase{"jdk_file_only_first_line_is_read", std::nullopt, "\n$rt64b\n", "", std::nullopt, false, "",
                      kNoJvmBox},
        DiscoveryCase{"runtime_beside_the_ide", std::nullopt, std::nullopt, "64", "$rt64", true, "$ide/qvr", ""},
        DiscoveryCase{"runtime_beside_the_ide_32_bit_is_passed_over", std::nullopt, std::nullopt, "32", "$rt64", true,
                      "$rt64", ""},
        DiscoveryCase{"runtime_beside_the_ide_of_another_machine_is_passed_over", std::nullopt, std::nullopt, "other",
                      "$rt64", true, "$rt64", ""},
        DiscoveryCase{"runtime_beside_the_ide_without_an_elf_file_is_passed_over", std::nullopt, std::nullopt, "text",
                      "$rt64", true, "$rt64", ""},
        DiscoveryCase{"java_home", std::nullopt, std::nullopt, "", "$rt64", true, "$rt64", ""},
        DiscoveryCase{"java_home_naming_no_runtime_fails_the_search", std::nullopt, std::nullopt, "", "$empty", false, "",
                      VariableBox("JAVA_HOME", "$empty")},
        DiscoveryCase{"java_home_32_bit_is_passed_over", std::nullopt, std::nullopt, "", "$rt32", false, "", kNoJvmBox},
        DiscoveryCase{"java_home_of_another_machine_is_passed_over", std::nullopt, std::nullopt, "", "$other", false, "",
                      kNoJvmBox},
        DiscoveryCase{"relative_java_home_is_made_absolute", std::nullopt, std::nullopt, "", "rt64", true, "$rt64", ""},
        DiscoveryCase{"nothing_found", std::nullopt, std::nullopt, "", std::nullopt, false, "", kNoJvmBox},
        DiscoveryCase{"real_jdk_in_the_jdk_variable", "$jdk", std::nullopt, "", std::nullopt, true, "$jdk", ""},
        DiscoveryCase{"real_jdk_in_java_home", std::nullopt, std::nullopt, "", "$jdk", true, "$jdk", ""}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.name); });

}  // namespace
