/*
 * Searches for a Java runtime home and records it in jvmPath. FindJvm tries, in order, the
 * environment variable named by a string resource, the .jdk file in the settings directory,
 * ideHome/qvr and JAVA_HOME. Each candidate goes through FindJvmDll, which sets jvmPath as soon as
 * the home holds a libjvm.so. The variable, qvr and JAVA_HOME candidates are then checked by
 * IsJvm64Bit, which reads the ELF header of the library that JvmLibraryPath picks. So a candidate
 * rejected there leaves jvmPath naming it until a later one replaces it.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <elf.h>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

// Written only by FindJvmDll, always with an absolute or empty-checked home; read by
// JvmLibraryPath and LoadJvmLibrary.
std::string jvmPath;

namespace {

// The ELF machine of the libjvm.so files this launcher can load.
#if defined(__x86_64__)
constexpr Elf64_Half kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kThisMachine = EM_AARCH64;
#else
#error "Name the ELF machine of this architecture"
#endif
// Compared with e_ident[EI_DATA], so a libjvm.so of the right machine but the other byte order is
// refused.
constexpr unsigned char kThisByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string InvalidVariableText(const std::string& name, const std::string& value)
{
    return "The environment variable " + name + " (with the value of " + value +
           ") does not point to a valid JVM installation.";
}

// The file name of the executable, from its last "/" on ("/brindlestudio64").
std::string ExecutableNameWithSlash()
{
    const std::string exe = Platform::ModuleFileName();
    const std::size_t slash = exe.rfind('/');
    // Without a slash, "/" is put in front, so the result always starts with "/" and can be
    // appended to a directory.
    return slash == std::string::npos ? "/" + exe : exe.substr(slash);
}

// home made absolute from the working directory, against which it was found: loading
// the runtime changes the working directory. Empty when that cannot be read.
std::string AbsoluteHome(const std::string& home)
{
    if (home.empty() || home[0] == '/') {
        return home;
    }
    const std::string cwd = Platform::CurrentDirectory();
    if (cwd.empty()) {
        return cwd;
    }
    // E.g. cwd "/home/u" and home "jdk" give "/home/u/jdk"; cwd "/" gives "/jdk" without a doubled
    // slash.
    return cwd.back() == '/' ? cwd + home : cwd + "/" + home;
}

// A 64-bit ELF file of this machine's architecture and byte order.
bool IsElf64OfThisMachine(const std::string& path)
{
    FILE* file = Platform::OpenRegularFile(path);
    if (file == nullptr) {
        return false;
    }
    Elf64_Ehdr header{};
    // A file shorter than the header fails this read and is refused.
    const bool read = std::fread(&header, sizeof header, 1, file) == 1;
    std::fclose(file);
    return read && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == kThisByteOrder && header.e_machine == kThisMachine;
}

}  // namespace

bool FindJvm(const std::string& ideHome)
{
    const std::string jdkVariable = LoadStringResource(IDS_JDK_VARIABLE);
    const std::string jdk = Platform::GetEnvironmentValue(jdkVariable);
    // A set variable that names no libjvm.so ends the search with a box. One that names a library
    // of another architecture falls through to the .jdk file.
    if (!jdk.empty()) {
        if (!FindJvmDll(jdk)) {
            ShowError(InvalidVariableText(jdkVariable, jdk));
            return false;
        }
        if (IsJvm64Bit()) {
            return true;
        }
    }
    if (FindJvmFromJdkFile()) {
        return true;
    }
    if (FindJvmDll(ideHome + "/qvr") && IsJvm64Bit()) {
        return true;
    }
    const std::string javaHome = Platform::GetEnvironmentValue("JAVA_HOME");
    if (!javaHome.empty()) {
        bool found = false;
        // False only when JAVA_HOME holds a libjvm.so of another architecture, which leads to the
        // generic box below. True with found false means its own box was already shown.
        if (FindJvmFromEnvVar("JAVA_HOME", found, javaHome)) {
            return found;
        }
    }
    ShowError(
        "No JVM installation found. Please install a JDK.\n"
        "If you already have a JDK installed, define a JAVA_HOME variable in\n"
        "Computer > System Properties > System Settings > Environment Variables.");
    return false;
}

bool FindJvmDll(const std::string& home)
{
    // An empty home would name the root directory's lib folder; a relative one is no
    // use when the working directory cannot be read.
    const std::string absolute = AbsoluteHome(home);
    if (absolute.empty()) {
        return false;
    }
    // The server library is checked first, as in JvmLibraryPath, so the library loaded later is
    // one that made this home acceptable.
    if (Platform::FileExists(absolute + "/lib/server/libjvm.so") ||
        Platform::FileExists(absolute + "/lib/client/libjvm.so")) {
        jvmPath = absolute;
        return true;
    }
    return false;
}

std::string JvmLibraryPath()
{
    const std::string server = jvmPath + "/lib/server/libjvm.so";
    return Platform::FileExists(server) ? server : jvmPath + "/lib/client/libjvm.so";
}

bool IsJvm64Bit()
{
    return IsElf64OfThisMachine(JvmLibraryPath());
}

bool FindJvmFromEnvVar(const std::string& name, bool& found, const std::string& value)
{
    if (FindJvmDll(value)) {
        if (IsJvm64Bit()) {
            found = true;
            return true;
        }
        return false;
    }
    ShowError(InvalidVariableText(name, value));
    found = false;
    return true;
}

bool FindJvmFromJdkFile()
{
    const std::string settings = LoadStringResource(IDS_SETTINGS_DIRECTORY);
    if (settings.empty()) {
        return false;
    }
    const std::string path = Platform::ExpandEnvironmentStrings(settings) + ExecutableNameWithSlash() + ".jdk";
    FILE* file = Platform::OpenRegularFile(path);
    if (file == nullptr) {
        return false;
    }
    char* buffer = nullptr;
    std::size_t capacity = 0;
    // POSIX getline allocates the buffer; length is -1 on an empty file or a read error. The
    // buffer is freed on both paths.
    const ssize_t length = getline(&buffer, &capacity, file);
    std::fclose(file);
    if (length <= 0) {
        std::free(buffer);
        return false;
    }
    std::string line(buffer, static_cast<std::size_t>(length));
    std::free(buffer);
    // E.g. a line "/opt/jdk \r\n" becomes "/opt/jdk" before the check.
    CutLineEnd(line);
    return FindJvmDll(line);
}

}  // namespace Kestrel
