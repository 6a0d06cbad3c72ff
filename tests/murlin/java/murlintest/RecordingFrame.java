package murlintest;

import com.corvane.abilitymanagement.MainFrame;
import java.util.ArrayList;
import java.util.List;
import zunde.media.image.common.Rect;

/** A frame receiver that keeps what it is given, with the thread it came on. */
final class RecordingFrame extends MainFrame {
    final List<int[]> pixels = new ArrayList<>();
    final List<Rect> rects = new ArrayList<>();
    final List<Thread> threads = new ArrayList<>();
    /** Set: each frame is kept, then refused with an exception. */
    volatile boolean throwing;

    public synchronized void onVYNBufferReady(int[] framePixels, Rect rect) {
        pixels.add(framePixels);
        rects.add(rect);
        threads.add(Thread.currentThread());
        if (throwing) {
            throw new IllegalStateException("frame " + pixels.size() + " refused");
        }
    }

    synchronized int frames() {
        return pixels.size();
    }
}
