// Everything libmurlin.so exports: the load hook and the native methods of the
// IDE's Java classes. The definitions include this header, so a definition that
// drifts from these declarations does not compile.
#pragma once

#include <jni.h>

extern "C" {

// Keeps the JavaVM for later frame threads and asks for JNI 1.6; the load fails when no
// environment of that version exists.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);

// Client side: com.corvane.ide.tavel.utils.LocalReadAndWriteByNative
JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeConnectServer(
    JNIEnv* env, jobject self, jstring name, jint openMode, jint transMode);
// Never blocks: -1 for a null handle or a size outside the array, otherwise the LocalSocket read
// count, 0 when nothing waits.
JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeRead(
    JNIEnv* env, jobject self, jlong handle, jbyteArray buffer, jint size);
// The send count cut to 32 bits, or 0 for a null handle or a length outside the array.
JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeWrite(
    JNIEnv* env, jobject self, jlong handle, jbyteArray data, jint length);
// Closes the socket but leaves the LocalSocket allocated; always returns 0.
JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNative_nativeDisconnectFromServer(
    JNIEnv* env, jobject self, jlong handle);

// Server side: com.corvane.ide.tavel.utils.LocalReadAndWriteByNativeService
JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeCreateNamePipe(
    JNIEnv* env, jobject self, jstring name, jint openMode, jint transMode, jint id);
// Blocks in accept; the descriptor it returns is what the descriptor-taking natives below expect,
// -1 on failure.
JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeWaitForConnect(
    JNIEnv* env, jobject self, jlong handle);
// Blocks on an accepted descriptor; -2 once its peer has closed.
JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeRead(
    JNIEnv* env, jobject self, jlong descriptor, jbyteArray buffer, jint size);
// Takes the server handle, not a descriptor, and sends on that server's last accepted connection.
JNIEXPORT jlong JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeWrite(
    JNIEnv* env, jobject self, jlong handle, jbyteArray data, jint length);
// Like nativeCloseHandle, closes only a still-registered connection, so repeating it on a number
// does nothing.
JNIEXPORT jint JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeDisconnectFromServer(
    JNIEnv* env, jobject self, jlong descriptor);
JNIEXPORT void JNICALL Java_com_corvane_ide_tavel_utils_LocalReadAndWriteByNativeService_nativeCloseHandle(
    JNIEnv* env, jobject self, jlong descriptor);

// Preview frames: com.corvane.abilitymanagement.MainFrame
JNIEXPORT jlong JNICALL Java_com_corvane_abilitymanagement_MainFrame_nativeGetPreviewCallbackRef(
    JNIEnv* env, jobject self);

}  // extern "C"
