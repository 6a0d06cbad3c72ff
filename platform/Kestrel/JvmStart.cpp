#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

JavaVM* javaVm = nullptr;

namespace {

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
CreateJavaVmFunction createJavaVm = nullptr;

constexpr const char* kJavaHomeHint =
    "If you already have a JDK installed, define a JAVA_HOME variable in "
    "Computer > System Properties > System Settings > Environment Variables.";

}  // namespace

bool LoadJvmLibrary()
{
    const std::string binDir = jvmPath + "/bin";
    const std::string library = JvmLibraryPath();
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
    options.push_back({const_cast<char*>("exit"), reinterpret_cast<void*>(&ExitHook)});
    for (std::string& text : vmOptions) {
        options.push_back({text.data(), nullptr});
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JNIEnv* env = nullptr;
    const jint rc = createJavaVm(&javaVm, reinterpret_cast<void**>(&env), &args);
    vmOptions.clear();
    if (rc != JNI_OK) {
        std::string text = JvmErrorText(rc);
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

bool RunMainClass(JNIEnv* env, const std::vector<std::string>& args)
{
    const std::string name = LoadStringResource(IDS_MAIN_CLASS);
    jclass mainClass = env->FindClass(name.c_str());
    if (mainClass == nullptr) {
        ShowError("Could not find main class " + name);
        return false;
    }
    jmethodID main = env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (main == nullptr) {
        ShowError("Could not find main method");
        return false;
    }
    env->CallStaticVoidMethod(mainClass, main, ToJavaStringArray(env, args));
    if (env->ExceptionOccurred() != nullptr) {
        ShowError("Error invoking main method");
    }
    return true;
}

jobjectArray ToJavaStringArray(JNIEnv* env, const std::vector<std::string>& args)
{
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string text = Platform::Utf8ToUtf16(args[i]);
        jstring element = env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return array;
}

}  // namespace Kestrel
