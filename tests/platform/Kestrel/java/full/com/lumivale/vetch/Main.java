package com.lumivale.vetch;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * The IDE's main class as the tests see it: writes what it was started with to the
 * file named by KESTREL_TEST_RECORD (whole, once it is complete; "--property=NAME"
 * adds a line with that system property's value), then acts on its
 * arguments: "--exit=N" calls System.exit(N), "--throw" throws, "--wait-for-stop"
 * returns once the file named by KESTREL_TEST_STOP exists, "--sleep" sleeps.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) throws Exception {
        List<String> lines = new ArrayList<>();
        lines.add("cwd=" + System.getProperty("user.dir"));
        lines.add("initial=" + System.getenv("VETCH_INITIAL_DIRECTORY"));
        lines.add("loader=" + ClassLoader.getSystemClassLoader().getClass().getName());
        lines.add("vmOptionsFile=" + System.getProperty("qv.vmOptionsFile"));
        lines.add("nativeLauncher=" + System.getProperty("ide.native.launcher"));
        for (String arg : args) {
            lines.add("arg=" + arg);
            if (arg.startsWith("--property=")) {
                String name = arg.substring("--property=".length());
                lines.add("property=" + System.getProperty(name));
            }
        }
        Path record = Path.of(System.getenv("KESTREL_TEST_RECORD"));
        Path partial = Path.of(record + ".partial");
        Files.write(partial, lines, StandardCharsets.UTF_8);
        Files.move(partial, record, StandardCopyOption.ATOMIC_MOVE);

        for (String arg : args) {
            if (arg.startsWith("--exit=")) {
                System.exit(Integer.parseInt(arg.substring("--exit=".length())));
            } else if (arg.equals("--throw")) {
                throw new IllegalStateException("asked to throw");
            } else if (arg.equals("--wait-for-stop")) {
                Path stop = Path.of(System.getenv("KESTREL_TEST_STOP"));
                long deadline = System.nanoTime() + TimeUnit.MINUTES.toNanos(10);
                while (!Files.exists(stop) && System.nanoTime() < deadline) {
                    Thread.sleep(20);
                }
            } else if (arg.equals("--sleep")) {
                Thread.sleep(60_000);
            }
        }
    }
}
