// The pixel conversion, and the callback's use of the JVM seen through a fake
// VM that counts calls. The real JVM is exercised by the Java scenarios.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "FrameCallback.h"
#include "JniExports.h"

namespace {

// Each byte holds its own index, so pixel p's four bytes are 4p, 4p+1, 4p+2 and 4p+3; with at most
// 9 pixels all values stay below 256.
std::vector<unsigned char> Buffer(int pixels)
{
    std::vector<unsigned char> bytes(pixels * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    return bytes;
}

// The int expected for pixel p: its byte 2 on top, then byte 1, byte 0, and byte 3 lowest; pixel 4
// (bytes 16 to 19) gives 0x12111013.
int Packed(int pixel)
{
    auto byte = [pixel](int i) { return static_cast<uint32_t>(pixel * 4 + i); };
    return static_cast<int>(byte(2) << 24 | byte(1) << 16 | byte(0) << 8 | byte(3));
}

}  // namespace

TEST(FillIntArrayTest, PacksBgraPixelsIntoRgbaIntegers)
{
    // Stride 4: pixels 1 and 2 hold 10 20 30 40 and 50 60 70 80.
    std::array<unsigned char, 16> pixels{1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80, 5, 6, 7, 8};
    std::array<int, 2> out{};
    // A rectangle from x 1, y 0, two pixels wide and one high, so the first and last pixels must
    // not appear in the output.
    FillIntArray(out.data(), pixels.data(), 4, 1, 1, 0, 2, 1);
    EXPECT_EQ(static_cast<uint32_t>(out[0]), 0x1E140A28U);  // 30 20 10 40
    EXPECT_EQ(static_cast<uint32_t>(out[1]), 0x463C3250U);  // 70 60 50 80
}

TEST(FillIntArrayTest, TakesTheRectangleRowByRow)
{
    // A 3 x 3 buffer; the 2 x 2 rectangle at (1, 1) holds pixels 4, 5, 7, 8.
    auto pixels = Buffer(9);
    std::array<int, 4> out{};
    // Pixel index is y * 3 + x, so rows 1 and 2 at x 1 and 2 give 4, 5 and 7, 8, in that order.
    FillIntArray(out.data(), pixels.data(), 3, 3, 1, 1, 2, 2);
    EXPECT_EQ(out, (std::array<int, 4>{Packed(4), Packed(5), Packed(7), Packed(8)}));
}

TEST(FillIntArrayTest, WritesNothingForAnEmptyRectangle)
{
    auto pixels = Buffer(4);
    // Filled with -1 so that any write shows; a width of 0, a negative width and a height of 0
    // must each leave both slots alone.
    std::array<int, 2> out{-1, -1};
    FillIntArray(out.data(), pixels.data(), 4, 1, 0, 0, 0, 1);
    FillIntArray(out.data(), pixels.data(), 4, 1, 0, 0, -1, 1);
    FillIntArray(out.data(), pixels.data(), 4, 1, 0, 0, 2, 0);
    EXPECT_EQ(out, (std::array<int, 2>{-1, -1}));
}

namespace {

// A JavaVM and JNIEnv whose few functions count their calls.
struct FakeJvm {
    // Static because the JNI function tables take plain function pointers, which the capture-free
    // lambdas below are; current lets them hand back this instance's env.
    static inline jint getEnvResult = JNI_OK;
    static inline int getEnvCalls = 0;
    static inline jint askedVersion = 0;
    static inline int attachCalls = 0;
    static inline int detachCalls = 0;
    static inline jobject globalRefOf = nullptr;
    static inline int deletedLocalRefs = 0;
    static inline FakeJvm* current = nullptr;

    JNINativeInterface_ envFunctions{};
    JNIEnv env{&envFunctions};
    JNIInvokeInterface_ vmFunctions{};
    JavaVM vm{&vmFunctions};

    FakeJvm()
    {
        current = this;
        getEnvResult = JNI_OK;
        // Counters are reset here so each test starts from zero, since the statics outlive every
        // instance.
        getEnvCalls = attachCalls = detachCalls = deletedLocalRefs = 0;
        globalRefOf = nullptr;
        vmFunctions.GetEnv = [](JavaVM*, void** env, jint version) {
            ++getEnvCalls;
            askedVersion = version;
            *env = getEnvResult == JNI_OK ? &current->env : nullptr;
            return getEnvResult;
        };
        vmFunctions.AttachCurrentThread = [](JavaVM*, void** env, void*) {
            ++attachCalls;
            *env = &current->env;
            return JNI_OK;
        };
        vmFunctions.DetachCurrentThread = [](JavaVM*) {
            ++detachCalls;
            return JNI_OK;
        };
        envFunctions.NewGlobalRef = [](JNIEnv*, jobject object) {
            globalRefOf = object;
            return object;
        };
        // A fixed fake handle that no fake function dereferences; only its deletion is counted.
        envFunctions.GetObjectClass = [](JNIEnv*, jobject) { return reinterpret_cast<jclass>(0x10); };
        // A null method ID means the receiver has no callback method, so no frame is ever
        // delivered through this fake.
        envFunctions.GetMethodID = [](JNIEnv*, jclass, const char*, const char*) -> jmethodID { return nullptr; };
        envFunctions.DeleteLocalRef = [](JNIEnv*, jobject) { ++deletedLocalRefs; };
        envFunctions.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_TRUE; };  // the failed method lookup's
        envFunctions.ExceptionClear = [](JNIEnv*) {};
    }

    // Loads the library into this VM and registers a receiver.
    void Register()
    {
        ASSERT_EQ(JNI_OnLoad(&vm, nullptr), JNI_VERSION_1_6);
        Java_com_corvane_abilitymanagement_MainFrame_nativeGetPreviewCallbackRef(&env, receiver);
    }

    jobject receiver = reinterpret_cast<jobject>(0x20);
};

const unsigned char kPixels[8] = {};

}  // namespace

TEST(FrameCallbackJvmTest, OnLoadRefusesAVmWithoutJni16)
{
    // g_sVm is global and keeps the previous test's VM, so it is cleared first to make the last
    // check mean something.
    g_sVm = nullptr;
    FakeJvm jvm;
    FakeJvm::getEnvResult = JNI_EVERSION;
    EXPECT_EQ(JNI_OnLoad(&jvm.vm, nullptr), JNI_ERR);
    // 0x10006 is the value of JNI_VERSION_1_6.
    EXPECT_EQ(FakeJvm::askedVersion, 0x10006);
    EXPECT_EQ(g_sVm.load(), nullptr);
}

TEST(FrameCallbackJvmTest, OnLoadKeepsTheVm)
{
    FakeJvm jvm;
    EXPECT_EQ(JNI_OnLoad(&jvm.vm, nullptr), 0x10006);
    EXPECT_EQ(g_sVm.load(), &jvm.vm);
}

TEST(FrameCallbackJvmTest, CallbackAddressIsDispatchBufferForTheReceiver)
{
    FakeJvm jvm;
    jlong address = Java_com_corvane_abilitymanagement_MainFrame_nativeGetPreviewCallbackRef(&jvm.env, jvm.receiver);
    EXPECT_EQ(address, reinterpret_cast<jlong>(&DispatchBuffer));
    EXPECT_EQ(FakeJvm::globalRefOf, jvm.receiver);
}

TEST(FrameCallbackJvmTest, ThreadAttachedByTheCallbackIsDetachedAlsoWhenNothingIsDelivered)
{
    FakeJvm jvm;
    jvm.Register();
    // Set after Register so that JNI_OnLoad still succeeds and only the callback finds its thread
    // detached.
    FakeJvm::getEnvResult = JNI_EDETACHED;
    DispatchBuffer(kPixels, 2, 1, 0, 0, 2, 1);  // the fake receiver has no onVYNBufferReady
    EXPECT_EQ(FakeJvm::attachCalls, 1);
    EXPECT_EQ(FakeJvm::detachCalls, 1);
    EXPECT_EQ(FakeJvm::deletedLocalRefs, 2);  // the receiver's class, at the registration and at the frame
}

TEST(FrameCallbackJvmTest, ThreadAlreadyAttachedStaysAttached)
{
    FakeJvm jvm;
    jvm.Register();
    DispatchBuffer(kPixels, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(FakeJvm::getEnvCalls, 2);  // JNI_OnLoad's and the callback's
    EXPECT_EQ(FakeJvm::attachCalls, 0);
    EXPECT_EQ(FakeJvm::detachCalls, 0);
}

TEST(FrameCallbackJvmTest, NegativeSizesAreNoFrame)
{
    FakeJvm jvm;
    jvm.Register();
    // A width of -1, then a height of -1; getEnvCalls staying at 1 shows the callback returns
    // before touching the VM.
    DispatchBuffer(kPixels, 2, 1, 0, 0, -1, 1);
    DispatchBuffer(kPixels, 2, 1, 0, 0, 1, -1);
    EXPECT_EQ(FakeJvm::getEnvCalls, 1);  // only JNI_OnLoad's
}

TEST(FrameCallbackJvmTest, NothingHappensOutsideAJvm)
{
    FakeJvm jvm;
    jvm.Register();
    // Cleared after registration, as when the library runs without a loaded JVM.
    g_sVm = nullptr;
    DispatchBuffer(kPixels, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(FakeJvm::getEnvCalls, 1);
}
