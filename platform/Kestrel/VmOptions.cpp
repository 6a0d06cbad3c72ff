/*
 * Assembles the JVM's option list from text files and compiled-in resources. AddVmOptions reads
 * the file named by the variable in IDS_VM_OPTIONS_VARIABLE, or else the installation's file
 * followed by the user's. It then appends the options-file property, the class paths and the
 * predefined options, and publishes the result in vmOptions in one assignment. ReadVmOptionsFile
 * turns each piece that ReadTextLine returns into at most one option. ExitHook records the code
 * the JVM exits with.
 */
#include <algorithm>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

std::vector<std::string> vmOptions;
// Written by ExitHook and read by main after DestroyJavaVM; stays 0 when the hook never runs.
std::atomic<int> jvmExitCode{0};

namespace {

// Placeholder in class-path lists and predefined options, replaced by the IDE home given to
// AddVmOptions.
constexpr const char* kIdeHomeVariable = "%IDE_HOME%";

void CutTrailingBlanks(std::string& line)
{
    while (line.ends_with(' ') || line.ends_with('\t')) {
        line.pop_back();
    }
}

// Reads the next line as a text-mode stream gives it: a CR LF pair is one line
// break "\n", and at most kVmOptionsLineLength characters are taken, the rest of a
// longer line coming as the next one. False at the end of the file.
bool ReadTextLine(FILE* file, std::string& line)
{
    line.clear();
    int c = 0;
    // The length test comes first, so no character is read and lost once the limit is reached. A
    // line of exactly the limit leaves its "\n" for the next call, which returns it alone;
    // ReadVmOptionsFile then skips it as empty.
    while (line.size() < kVmOptionsLineLength && (c = std::getc(file)) != EOF) {
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                c = next;
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        line += static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    return !line.empty();
}

// The installation's own options file: the executable's directory less its last
// four characters ("/bin") + ".vmoptions"; empty when nothing would be left.
std::string HomeOptionsPath(const std::string& exeOptions)
{
    const std::size_t slash = exeOptions.rfind('/');
    // For "/opt/ide/bin/brindlestudio64.vmoptions" the slash is at 12, and the result is
    // "/opt/ide.vmoptions". A slash at index 4 or less would leave nothing before the cut.
    if (slash == std::string::npos || slash <= 4) {
        return std::string();
    }
    return exeOptions.substr(0, slash - 4) + ".vmoptions";
}

// The user's options file in the settings directory; empty without resource 105.
std::string SettingsOptionsPath(const std::string& exePath)
{
    const std::string settings = LoadStringResource(IDS_SETTINGS_DIRECTORY);
    const std::size_t slash = exePath.rfind('/');
    if (settings.empty() || slash == std::string::npos) {
        return std::string();
    }
    return Platform::ExpandEnvironmentStrings(settings) + exePath.substr(slash) + ".vmoptions";
}

// Reads the installation's file, then the user's (the home place, else the settings
// directory); the user's GC selector displaces the installation's. Returns the file
// that "-Dqv.vmOptionsFile=" names, or the empty text.
std::string ReadInstallationAndUserFiles(const std::string& exePath, std::vector<std::string>& options)
{
    const std::string exeOptions = exePath + ".vmoptions";
    // Options of the executable's file go straight into options; exeRead only decides whether that
    // file is reported as the one used.
    const bool exeRead = [&] {
        FILE* file = Platform::OpenRegularFile(exeOptions);
        return file != nullptr && ReadVmOptionsFile(options, file);
    }();

    std::string usedFile;
    std::vector<std::string> userOptions;
    const std::string homeOptions = HomeOptionsPath(exeOptions);
    if (FILE* file = Platform::OpenRegularFile(homeOptions)) {
        ReadVmOptionsFile(userOptions, file);
        usedFile = homeOptions;
    } else {
        const std::string settingsOptions = SettingsOptionsPath(exePath);
        if (FILE* settingsFile = Platform::OpenRegularFile(settingsOptions)) {
            ReadVmOptionsFile(userOptions, settingsFile);
            usedFile = settingsOptions;
        } else if (exeRead) {
            usedFile = exeOptions;
        }
    }

    // Any GC selector among the user's options removes every selector read from the installation's
    // file. For example, the installation's -XX:+UseG1GC is dropped when the user gives
    // -XX:+UseParallelGC.
    if (std::any_of(userOptions.begin(), userOptions.end(), IsGcSelectionOption)) {
        std::erase_if(options, IsGcSelectionOption);
    }
    options.insert(options.end(), userOptions.begin(), userOptions.end());
    return usedFile;
}

}  // namespace

void CutLineEnd(std::string& line)
{
    if (line.ends_with('\n')) {
        line.pop_back();
        if (line.ends_with('\r')) {
            line.pop_back();
        }
    }
    CutTrailingBlanks(line);
}

void AddVmOptions(const std::string& ideHome)
{
    std::vector<std::string> options;
    std::string usedFile;
    const std::string variableFile = Platform::GetEnvironmentValue(LoadStringResource(IDS_VM_OPTIONS_VARIABLE));
    // An unset variable, or a path that does not open as a regular file, falls back to the
    // installation and user files.
    if (FILE* file = Platform::OpenRegularFile(variableFile)) {
        // The variable's file is the only one read.
        ReadVmOptionsFile(options, file);
        usedFile = variableFile;
    } else {
        usedFile = ReadInstallationAndUserFiles(Platform::ModuleFileName(), options);
    }

    if (!usedFile.empty()) {
        options.push_back("-Dqv.vmOptionsFile=" + usedFile);
    } else if (const std::string caption = LoadStringResource(IDS_ERROR_CAPTION); !caption.empty()) {
        Platform::MessageBox(caption, "Cannot find VM options file");
    }
    // This order fixes the order in vmOptions: file options, the options-file property, class
    // path, boot class path, then the predefined ones.
    AddClassPath(ideHome, options);
    AddBootClassPath(ideHome, options);
    AddPredefinedOptions(ideHome, options);
    vmOptions = std::move(options);
}

bool ReadVmOptionsFile(std::vector<std::string>& options, FILE* file)
{
    std::string line;
    // Each returned piece becomes at most one option, so a line longer than kVmOptionsLineLength
    // gives two options.
    while (ReadTextLine(file, line)) {
        // A NUL ends the option, as it ends the text the JVM receives.
        line.resize(std::min(line.find('\0'), line.size()));
        if (line.ends_with('\n')) {
            line.pop_back();
        }
        CutTrailingBlanks(line);
        // Leading blanks are kept, so "  #x" is an option, not a comment.
        if (line.empty() || line[0] == '#' || line == "-server") {
            continue;
        }
        options.push_back(std::move(line));
    }
    // The file passed in is closed here in every case.
    std::fclose(file);
    return true;
}

bool IsGcSelectionOption(const std::string& option)
{
    // True for -XX:+UseG1GC; false for -XX:-UseG1GC, which turns a collector off.
    return option.starts_with("-XX:+Use") && option.ends_with("GC");
}

std::string BuildClassPath(const std::string& list, const std::string& ideHome)
{
    std::string classPath;
    std::size_t start = 0;
    for (;;) {
        // Each ';' becomes ':'. The separator is added by position, so "a;;b" gives "a::b" and
        // ";a" gives ":a", while a final ";" adds nothing.
        const std::size_t separator = list.find(';', start);
        if (separator == std::string::npos) {
            if (start < list.size()) {
                classPath += (start == 0 ? "" : ":") + list.substr(start);
            }
            break;
        }
        classPath += (start == 0 ? "" : ":") + list.substr(start, separator - start);
        start = separator + 1;
    }
    // Replacement comes after joining, so "%IDE_HOME%/lib/a.jar;%IDE_HOME%/lib/b.jar" with home
    // /opt/ide gives "/opt/ide/lib/a.jar:/opt/ide/lib/b.jar".
    ReplaceAllInPlace(classPath, kIdeHomeVariable, ideHome);
    return classPath;
}

void ReplaceAllInPlace(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would be found at every position and never end the loop.
    if (pattern.empty()) {
        return;
    }
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not expanded again.
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

void AddClassPath(const std::string& ideHome, std::vector<std::string>& options)
{
    const std::string list = LoadStringResource(IDS_CLASS_PATH);
    if (!list.empty()) {
        options.push_back("-Djava.class.path=" + BuildClassPath(list, ideHome));
    }
}

void AddBootClassPath(const std::string& ideHome, std::vector<std::string>& options)
{
    const std::string list = LoadStringResource(IDS_BOOT_CLASS_PATH);
    if (!list.empty()) {
        options.push_back("-Xbootclasspath/a:" + BuildClassPath(list, ideHome));
    }
}

void AddPredefinedOptions(const std::string& ideHome, std::vector<std::string>& options)
{
    const std::string text = LoadStringResource(IDS_PREDEFINED_OPTIONS);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        std::string option = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        ReplaceAllInPlace(option, kIdeHomeVariable, ideHome);
        options.push_back(std::move(option));
        // A run of spaces between options counts as one, and trailing spaces end the loop, because
        // find_first_not_of from npos returns npos.
        start = text.find_first_not_of(' ', blank);
    }
    AddExpandedStringResource(IDS_ERROR_FILE_OPTION, options);
    AddExpandedStringResource(IDS_HEAP_DUMP_OPTION, options);
    const std::string properties = Platform::GetEnvironmentValue(LoadStringResource(IDS_PROPERTIES_VARIABLE));
    if (!properties.empty()) {
        options.push_back("-Dvetch.properties.file=" + properties);
    }
}

void AddExpandedStringResource(int id, std::vector<std::string>& options)
{
    const std::string text = LoadStringResource(id);
    if (!text.empty()) {
        options.push_back(Platform::ExpandEnvironmentStrings(text));
    }
}

void JNICALL ExitHook(jint code)
{
    // Only records the code; main returns it once DestroyJavaVM has come back.
    jvmExitCode = code;
}

}  // namespace Kestrel
