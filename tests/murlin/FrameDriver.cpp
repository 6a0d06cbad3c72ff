// Test-only natives of murlintest.FrameDriver: the previewer engine's side of
// the frame callback. Built into its own library, never into libmurlin.
#include "murlintest_FrameDriver.h"

#include <thread>
#include <vector>

namespace {

using FrameCallback = void (*)(const unsigned char* pixels, int stride, int, int x, int y, int width,
                               int height);

// Copies the Java array into native memory so the new thread can read it without any JNI call of
// its own.
std::vector<unsigned char> CopyBytes(JNIEnv* env, jbyteArray array)
{
    std::vector<unsigned char> bytes(env->GetArrayLength(array));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::vector<jint> CopyInts(JNIEnv* env, jintArray array)
{
    std::vector<jint> ints(env->GetArrayLength(array));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(ints.size()), ints.data());
    return ints;
}

// Runs `engine` with the JVM on a new native thread, one the JVM has never seen,
// and waits for its end.
template <class Engine>
void RunOnNewThread(JNIEnv* env, Engine engine)
{
    // The JavaVM pointer, unlike the JNIEnv, may be used from other threads; join keeps the
    // captured locals alive until the engine is done.
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    std::thread(engine, vm).join();
}

}  // namespace

// Calls the frame callback at address from a never-attached thread and returns whether that thread
// was still attached afterwards.
JNIEXPORT jboolean JNICALL Java_murlintest_FrameDriver_callOnNewThread(JNIEnv* env, jclass, jlong address,
                                                                       jbyteArray pixels, jint stride, jint x,
                                                                       jint y, jint width, jint height)
{
    auto bytes = CopyBytes(env, pixels);
    auto callback = reinterpret_cast<FrameCallback>(address);
    bool attachedAfter = false;
    RunOnNewThread(env, [&](JavaVM* vm) {
        callback(bytes.data(), stride, 1, x, y, width, height);
        void* threadEnv = nullptr;
        // GetEnv returns JNI_EDETACHED only when the thread is not attached, so anything else
        // means the callback left it attached.
        attachedAfter = vm->GetEnv(&threadEnv, JNI_VERSION_1_6) != JNI_EDETACHED;
        if (attachedAfter) {
            vm->DetachCurrentThread();  // keep the JVM able to end
        }
    });
    return attachedAfter ? JNI_TRUE : JNI_FALSE;
}

// The engine thread attaches itself before the frames, so the callback finds it attached; one
// frame is sent per width and height pair, stopping at the shorter array.
JNIEXPORT void JNICALL Java_murlintest_FrameDriver_callOnAttachedThread(JNIEnv* env, jclass, jlong address,
                                                                       jbyteArray pixels, jint stride, jint x,
                                                                       jint y, jintArray widths, jintArray heights)
{
    auto bytes = CopyBytes(env, pixels);
    auto frameWidths = CopyInts(env, widths);
    auto frameHeights = CopyInts(env, heights);
    auto callback = reinterpret_cast<FrameCallback>(address);
    RunOnNewThread(env, [&](JavaVM* vm) {
        void* engineEnv = nullptr;
        // If attaching fails, no frame is delivered at all.
        if (vm->AttachCurrentThread(&engineEnv, nullptr) != JNI_OK) {
            return;
        }
        for (std::size_t frame = 0; frame < frameWidths.size() && frame < frameHeights.size(); ++frame) {
            callback(bytes.data(), stride, 1, x, y, frameWidths[frame], frameHeights[frame]);
        }
        vm->DetachCurrentThread();
    });
}

JNIEXPORT void JNICALL Java_murlintest_FrameDriver_callOnThisThread(JNIEnv* env, jclass, jlong address,
                                                                   jbyteArray pixels, jint stride, jint x, jint y,
                                                                   jint width, jint height)
{
    auto bytes = CopyBytes(env, pixels);
    // Runs on the calling Java thread, which the JVM already has attached.
    reinterpret_cast<FrameCallback>(address)(bytes.data(), stride, 1, x, y, width, height);
}
