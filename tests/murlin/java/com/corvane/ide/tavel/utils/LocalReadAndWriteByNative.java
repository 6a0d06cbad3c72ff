package com.corvane.ide.tavel.utils;

/** Client end of a previewer command pipe, as the IDE declares it. */
public class LocalReadAndWriteByNative {
    static {
        System.loadLibrary("murlin");
    }

    public native long nativeConnectServer(String name, int openMode, int transMode);

    public native int nativeRead(long handle, byte[] buffer, int size);

    public native long nativeWrite(long handle, byte[] data, int length);

    public native int nativeDisconnectFromServer(long handle);
}
