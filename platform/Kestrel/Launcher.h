#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <jni.h>

#include "NamedObjects.h"
#include "Resources.h"

// The IDE launcher brindlestudio64: plain functions over process-wide state.
namespace Kestrel {

// ---- Process-wide state ----------------------------------------------------

// Home directory of the chosen Java runtime.
extern std::string jvmPath;
// The created JVM.
extern JavaVM* javaVm;
// The code the JVM reported through its "exit" hook (0 until then).
extern std::atomic<int> jvmExitCode;
// The JVM option texts, in the order the JVM receives them after "exit".
extern std::vector<std::string> vmOptions;
// The running instance's named mapping and event (closed when there are none).
extern Platform::NamedObject& instanceMapping;
extern Platform::NamedObject& instanceEvent;
// Asks the command-processing thread to end.
extern std::atomic<bool> terminating;
// Hand-over attempts that got no reply.
extern int handOverRetries;

// ---- Java runtime discovery --------------------------------------------------

// Tries BRINDLESTUDIO_JDK, the .jdk file, ideHome/qvr and JAVA_HOME in this order;
// true when jvmPath holds the runtime to load. On false a box has been shown.
bool FindJvm(const std::string& ideHome);
// True when home/lib/server/libjvm.so or home/lib/client/libjvm.so exists; then
// jvmPath = home, made absolute when it is relative to the working directory.
bool FindJvmDll(const std::string& home);
// The VM of jvmPath: its lib/server/libjvm.so when that exists, else its
// lib/client/libjvm.so.
std::string JvmLibraryPath();
// JvmLibraryPath() is a 64-bit ELF file of this machine's architecture.
bool IsJvm64Bit();
// The JAVA_HOME check; true when it has decided the search (found tells how).
bool FindJvmFromEnvVar(const std::string& name, bool& found, const std::string& value);
// True when the first line of the settings directory's <executable name>.jdk file
// names a runtime that FindJvmDll accepts.
bool FindJvmFromJdkFile();

// ---- JVM options -------------------------------------------------------------

inline constexpr std::size_t kVmOptionsLineLength = 4095;

// Cuts one line break (with a carriage return before it, as text mode reads it),
// then every trailing blank and tab.
void CutLineEnd(std::string& line);

// Assembles vmOptions from the .vmoptions files, the string resources and the
// environment.
void AddVmOptions(const std::string& ideHome);
// Appends the file's options (lines of up to 4095 characters, read as text mode
// reads them, with CR LF as one line break; cut of their line break and trailing
// blanks and tabs; empty lines, "#" lines and "-server" skipped), then closes the
// file. Returns true.
bool ReadVmOptionsFile(std::vector<std::string>& options, FILE* file);
// Begins with "-XX:+Use" and ends with "GC".
bool IsGcSelectionOption(const std::string& option);
// The ";"-separated items of list joined with ":", every "%IDE_HOME%" replaced.
std::string BuildClassPath(const std::string& list, const std::string& ideHome);
// Replaces from left to right, resuming behind each inserted replacement.
void ReplaceAllInPlace(std::string& text, const std::string& pattern, const std::string& replacement);
void AddClassPath(const std::string& ideHome, std::vector<std::string>& options);
void AddBootClassPath(const std::string& ideHome, std::vector<std::string>& options);
void AddPredefinedOptions(const std::string& ideHome, std::vector<std::string>& options);
void AddExpandedStringResource(int id, std::vector<std::string>& options);
// The JVM's "exit" hook: keeps the code in jvmExitCode.
void JNICALL ExitHook(jint code);

// ---- JVM creation and main class ---------------------------------------------

// Loads JvmLibraryPath(), the VM that the discovery accepted the runtime for, with
// the working directory set to jvmPath/bin and finds JNI_CreateJavaVM; false after
// a box.
bool LoadJvmLibrary();
// Creates the JVM with "exit" and vmOptions (which it empties); the main thread's
// environment, or null after a box.
JNIEnv* CreateJvm();
// The box text for a JNI_CreateJavaVM result (empty for all but JNI_EINVAL).
std::string JvmErrorText(int code);
enum class MainRun {
    NotFound,  // the main class or its main method is missing (after a box)
    Returned,
    Threw,     // reported in a box, its class and message on standard error; cleared
};
// Calls the static main(String[]) of the main class.
MainRun RunMainClass(JNIEnv* env, const std::vector<std::string>& args);
jobjectArray ToJavaStringArray(JNIEnv* env, const std::vector<std::string>& args);

// ---- Command-line rewriting --------------------------------------------------

// Splits the command line, drops the program path and turns each file:line
// argument into "-l", line, file, unless the argument names an existing file as
// a whole (a relative one is looked for in workingDirectory).
std::vector<std::string> ParseCommandLine(std::string_view commandLine, const std::string& workingDirectory);
// The arguments without any "/nativesplash" (letter case ignored).
std::vector<std::string> RemoveNativeSplashArgs(std::vector<std::string> args);
// Hands a forwarded command line to the command-line processor class; its result,
// or -1 when the class or its method is missing.
int ProcessCommandLineInJava(JNIEnv* env, const std::string& workingDirectory, const std::string& commandLine);

// ---- Single-instance hand-over -----------------------------------------------

inline constexpr std::size_t kMappingSize = 16000;
inline constexpr std::size_t kRequestOffset = 4;
inline constexpr int kReplyTimeoutMs = 2000;
inline constexpr int kMaxHandOverRetries = 5;

// The executable's path with every ":", "\" and "/" turned into "_"; a path too
// long for an object name keeps its last characters behind a hash of the whole.
std::string InstanceKey(const std::string& exePath);
// Opens the instance event, makes or opens the instance mapping and tries to own
// it. True when this process owns it now, and so is the instance: it made the
// mapping, or the instance that owned it has ended; also when the objects cannot be
// made, after a box that says so: then it runs alone. False when a running
// instance owns it.
bool ElectFirstInstance();
// -1 when this process goes on starting, else the exit code to end with.
int CheckSingleInstance();
// Writes the request into the instance mapping once no earlier request waits there
// (waiting at most timeoutMs) and sets the instance event. False when it was not
// written.
bool SendCommandLineToFirstInstance(const std::u16string& request, int timeoutMs);
// Serves forwarded command lines until terminating is set.
void* CommandProcessingThread(void* unused);

struct HandOverRequest {
    std::string workingDirectory;
    std::string commandLine;
    std::string id;
};
// working directory + "\n" + command line + "\n" + id.
std::u16string BuildRequest(const std::string& workingDirectory, const std::string& commandLine, unsigned id);
// Empty when the request cannot be sent: a working directory with a line break, or
// too long for the mapping.
std::optional<std::u16string> CheckedRequest(const std::string& workingDirectory, const std::string& commandLine,
                                             unsigned id);
// The request text of an instance mapping view: from offset 4 up to its terminator
// or the end of the mapping.
std::u16string ReadRequest(const Platform::MappedView& view);
// Writes the request text and its terminator at offset 4 into an empty request
// area, its first unit last, so that a request is there only once it is whole;
// false (nothing written) when it does not fit.
bool WriteRequest(Platform::MappedView& view, std::u16string_view request);
// Empties the request area: the request's first unit, then all that follows, so
// that no text of it stays behind.
void ClearRequest(Platform::MappedView& view);
// Splits a request: the working directory before the first line break, the id after
// the last, the command line between. Nothing when there is no second line break or
// the id is not 1 to 10 decimal digits.
std::optional<HandOverRequest> ParseRequest(std::u16string_view text);
// The result as UTF-16 decimal text with its terminator, its first unit last.
void WriteResult(Platform::MappedView& view, int result);
// True when a result has been written into the view.
bool HasResult(const Platform::MappedView& view);
// The decimal number at the start of the view (0 when nothing was written).
int ReadResult(const Platform::MappedView& view);

}  // namespace Kestrel
