// Preview frames: the engine calls DispatchBuffer, whose address Java obtains
// through MainFrame.nativeGetPreviewCallbackRef, once per rendered frame.
#pragma once

#include <atomic>
#include <jni.h>

// The process's JavaVM, kept by JNI_OnLoad; null until a JVM loads the library.
extern std::atomic<JavaVM*> g_sVm;

extern "C" {

// Hands the rectangle (x, y, width, height) of a buffer of 4-byte pixels, rows
// of `stride` pixels, to the registered Java object as packed integers and a
// Rect. Callable from any thread, one at a time; the third argument is not read.
// The receiver's method and the Rect class are those its registering Java
// thread found, so receivers loaded by any class loader get frames. An exception
// that handing the frame over raises (the receiver's own) is logged on standard
// error and cleared, so the thread can take the next frame.
void DispatchBuffer(const unsigned char* pixels, int stride, int /*notRead*/, int x, int y, int width,
                    int height);

// Writes the rectangle's width x height packed pixels row by row into `out`.
// A pixel with bytes b0 b1 b2 b3 becomes b2 << 24 | b1 << 16 | b0 << 8 | b3
// (B, G, R, A bytes give 0xRRGGBBAA). Nothing happens when `width` is below 1;
// the fourth argument is not read.
void FillIntArray(int* out, const unsigned char* pixels, int stride, int /*notRead*/, int x, int y, int width,
                  int height);

}  // extern "C"
