package com.lumivale.ide;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;

/**
 * Receives the command lines that later starts hand over. Appends each call to the
 * file named by KESTREL_TEST_FORWARDED, with the process id of the IDE that
 * received it, and answers 42, or N for an argument "--result=N"; "--throw"
 * throws, "--slow" answers only after three seconds, "--delay=N" after N
 * milliseconds, and "--halt=N" ends the whole process with N without answering.
 */
public final class WindowsCommandLineProcessor {
    private WindowsCommandLineProcessor() {
    }

    public static synchronized int processWindowsLauncherCommandLine(String currentDirectory, String[] args)
            throws IOException, InterruptedException {
        List<String> lines = new ArrayList<>();
        lines.add("call");
        lines.add("dir=" + currentDirectory);
        for (String arg : args) {
            lines.add("arg=" + arg);
        }
        Thread thread = Thread.currentThread();
        lines.add("thread=" + thread.getName() + (thread.isDaemon() ? " (daemon)" : ""));
        lines.add("ide=" + ProcessHandle.current().pid());
        lines.add("end");
        Files.write(Path.of(System.getenv("KESTREL_TEST_FORWARDED")), lines, StandardCharsets.UTF_8,
                StandardOpenOption.CREATE, StandardOpenOption.APPEND);

        int result = 42;
        for (String arg : args) {
            if (arg.startsWith("--result=")) {
                result = Integer.parseInt(arg.substring("--result=".length()));
            } else if (arg.equals("--throw")) {
                throw new IllegalStateException("asked to throw");
            } else if (arg.equals("--slow")) {
                Thread.sleep(3_000);
            } else if (arg.startsWith("--delay=")) {
                Thread.sleep(Long.parseLong(arg.substring("--delay=".length())));
            } else if (arg.startsWith("--halt=")) {
                Runtime.getRuntime().halt(Integer.parseInt(arg.substring("--halt=".length())));
            }
        }
        return result;
    }
}
