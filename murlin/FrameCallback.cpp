#include "FrameCallback.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "JniExports.h"

namespace {

// The Java object that receives the frames; null until nativeGetPreviewCallbackRef.
// A replaced reference is never deleted: the engine may still be using it.
std::atomic<jobject> g_obj{nullptr};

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

void Deliver(JNIEnv* env, jobject receiver, const unsigned char* pixels, int stride, int x, int y,
             int width, int height)
{
    LocalRef receiverClass(env, env->GetObjectClass(receiver));
    jmethodID onBufferReady =
        env->GetMethodID(receiverClass.get(), "onVYNBufferReady", "([ILzunde/media/image/common/Rect;)V");
    if (onBufferReady == nullptr) {
        return;  // the NoSuchMethodError stays pending on the thread
    }
    LocalRef rectClass(env, env->FindClass("zunde/media/image/common/Rect"));
    jmethodID rectInit =
        rectClass.get() != nullptr ? env->GetMethodID(rectClass.get(), "<init>", "(IIII)V") : nullptr;
    if (rectInit == nullptr) {
        return;
    }
    LocalRef rect(env, env->NewObject(rectClass.get(), rectInit, x, y, width, height));
    if (rect.get() == nullptr) {
        return;
    }
    LocalRef array(env, env->NewIntArray(width * height));
    if (array.get() == nullptr) {
        return;
    }
    jint* elements = env->GetIntArrayElements(array.get(), nullptr);
    if (elements == nullptr) {
        return;
    }
    FillIntArray(elements, pixels, stride, 0, x, y, width, height);
    env->ReleaseIntArrayElements(array.get(), elements, 0);
    env->CallVoidMethod(receiver, onBufferReady, array.get(), rect.get());
}

}  // namespace

extern "C" {

void FillIntArray(int* out, const unsigned char* pixels, int stride, int, int x, int y, int width, int height)
{
    for (int row = 0; width > 0 && row < height; ++row) {
        const unsigned char* pixel = pixels + (static_cast<std::ptrdiff_t>(y + row) * stride + x) * 4;
        for (int column = 0; column < width; ++column, pixel += 4) {
            uint32_t packed = uint32_t{pixel[2]} << 24 | uint32_t{pixel[1]} << 16 | uint32_t{pixel[0]} << 8 |
                              uint32_t{pixel[3]};
            *out++ = static_cast<int>(packed);
        }
    }
}

void DispatchBuffer(const unsigned char* pixels, int stride, int, int x, int y, int width, int height)
{
    JavaVM* vm = g_sVm;
    jobject receiver = g_obj;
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
        Deliver(env, receiver, pixels, stride, x, y, width, height);
    }
    // Detached on every path, so an engine thread never ends attached.
    if (attachedHere) {
        vm->DetachCurrentThread();
    }
}

JNIEXPORT jlong JNICALL Java_com_corvane_abilitymanagement_MainFrame_nativeGetPreviewCallbackRef(JNIEnv* env,
                                                                                                  jobject self)
{
    g_obj = env->NewGlobalRef(self);
    return static_cast<jlong>(reinterpret_cast<intptr_t>(&DispatchBuffer));
}

}  // extern "C"
