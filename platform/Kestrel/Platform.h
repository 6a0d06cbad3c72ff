#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small layer that stands in for the Windows facilities the launcher was
// designed on: module path, command line, environment, known folders, message
// boxes, library loading and text conversion. Paths use "/".
namespace Kestrel::Platform {

// Full path of the running executable (/proc/self/exe), read once.
std::string ModuleFileName();
// Makes ModuleFileName answer the given path from now on, so that tests can lay
// out an installation around a path of their choice.
void OverrideModuleFileName(const std::string& path);

// The process's whole command line as one text, its arguments (/proc/self/cmdline)
// quoted by QuoteCommandLine.
std::string CommandLine();
// Joins arguments with blanks so that SplitCommandLine gives them back unchanged.
// Element 0 is the program path, which is always quoted; a double quote in it
// becomes "_", since the program path cannot hold one.
std::string QuoteCommandLine(const std::vector<std::string>& args);
// Splits a command line by the Windows rule (CommandLineToArgvW): element 0 is the
// program path, up to the next quote when it starts with one, else up to white
// space; the rest are separated by blanks and tabs outside quotes, 2n backslashes
// before a quote give n and the quote delimits, 2n+1 give n and a literal quote,
// three quotes in a row inside quotes give one literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The value of a variable, or nothing when it does not exist (an empty value exists).
std::optional<std::string> GetEnvironmentVariable(const std::string& name);
// The value of a variable, or the empty text when it is unset or empty.
std::string GetEnvironmentValue(const std::string& name);
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
// Replaces every %NAME% of an existing variable by its value; %NAME% of a missing
// variable, a lone "%" and "%%" stay as written.
std::string ExpandEnvironmentStrings(std::string_view text);

// The user's home directory: $HOME, else the user's entry in the user database;
// nothing when neither names one.
std::optional<std::string> HomeDirectory();

enum class KnownFolder {
    RoamingAppData,  // $XDG_CONFIG_HOME, else $HOME/.config
    LocalAppData,    // $XDG_DATA_HOME, else $HOME/.local/share
};
// Nothing when the user's home directory is unknown.
std::optional<std::string> KnownFolderPath(KnownFolder folder);

bool FileExists(const std::string& path);
// Opens a regular file for reading as text; null when it cannot be opened or is
// not a regular file (a directory, a FIFO, a device), which counts as a missing
// file. Never waits, as opening a FIFO would for a writer.
FILE* OpenRegularFile(const std::string& path);
// The working directory, or the empty text when it cannot be read.
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& path);

// Writes "caption: text" and a line break on standard error.
void MessageBox(std::string_view caption, std::string_view text);

// dlopen (now, global) and dlsym; null on failure.
void* LoadLibrary(const std::string& path);
void* GetProcAddress(void* library, const char* name);

// Invalid UTF-8 (or an unpaired surrogate) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace Kestrel::Platform
