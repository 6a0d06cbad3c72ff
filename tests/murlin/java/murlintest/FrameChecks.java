package murlintest;

import com.corvane.abilitymanagement.MainFrame;
import java.util.Arrays;
import zunde.media.image.common.Rect;

/** Preview frame scenarios; the first argument names one. Prints PASS when it holds. */
public final class FrameChecks {
    // Stride 4, one row: pixels 1 and 2 hold 10 20 30 40 and 50 60 70 80.
    private static final byte[] PIXELS = {1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80, 5, 6, 7, 8};
    // Bytes from the most to the least significant: 30 20 10 40 and 70 60 50 80.
    private static final int[] PACKED = {0x1E140A28, 0x463C3250};

    public static void main(String[] args) {
        switch (args[0]) {
            case "new-thread" -> newThread();
            case "this-thread" -> thisThread();
            case "width-zero" -> widthZero();
            case "second-receiver" -> secondReceiver();
            case "no-method" -> noMethod();
            case "negative-size" -> negativeSize();
            case "throwing-receiver" -> throwingReceiver();
            case "frame-too-large-for-the-heap" -> frameTooLargeForTheHeap();
            default -> Check.that(false, "unknown scenario " + args[0]);
        }
        Check.pass();
    }

    private static void checkFrame(RecordingFrame frame, int index, int[] pixels, Rect rect) {
        Check.that(Arrays.equals(pixels, frame.pixels.get(index)),
                "pixels " + Arrays.toString(frame.pixels.get(index)));
        Rect got = frame.rects.get(index);
        Check.that(got.x == rect.x && got.y == rect.y && got.width == rect.width && got.height == rect.height,
                "rect " + got);
    }

    private static void newThread() {
        RecordingFrame frame = new RecordingFrame();
        long address = frame.nativeGetPreviewCallbackRef();
        Check.that(address != 0, "callback address");
        for (int call = 0; call < 3; call++) {
            boolean attached = FrameDriver.callOnNewThread(address, PIXELS, 4, 1, 0, 2, 1);
            Check.that(!attached, "the engine thread is detached again after the call");
        }
        Check.equal(3, frame.frames(), "frames delivered");
        checkFrame(frame, 2, PACKED, new Rect(1, 0, 2, 1));
        Check.that(frame.threads.get(0) != Thread.currentThread(), "delivered on the engine thread");
    }

    private static void thisThread() {
        RecordingFrame frame = new RecordingFrame();
        FrameDriver.callOnThisThread(frame.nativeGetPreviewCallbackRef(), PIXELS, 4, 1, 0, 2, 1);
        Check.equal(1, frame.frames(), "frames delivered");
        checkFrame(frame, 0, PACKED, new Rect(1, 0, 2, 1));
        Check.that(frame.threads.get(0) == Thread.currentThread(), "delivered on the calling thread");
    }

    private static void widthZero() {
        RecordingFrame frame = new RecordingFrame();
        FrameDriver.callOnNewThread(frame.nativeGetPreviewCallbackRef(), PIXELS, 4, 1, 0, 0, 1);
        Check.equal(1, frame.frames(), "frames delivered");
        checkFrame(frame, 0, new int[0], new Rect(1, 0, 0, 1));
    }

    private static void secondReceiver() {
        RecordingFrame first = new RecordingFrame();
        RecordingFrame second = new RecordingFrame();
        long firstAddress = first.nativeGetPreviewCallbackRef();
        long secondAddress = second.nativeGetPreviewCallbackRef();
        Check.equal(firstAddress, secondAddress, "one callback");
        FrameDriver.callOnNewThread(firstAddress, PIXELS, 4, 1, 0, 2, 1);
        Check.equal(0, first.frames(), "frames of the replaced receiver");
        Check.equal(1, second.frames(), "frames of the second receiver");
    }

    private static void noMethod() {
        MainFrame frame = new MainFrame();
        long address = frame.nativeGetPreviewCallbackRef();
        Check.that(!FrameDriver.callOnNewThread(address, PIXELS, 4, 1, 0, 2, 1),
                "an engine thread is detached also when nothing could be delivered");
        try {
            FrameDriver.callOnThisThread(address, PIXELS, 4, 1, 0, 2, 1);
            Check.that(false, "a NoSuchMethodError is left pending on a Java thread");
        } catch (NoSuchMethodError expected) {
            Check.that(expected.getMessage().contains("onVYNBufferReady"), "error " + expected);
        }
    }

    // The receiver throws at every frame: each exception is cleared on the engine's
    // thread, which stays attached, and on a Java thread, and the later frames come.
    private static void throwingReceiver() {
        RecordingFrame frame = new RecordingFrame();
        frame.throwing = true;
        long address = frame.nativeGetPreviewCallbackRef();
        FrameDriver.callOnAttachedThread(address, PIXELS, 4, 1, 0, new int[] {2, 2, 2}, new int[] {1, 1, 1});
        Check.equal(3, frame.frames(), "frames delivered on the engine thread");
        checkFrame(frame, 2, PACKED, new Rect(1, 0, 2, 1));
        FrameDriver.callOnThisThread(address, PIXELS, 4, 1, 0, 2, 1);
        Check.equal(4, frame.frames(), "frames delivered");
    }

    // A frame whose array does not fit the heap (-Xmx64m) is not delivered; the
    // frame after it is.
    private static void frameTooLargeForTheHeap() {
        RecordingFrame frame = new RecordingFrame();
        long address = frame.nativeGetPreviewCallbackRef();
        FrameDriver.callOnAttachedThread(address, PIXELS, 4, 1, 0, new int[] {8192, 2}, new int[] {8192, 1});
        Check.equal(1, frame.frames(), "frames delivered");
        checkFrame(frame, 0, PACKED, new Rect(1, 0, 2, 1));
    }

    private static void negativeSize() {
        RecordingFrame frame = new RecordingFrame();
        long address = frame.nativeGetPreviewCallbackRef();
        FrameDriver.callOnNewThread(address, PIXELS, 4, 1, 0, -1, 1);
        FrameDriver.callOnThisThread(address, PIXELS, 4, 1, 0, 2, -1);
        Check.equal(0, frame.frames(), "frames delivered");
    }
}
