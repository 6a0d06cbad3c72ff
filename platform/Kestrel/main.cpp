// brindlestudio64: finds a Java runtime, creates the JVM in this process and runs
// the IDE's main class; a later start hands its command line to the running one.

#include <ctime>
#include <string>

#include <pthread.h>

#include "Launcher.h"
#include "Platform.h"

namespace {

using namespace Kestrel;

// How long the shutdown waits for the command-processing thread to see terminating.
constexpr int kCommandThreadJoinSeconds = 2;

void ShowUsage()
{
    const std::string exe = Platform::ModuleFileName();
    const std::size_t slash = exe.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    Platform::MessageBox("Command-line Options", "Usage:\n   " + name + " -h | -? | --help\n   " + name +
                                                     " [project_dir]\n   " + name +
                                                     " [-l|--line line] [project_dir|--temp-project] file[:line]\n   " +
                                                     name + " diff <left> <right>\n   " + name +
                                                     " merge <local> <remote> [base] <merged>");
}

bool HasHelpSwitch(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "-?" || arg == "--help") {
            return true;
        }
    }
    return false;
}

void SetMissingFolderVariable(const char* name, Platform::KnownFolder folder)
{
    if (Platform::GetEnvironmentVariable(name)) {
        return;
    }
    if (const auto path = Platform::KnownFolderPath(folder)) {
        Platform::SetEnvironmentVariable(name, *path);
    }
}

void CloseInstanceObjects()
{
    Platform::CloseNamedObject(instanceEvent);
    Platform::CloseNamedObject(instanceMapping);
}

int Fail()
{
    CloseInstanceObjects();
    return 1;
}

// Lets the command-processing thread end. A thread that was inside the JVM when it
// was destroyed never comes back; the process does not wait for it then.
void StopCommandThread(pthread_t thread)
{
    terminating = true;
    Platform::SetEvent(instanceEvent);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += kCommandThreadJoinSeconds;
    if (pthread_timedjoin_np(thread, nullptr, &deadline) != 0) {
        pthread_detach(thread);
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer cannot scan a process that hosts a JVM: it faults on the JVM's
// guard pages at exit. The launcher's code is leak-checked by its unit tests.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    if (HasHelpSwitch(argc, argv)) {
        ShowUsage();
        return 0;
    }
    SetMissingFolderVariable("APPDATA", Platform::KnownFolder::RoamingAppData);
    SetMissingFolderVariable("LOCALAPPDATA", Platform::KnownFolder::LocalAppData);

    if (const int rc = CheckSingleInstance(); rc != -1) {
        return rc;
    }
    const std::string initialDirectory = Platform::CurrentDirectory();
    Platform::SetEnvironmentVariable("VETCH_INITIAL_DIRECTORY", initialDirectory);
    const std::vector<std::string> args =
        RemoveNativeSplashArgs(ParseCommandLine(Platform::CommandLine(), initialDirectory));
    const std::string ideHome = IdeHomeOf(Platform::ModuleFileName());

    if (!FindJvm(ideHome)) {
        return Fail();
    }
    AddVmOptions(ideHome);
    if (!LoadJvmLibrary()) {
        return Fail();
    }
    JNIEnv* env = CreateJvm();
    if (env == nullptr) {
        return Fail();
    }
    // Only an instance that others can reach serves forwarded command lines.
    pthread_t commandThread{};
    const bool serving = Platform::IsOpen(instanceMapping) && Platform::IsOpen(instanceEvent) &&
                         pthread_create(&commandThread, nullptr, CommandProcessingThread, nullptr) == 0;
    const MainRun run = RunMainClass(env, args);
    if (run == MainRun::NotFound) {
        return Fail();
    }

    // A main that threw ends the process as one that returned does, once the IDE's
    // other threads have ended; only its exit code says that the start failed.
    javaVm->DestroyJavaVM();
    if (serving) {
        StopCommandThread(commandThread);
    }
    CloseInstanceObjects();
    return run == MainRun::Threw ? 1 : jvmExitCode.load();
}
