// What libmurlin.so exports is exactly what the Java classes declare, plus the
// load hook. Including javac's headers beside the library's own declarations
// makes any signature that differs fail to compile.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "JniExports.h"
#include "com_corvane_abilitymanagement_MainFrame.h"
#include "com_corvane_ide_tavel_utils_LocalReadAndWriteByNative.h"
#include "com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService.h"

namespace {

std::set<std::string> DeclaredByJava()
{
    const std::string marker = "JNICALL ";
    std::set<std::string> names{"JNI_OnLoad"};
    for (const auto& entry : std::filesystem::directory_iterator(MURLIN_JNI_HEADERS)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            auto at = line.find(marker + "Java_com_corvane_");  // not the test driver's natives
            if (at != std::string::npos) {
                auto name = line.substr(at + marker.size());
                names.insert(name.substr(0, name.find_first_of(" (")));
            }
        }
    }
    return names;
}

std::set<std::string> ExportedByTheLibrary()
{
    std::set<std::string> names;
    std::string command = "nm -D --defined-only " MURLIN_LIBRARY_FILE;
    std::FILE* nm = popen(command.c_str(), "r");
    std::array<char, 512> line{};
    while (nm != nullptr && std::fgets(line.data(), line.size(), nm) != nullptr) {
        std::string text(line.data());
        auto name = text.substr(text.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of("\n") + 1);
        names.insert(name);
    }
    EXPECT_EQ(nm != nullptr ? pclose(nm) : -1, 0);
    return names;
}

}  // namespace

TEST(ExportsTest, LibraryExportsExactlyTheNativesJavaDeclaresAndTheLoadHook)
{
    auto declared = DeclaredByJava();
    EXPECT_EQ(declared.size(), 12U);
    EXPECT_EQ(ExportedByTheLibrary(), declared);
}
