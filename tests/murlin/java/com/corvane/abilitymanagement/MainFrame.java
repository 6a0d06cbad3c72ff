package com.corvane.abilitymanagement;

/**
 * Registers itself as the receiver of preview frames. This one has no
 * onVYNBufferReady, so it also stands for a receiver that lacks it;
 * murlintest.RecordingFrame adds the method.
 */
public class MainFrame {
    static {
        System.loadLibrary("murlin");
    }

    public native long nativeGetPreviewCallbackRef();
}
