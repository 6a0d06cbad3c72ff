package murlinloader;

import java.io.File;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Arrays;

/**
 * Runs a scenario the way an IDE plugin runs: its classes, MainFrame and Rect
 * among them, come from a class loader of their own that the system class
 * loader cannot see. Arguments: the plugin's class directory, the main class,
 * then the scenario's own arguments. Only this class is on the class path.
 */
public final class PluginLauncher {
    private PluginLauncher() {}

    public static void main(String[] args) throws Exception {
        try {
            ClassLoader.getSystemClassLoader().loadClass("zunde.media.image.common.Rect");
            System.out.println("FAILED: the system class loader sees the plugin's classes");
            System.exit(1);
        } catch (ClassNotFoundException expected) {
            // as a plugin's classes are
        }
        URL classes = new File(args[0]).toURI().toURL();
        try (URLClassLoader plugin = new URLClassLoader(new URL[] {classes}, ClassLoader.getPlatformClassLoader())) {
            Class<?> scenario = Class.forName(args[1], true, plugin);
            String[] scenarioArgs = Arrays.copyOfRange(args, 2, args.length);
            scenario.getMethod("main", String[].class).invoke(null, (Object) scenarioArgs);
        } catch (InvocationTargetException failed) {
            throw new RuntimeException(failed.getCause());
        }
    }
}
