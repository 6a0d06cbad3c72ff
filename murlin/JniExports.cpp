// The load hook and the socket natives. Handles given to Java are the addresses
// of LocalSocket and ServerSocket objects, kept until the process ends; accepted
// connections are given as their descriptors.
#include "JniExports.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "FrameCallback.h"
#include "LocalSocket.h"
#include "Log.h"
#include "ServerSocket.h"

std::atomic<JavaVM*> g_sVm{nullptr};

namespace {

template <class Object>
Object* FromHandle(jlong handle)
{
    return reinterpret_cast<Object*>(static_cast<intptr_t>(handle));
}

template <class Object>
jlong ToHandle(std::unique_ptr<Object> object)
{
    return static_cast<jlong>(reinterpret_cast<intptr_t>(object.release()));
}

std::optional<std::string> ToString(JNIEnv* env, jstring text)
{
    const char* chars = text != nullptr ? env->GetStringUTFChars(text, nullptr) : nullptr;
    if (chars == nullptr) {
        return std::nullopt;
    }
    std::string result(chars);
    env->ReleaseStringUTFChars(text, chars);
    return result;
}

// Whether a read or write of `size` bytes stays within the Java array. A size
// beyond the array (or below 0), or no array, is refused, so no call touches
// memory past the array's end.
bool FitsArray(JNIEnv* env, jbyteArray array, jint size)
{
    jsize length = array != nullptr ? env->GetArrayLength(array) : 0;
    if (array == nullptr || size < 0 || size > length) {
        DebugLog().stream << "refused size== " << size << " for an array of " << length << " bytes";
        return false;
    }
    return true;
}

// The native bytes between a socket and a Java array: only the bytes that move
// are copied to or from the array. A buffer of up to kKeptBytes stays with the
// thread for its next call, so a poll or a stream of chunks allocates nothing.
class TransferBuffer {
public:
    explicit TransferBuffer(size_t size)
    {
        thread_local std::unique_ptr<char[]> kept;
        thread_local size_t keptSize = 0;
        size = std::max<size_t>(size, 1);
        if (size > kKeptBytes) {
            once.reset(new (std::nothrow) char[size]);
            data = once.get();
            return;
        }
        if (size > keptSize) {
            kept.reset(new (std::nothrow) char[size]);
            keptSize = kept != nullptr ? size : 0;
        }
        data = kept.get();
    }

    // Null when the bytes could not be allocated.
    char* Data() const { return data; }

private:
    static constexpr size_t kKeptBytes = 4 << 20;
    std::unique_ptr<char[]> once;
    char* data = nullptr;
};

// `read`(bytes, size) into the array: its count, or -1 when refused. Only the
// bytes read are stored; the rest of the array stays as Java left it.
template <class Read>
jint ReadInto(JNIEnv* env, jbyteArray buffer, jint size, Read read)
{
    if (!FitsArray(env, buffer, size)) {
        return -1;
    }
    TransferBuffer bytes(size);
    if (bytes.Data() == nullptr) {
        return -1;
    }
    auto count = static_cast<jint>(read(bytes.Data(), static_cast<unsigned long>(size)));
    if (count > 0) {
        env->SetByteArrayRegion(buffer, 0, count, reinterpret_cast<const jbyte*>(bytes.Data()));
    }
    return count;
}

// `write`(bytes, length) from the array: its result cut to 32 bits, or 0 when refused.
template <class Write>
jlong WriteFrom(JNIEnv* env, jbyteArray data, jint length, Write write)
{
    if (!FitsArray(env, data, length)) {
        return 0;
    }
    TransferBuffer bytes(length);
    if (bytes.Data() == nullptr) {
        return 0;
    }
    env->GetByteArrayRegion(data, 0, length, reinterpret_cast<jbyte*>(bytes.Data()));
    return static_cast<int32_t>(write(bytes.Data(), static_cast<unsigned long>(length)));
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    g_sVm = vm;
    return JNI_VERSION_1_6;
}

JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeConnectServer(
    JNIEnv* env, jobject, jstring name, jint openMode, jint transMode)
{
    auto path = ToString(env, name);
    auto client = std::make_unique<LocalSocket>();
    if (!path || !client->ConnectToServer(*path, static_cast<LocalSocket::OpenMode>(openMode),
                                          static_cast<LocalSocket::TransMode>(transMode))) {
        return 0;
    }
    return ToHandle(std::move(client));
}

JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeRead(
    JNIEnv* env, jobject, jlong handle, jbyteArray buffer, jint size)
{
    auto* client = FromHandle<LocalSocket>(handle);
    if (client == nullptr) {
        return -1;
    }
    return ReadInto(env, buffer, size, [client](char* bytes, unsigned long count) {
        return client->ReadData(bytes, count);
    });
}

JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeWrite(
    JNIEnv* env, jobject, jlong handle, jbyteArray data, jint length)
{
    auto* client = FromHandle<LocalSocket>(handle);
    if (client == nullptr) {
        return 0;
    }
    return WriteFrom(env, data, length, [client](const char* bytes, unsigned long count) {
        return client->WriteData(bytes, count);
    });
}

JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeDisconnectFromServer(
    JNIEnv*, jobject, jlong handle)
{
    if (auto* client = FromHandle<LocalSocket>(handle)) {
        client->DisconnectFromServer();
    }
    return 0;
}

JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeCreateNamePipe(
    JNIEnv* env, jobject, jstring name, jint openMode, jint transMode, jint id)
{
    auto prefix = ToString(env, name);
    auto server = std::make_unique<ServerSocket>();
    if (!prefix || !server->CreateNamePipe(*prefix, id, static_cast<ServerSocket::OpenMode>(openMode),
                                           static_cast<ServerSocket::TransMode>(transMode))) {
        return 0;
    }
    return ToHandle(std::move(server));
}

JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeWaitForConnect(
    JNIEnv*, jobject, jlong handle)
{
    auto* server = FromHandle<ServerSocket>(handle);
    return server != nullptr ? server->WaitForConnect() : -1;
}

JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeRead(
    JNIEnv* env, jobject, jlong descriptor, jbyteArray buffer, jint size)
{
    return ReadInto(env, buffer, size, [descriptor](char* bytes, unsigned long count) {
        return ServerSocket::ReadData(bytes, count, static_cast<int>(descriptor));
    });
}

JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeWrite(
    JNIEnv* env, jobject, jlong handle, jbyteArray data, jint length)
{
    auto* server = FromHandle<ServerSocket>(handle);
    if (server == nullptr) {
        return 0;
    }
    return WriteFrom(env, data, length, [server](const char* bytes, unsigned long count) {
        return server->WriteData(bytes, count);
    });
}

JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeDisconnectFromServer(
    JNIEnv*, jobject, jlong descriptor)
{
    ServerSocket::DisconnectFromServer(static_cast<int>(descriptor));
    return 0;
}

JNIEXPORT void JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeCloseHandle(
    JNIEnv*, jobject, jlong descriptor)
{
    ServerSocket::CloseHandleFromServer(static_cast<int>(descriptor));
}

}  // extern "C"
