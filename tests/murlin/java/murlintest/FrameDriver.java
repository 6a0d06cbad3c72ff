package murlintest;

/** Stands for the previewer engine: calls the frame callback at an address. */
final class FrameDriver {
    static {
        System.loadLibrary("murlin_test_driver");
    }

    private FrameDriver() {}

    /**
     * Calls it on a new native thread that the JVM has never seen and waits for
     * that thread; returns whether the thread was still attached to the JVM after the call.
     */
    static native boolean callOnNewThread(long address, byte[] pixels, int stride, int x, int y, int width,
            int height);

    /**
     * Calls it once per element of widths and heights, in order, on one new native
     * thread that attaches itself to the JVM first and stays attached until the last
     * call has returned, as an engine that keeps its thread attached does.
     */
    static native void callOnAttachedThread(long address, byte[] pixels, int stride, int x, int y, int[] widths,
            int[] heights);

    /** Calls it on the calling Java thread. */
    static native void callOnThisThread(long address, byte[] pixels, int stride, int x, int y, int width,
            int height);
}
