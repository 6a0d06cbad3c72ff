#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

namespace {

constexpr std::string_view kLinkScheme = "quorvex://";
constexpr std::string_view kNativeSplash = "/nativesplash";

// What strtol with base 10 reads completely: optional leading white space, an
// optional sign, at least one digit, nothing after the digits.
bool IsDecimalNumber(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    const bool readDigits =
        end != text.c_str() && std::isdigit(static_cast<unsigned char>(end[-1])) != 0;
    return readDigits && *end == '\0';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A file named like file:line ("meeting-12:30") is to be opened as it is named. A
// relative name is looked for in the working directory of the start that gave it,
// nowhere when that is unknown.
bool NamesExistingFile(const std::string& arg, const std::string& workingDirectory)
{
    if (arg.starts_with('/')) {
        return Platform::FileExists(arg);
    }
    return !workingDirectory.empty() && Platform::FileExists(workingDirectory + "/" + arg);
}

}  // namespace

std::vector<std::string> ParseCommandLine(std::string_view commandLine, const std::string& workingDirectory)
{
    std::vector<std::string> split = Platform::SplitCommandLine(commandLine);
    std::vector<std::string> args;
    for (std::size_t i = 1; i < split.size(); ++i) {
        std::string& arg = split[i];
        const std::size_t colon = arg.rfind(':');
        if (colon == std::string::npos || arg.starts_with(kLinkScheme) || !IsDecimalNumber(arg.substr(colon + 1)) ||
            NamesExistingFile(arg, workingDirectory)) {
            args.push_back(std::move(arg));
            continue;
        }
        args.push_back("-l");
        args.push_back(arg.substr(colon + 1));
        args.push_back(arg.substr(0, colon));
    }
    return args;
}

std::vector<std::string> RemoveNativeSplashArgs(std::vector<std::string> args)
{
    std::erase_if(args, [](const std::string& arg) { return EqualsIgnoringCase(arg, kNativeSplash); });
    return args;
}

int ProcessCommandLineInJava(JNIEnv* env, const std::string& workingDirectory, const std::string& commandLine)
{
    const std::string name = LoadStringResource(IDS_COMMAND_LINE_PROCESSOR);
    jclass processor = env->FindClass(name.c_str());
    if (processor == nullptr) {
        env->ExceptionClear();
        return -1;
    }
    jmethodID method = env->GetStaticMethodID(processor, "processWindowsLauncherCommandLine",
                                              "(Ljava/lang/String;[Ljava/lang/String;)I");
    if (method == nullptr) {
        env->ExceptionClear();
        return -1;
    }
    const std::u16string directory = Platform::Utf8ToUtf16(workingDirectory);
    jstring directoryText =
        env->NewString(reinterpret_cast<const jchar*>(directory.data()), static_cast<jsize>(directory.size()));
    const std::vector<std::string> args = RemoveNativeSplashArgs(ParseCommandLine(commandLine, workingDirectory));
    const jint result = env->CallStaticIntMethod(processor, method, directoryText, ToJavaStringArray(env, args));
    if (env->ExceptionOccurred() != nullptr) {
        Platform::MessageBox("Error", "Error sending command line to existing instance");
        // Cleared, so that this thread can serve the next command line.
        env->ExceptionClear();
    }
    return result;
}

}  // namespace Kestrel
