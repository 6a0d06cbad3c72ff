#include "FrameCallback.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "JniExports.h"
#include "Log.h"

namespace {

constexpr const char* kRectClass = "zunde/media/image/common/Rect";

// A JNI local reference, deleted when the frame has been handed over, so a
// thread that stays attached does not pile them up.
template <class Reference>
class LocalRef {
public:
    LocalRef(JNIEnv* env, Reference reference) : env(env), reference(reference) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef()
    {
        if (reference != nullptr) {
            env->DeleteLocalRef(reference);
        }
    }

    Reference get() const { return reference; }

private:
    JNIEnv* env;
    Reference reference;
};

// The receiver's method and the Rect class a frame is handed over with.
struct Targets {
    jmethodID onBufferReady = nullptr;
    jclass rectClass = nullptr;
    jmethodID rectInit = nullptr;

    bool Complete() const { return rectInit != nullptr; }
};

// Looks the targets up through the class loader that `env`'s thread uses. The
// first that is missing leaves its Java error pending and the rest null; the
// Rect class comes as a local reference.
Targets LookUp(JNIEnv* env, jobject receiver)
{
    Targets found;
    LocalRef receiverClass(env, env->GetObjectClass(receiver));
    found.onBufferReady =
        env->GetMethodID(receiverClass.get(), "onVYNBufferReady", "([ILzunde/media/image/common/Rect;)V");
    if (found.onBufferReady == nullptr) {
        return found;
    }
    found.rectClass = env->FindClass(kRectClass);
    if (found.rectClass != nullptr) {
        found.rectInit = env->GetMethodID(found.rectClass, "<init>", "(IIII)V");
    }
    return found;
}

// The Java object that receives the frames, with its targets looked up on the
// Java thread that registered it: a thread the engine attaches finds classes
// through the system class loader only, which need not see the IDE's classes
// (a plugin's own class loader). References are global.
struct Receiver {
    jobject object = nullptr;
    Targets targets;
};

// Null until nativeGetPreviewCallbackRef. A replaced receiver is never freed:
// the engine may still be using it.
std::atomic<const Receiver*> g_receiver{nullptr};

const Receiver* Register(JNIEnv* env, jobject self)
{
    Targets found = LookUp(env, self);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();  // a frame reports it again on its own thread
    }
    LocalRef rectClass(env, found.rectClass);
    found.rectClass = rectClass.get() != nullptr ? static_cast<jclass>(env->NewGlobalRef(rectClass.get())) : nullptr;
    return new Receiver{env->NewGlobalRef(self), found};
}

struct Frame {
    const unsigned char* pixels;
    int stride;
    int x;
    int y;
    int width;
    int height;
};

// Logs and clears an exception that handing a frame over raised (the receiver's,
// or an OutOfMemoryError), so that no later JNI call of this thread runs with it
// pending, which JNI leaves undefined, and the next frames still come.
void ClearFrameException(JNIEnv* env, const char* step)
{
    if (!env->ExceptionCheck()) {
        return;
    }
    ErrorLog().stream << step << " threw an exception; cleared";
    env->ExceptionDescribe();  // its class, message and stack on Java's standard error; clears it
}

void Deliver(JNIEnv* env, jobject receiver, const Targets& targets, const Frame& frame)
{
    LocalRef rect(env, env->NewObject(targets.rectClass, targets.rectInit, frame.x, frame.y, frame.width,
                                      frame.height));
    if (rect.get() == nullptr) {
        ClearFrameException(env, "Rect");
        return;
    }
    LocalRef array(env, env->NewIntArray(frame.width * frame.height));
    if (array.get() == nullptr) {
        ClearFrameException(env, "NewIntArray");
        return;
    }
    jint* elements = env->GetIntArrayElements(array.get(), nullptr);
    if (elements == nullptr) {
        ClearFrameException(env, "GetIntArrayElements");
        return;
    }
    FillIntArray(elements, frame.pixels, frame.stride, 0, frame.x, frame.y, frame.width, frame.height);
    env->ReleaseIntArrayElements(array.get(), elements, 0);
    env->CallVoidMethod(receiver, targets.onBufferReady, array.get(), rect.get());
    ClearFrameException(env, "onVYNBufferReady");
}

void DeliverTo(JNIEnv* env, const Receiver& receiver, const Frame& frame)
{
    if (receiver.targets.Complete()) {
        Deliver(env, receiver.object, receiver.targets, frame);
        return;
    }
    // What the registration did not find is looked up again on this thread,
    // so that the Java error it raises is left pending here.
    Targets found = LookUp(env, receiver.object);
    LocalRef rectClass(env, found.rectClass);
    if (found.Complete()) {
        Deliver(env, receiver.object, found, frame);
    }
}

}  // namespace

extern "C" {

void FillIntArray(int* out, const unsigned char* pixels, int stride, int, int x, int y, int width, int height)
{
    static_assert(std::endian::native == std::endian::little, "a pixel is loaded as one little-endian word");
    for (int row = 0; width > 0 && row < height; ++row) {
        const unsigned char* pixel = pixels + (static_cast<std::ptrdiff_t>(y + row) * stride + x) * 4;
        for (int column = 0; column < width; ++column, pixel += 4) {
            // Bytes b0 b1 b2 b3 load as b3 b2 b1 b0 from the top; rotated by one
            // byte they read b2 b1 b0 b3.
            uint32_t word;
            std::memcpy(&word, pixel, sizeof(word));
            *out++ = static_cast<int>(std::rotl(word, 8));
        }
    }
}

void DispatchBuffer(const unsigned char* pixels, int stride, int, int x, int y, int width, int height)
{
    JavaVM* vm = g_sVm;
    const Receiver* receiver = g_receiver;
    // A negative size, or more pixels than a Java array holds, is no frame.
    if (vm == nullptr || receiver == nullptr || width < 0 || height < 0 ||
        int64_t{width} * height > std::numeric_limits<jint>::max()) {
        return;
    }
    JNIEnv* env = nullptr;
    bool attachedHere = false;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (status == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            return;
        }
        attachedHere = true;
    }
    if (env != nullptr) {
        DeliverTo(env, *receiver, Frame{pixels, stride, x, y, width, height});
    }
    // Detached on every path, so an engine thread never ends attached.
    if (attachedHere) {
        vm->DetachCurrentThread();
    }
}

JNIEXPORT jlong JNICALL Java_com_corvane_abilitymanagement_MainFrame_nativeGetPreviewCallbackRef(JNIEnv* env,
                                                                                                  jobject self)
{
    g_receiver = Register(env, self);
    return static_cast<jlong>(reinterpret_cast<intptr_t>(&DispatchBuffer));
}

}  // extern "C"
