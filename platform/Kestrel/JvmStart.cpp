/*
 * Loads the chosen runtime's library, creates the JVM and runs the main class through JNI.
 * LoadJvmLibrary must come first: it sets createJavaVm, which CreateJvm calls without checking.
 * RunMainClass then uses the environment that CreateJvm returns. ToJavaStringArray turns UTF-8
 * arguments into a Java String[] for main. Failures are shown through ShowError; a thrown
 * exception is also written to standard error.
 */
#include <cstdio>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

JavaVM* javaVm = nullptr;

namespace {

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
// Null until LoadJvmLibrary finds JNI_CreateJavaVM in the loaded library.
CreateJavaVmFunction createJavaVm = nullptr;

constexpr const char* kJavaHomeHint =
    "If you already have a JDK installed, define a JAVA_HOME variable in "
    "Computer > System Properties > System Settings > Environment Variables.";

// What object's String method `method`, without arguments and declared by the class
// className, returns: nothing when it returns null or throws (which is cleared).
std::optional<std::string> CallStringMethod(JNIEnv* env, jobject object, const char* className, const char* method)
{
    jclass declaring = env->FindClass(className);
    // Each lookup runs only when the one before it succeeded. A failed FindClass or GetMethodID
    // leaves an exception pending, which the check below clears.
    jmethodID id = declaring != nullptr ? env->GetMethodID(declaring, method, "()Ljava/lang/String;") : nullptr;
    auto text = id != nullptr ? static_cast<jstring>(env->CallObjectMethod(object, id)) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return std::nullopt;
    }
    if (text == nullptr) {
        return std::nullopt;
    }
    // GetStringLength counts UTF-16 units, which GetStringRegion copies before conversion.
    std::u16string units(static_cast<std::size_t>(env->GetStringLength(text)), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return Platform::Utf16ToUtf8(units);
}

// Clears the pending exception and writes its class and message on standard error
// as a line of their own, in the form Throwable.toString gives them by default.
void ReportPendingException(JNIEnv* env)
{
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared before any further JNI call, since most JNI functions must not run with an exception
    // pending.
    env->ExceptionClear();
    // getName is called on the exception's Class object. E.g. a line reads
    // "java.lang.IllegalStateException: bad state", or only the class name when the message is
    // null.
    std::string line = CallStringMethod(env, env->GetObjectClass(thrown), "java/lang/Class", "getName")
                           .value_or("unknown exception");
    if (const auto message = CallStringMethod(env, thrown, "java/lang/Throwable", "getMessage")) {
        line += ": " + *message;
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

bool LoadJvmLibrary()
{
    const std::string binDir = jvmPath + "/bin";
    const std::string library = JvmLibraryPath();
    // The working directory changes here, which is why FindJvmDll stores jvmPath in absolute form.
    Platform::SetCurrentDirectory(binDir);
    void* handle = Platform::LoadLibrary(library);
    createJavaVm = reinterpret_cast<CreateJavaVmFunction>(Platform::GetProcAddress(handle, "JNI_CreateJavaVM"));
    if (createJavaVm != nullptr) {
        return true;
    }
    ShowError("Failed to load JVM DLL " + library + "\n" + kJavaHomeHint);
    return false;
}

JNIEnv* CreateJvm()
{
    std::vector<JavaVMOption> options;
    options.reserve(vmOptions.size() + 1);
    // The JNI "exit" option passes ExitHook as its extra info; the VM calls it with the exit code.
    options.push_back({const_cast<char*>("exit"), reinterpret_cast<void*>(&ExitHook)});
    for (std::string& text : vmOptions) {
        // These pointers point into the vmOptions strings, so vmOptions is emptied only after
        // createJavaVm has returned.
        options.push_back({text.data(), nullptr});
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An unrecognized option makes creation fail instead of being skipped; JvmErrorText explains
    // the JNI_EINVAL case.
    args.ignoreUnrecognized = JNI_FALSE;

    JNIEnv* env = nullptr;
    const jint rc = createJavaVm(&javaVm, reinterpret_cast<void**>(&env), &args);
    vmOptions.clear();
    if (rc != JNI_OK) {
        std::string text = JvmErrorText(rc);
        // Every code except JNI_EINVAL falls back to the JAVA_HOME hint.
        if (text.empty()) {
            text = "If you already have a JDK installed, define a JAVA_HOME variable in \n"
                   "Computer > System Properties > System Settings > Environment Variables.\n";
        }
        ShowError(text + "\nFailed to create JVM. JVM Path: " + jvmPath);
        return nullptr;
    }
    return env;
}

std::string JvmErrorText(int code)
{
    if (code == JNI_EINVAL) {
        return "Improperly specified VM option. To fix the problem, edit your JVM options and remove the options "
               "that are obsolete or not supported by the current version of the JVM.";
    }
    return std::string();
}

MainRun RunMainClass(JNIEnv* env, const std::vector<std::string>& args)
{
    const std::string name = LoadStringResource(IDS_MAIN_CLASS);
    jclass mainClass = env->FindClass(name.c_str());
    if (mainClass == nullptr) {
        ShowError("Could not find main class " + name);
        return MainRun::NotFound;
    }
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (main == nullptr) {
        ShowError("Could not find main method");
        return MainRun::NotFound;
    }
    // Blocks until main returns or throws.
    env->CallStaticVoidMethod(mainClass, main, ToJavaStringArray(env, args));
    if (env->ExceptionCheck()) {
        ShowError("Error invoking main method");
        // The exception is cleared here, so the environment stays usable after returning Threw.
        ReportPendingException(env);
        return MainRun::Threw;
    }
    return MainRun::Returned;
}

jobjectArray ToJavaStringArray(JNIEnv* env, const std::vector<std::string>& args)
{
    jclass stringClass = env->FindClass("java/lang/String");
    // Starts with args.size() null elements, filled in order below.
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string text = Platform::Utf8ToUtf16(args[i]);
        jstring element = env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        // Each element's local reference is released once the array holds it, so a long argument
        // list does not exhaust the local reference table.
        env->DeleteLocalRef(element);
    }
    return array;
}

}  // namespace Kestrel
