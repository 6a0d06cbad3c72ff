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

    public synchronized void onVYNBufferReady(int[] framePixels, Rect rect) {
        pixels.add(framePixels);
        rects.add(rect);
        threads.add(Thread.currentThread());
    }

    synchronized int frames() {
        return pixels.size();
    }
}
