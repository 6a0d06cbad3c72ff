package com.corvane.ide.tavel.utils;

/** Listening end of a previewer command pipe, as the IDE declares it. */
public class LocalReadAndWriteByNativeService {
    static {
        System.loadLibrary("murlin");
    }

    public native long nativeCreateNamePipe(String name, int openMode, int transMode, int id);

    public native long nativeWaitForConnect(long handle);

    public native int nativeRead(long descriptor, byte[] buffer, int size);

    public native long nativeWrite(long handle, byte[] data, int length);

    public native int nativeDisconnectFromServer(long descriptor);

    public native void nativeCloseHandle(long descriptor);
}
