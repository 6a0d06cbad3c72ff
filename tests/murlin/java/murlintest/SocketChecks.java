package murlintest;

import com.corvane.ide.tavel.utils.LocalReadAndWriteByNative;
import com.corvane.ide.tavel.utils.LocalReadAndWriteByNativeService;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * Command pipe scenarios through the natives. Arguments: the scenario, then the
 * pipe name, then (for the server side) the id. Prints PASS when it holds.
 */
public final class SocketChecks {
    private static final LocalReadAndWriteByNative CLIENT = new LocalReadAndWriteByNative();
    private static final LocalReadAndWriteByNativeService SERVICE = new LocalReadAndWriteByNativeService();
    private static final long DEADLINE_MS = 20_000;

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "client-server" -> clientServer(args[1], Integer.parseInt(args[2]));
            case "read-bounds" -> readBounds(args[1], Integer.parseInt(args[2]));
            case "closed-twice" -> closedTwice(args[1], Integer.parseInt(args[2]));
            case "only-read-bytes-change" -> onlyReadBytesChange(args[1], Integer.parseInt(args[2]));
            case "read-nothing" -> readNothing(args[1], Integer.parseInt(args[2]));
            case "nobody-listens" -> nobodyListens(args[1]);
            case "client" -> client(args[1]);
            case "server" -> server(args[1], Integer.parseInt(args[2]));
            default -> Check.that(false, "unknown scenario " + args[0]);
        }
        Check.pass();
    }

    private static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static CompletableFuture<Long> acceptLater(long server) {
        return CompletableFuture.supplyAsync(() -> SERVICE.nativeWaitForConnect(server));
    }

    private static long connect(String name) {
        long handle = CLIENT.nativeConnectServer(name, 0, 0);
        Check.that(handle != 0, "connect to " + name);
        return handle;
    }

    /** Polls the client's non-blocking read until `count` bytes have come. */
    private static byte[] clientReceive(long handle, int count) throws InterruptedException {
        ByteArrayOutputStream received = new ByteArrayOutputStream();
        byte[] buffer = new byte[64];
        long end = System.currentTimeMillis() + DEADLINE_MS;
        while (received.size() < count && System.currentTimeMillis() < end) {
            int n = CLIENT.nativeRead(handle, buffer, Math.min(buffer.length, count - received.size()));
            Check.that(n >= 0, "client read " + n);
            received.write(buffer, 0, n);
            if (n == 0) {
                Thread.sleep(10);
            }
        }
        return received.toByteArray();
    }

    /** Polls the client's read until a NUL has come; the text before it. */
    private static String clientReceiveText(long handle) throws InterruptedException {
        StringBuilder text = new StringBuilder();
        byte[] one = new byte[1];
        long end = System.currentTimeMillis() + DEADLINE_MS;
        while (System.currentTimeMillis() < end) {
            int n = CLIENT.nativeRead(handle, one, 1);
            if (n == 1 && one[0] == 0) {
                return text.toString();
            }
            if (n == 1) {
                text.append((char) one[0]);
            } else {
                Thread.sleep(10);
            }
        }
        Check.that(false, "no NUL after " + text);
        return null;
    }

    /** Reads blocking on an accepted connection until a NUL; the text before it. */
    private static String serverReceiveText(long fd) {
        ByteArrayOutputStream received = new ByteArrayOutputStream();
        byte[] buffer = new byte[64];
        while (true) {
            int n = SERVICE.nativeRead(fd, buffer, buffer.length);
            Check.that(n > 0, "server read " + n + " after " + received);
            for (int i = 0; i < n; i++) {
                if (buffer[i] == 0) {
                    return received.toString(StandardCharsets.UTF_8);
                }
                received.write(buffer[i]);
            }
        }
    }

    private static void clientServer(String name, int id) throws Exception {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        Check.equal(0, SERVICE.nativeCreateNamePipe(name, 0, 0, id), "create over a file in use");
        CompletableFuture<Long> accepted = acceptLater(server);
        long client = connect(name + "_" + id);
        long fd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);
        Check.that(fd >= 0, "accepted " + fd);

        Check.equal(0, CLIENT.nativeRead(client, new byte[8], 8), "read with nothing waiting");
        Check.equal(5, CLIENT.nativeWrite(client, bytes("ping\0"), 5), "client write");
        Check.that(serverReceiveText(fd).equals("ping"), "server received ping");
        Check.equal(4, SERVICE.nativeWrite(server, bytes("pong"), 4), "server write");
        Check.that(Arrays.equals(bytes("pong"), clientReceive(client, 4)), "client received pong");

        Check.equal(0, CLIENT.nativeDisconnectFromServer(client), "client disconnect");
        Check.equal(-2, SERVICE.nativeRead(fd, new byte[8], 8), "server read after the client left");
        Check.equal(0, CLIENT.nativeRead(client, new byte[8], 8), "client read after its disconnect");
        Check.equal(0, CLIENT.nativeDisconnectFromServer(client), "second client disconnect");
        SERVICE.nativeCloseHandle(fd);
        Check.equal(0, SERVICE.nativeDisconnectFromServer(fd), "disconnect of a closed connection");
    }

    private static void readBounds(String name, int id) throws Exception {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        CompletableFuture<Long> accepted = acceptLater(server);
        long client = connect(name + "_" + id);
        long fd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);

        // Two bytes waiting, size 4 of an array of 10: the rest stays as it was.
        Check.equal(2, SERVICE.nativeWrite(server, bytes("xy"), 2), "server write");
        byte[] buffer = new byte[10];
        Arrays.fill(buffer, (byte) 7);
        Check.equal(2, CLIENT.nativeRead(client, buffer, 4), "client read");
        Check.that(Arrays.equals(new byte[] {'x', 'y', 7, 7, 7, 7, 7, 7, 7, 7}, buffer),
                "array " + Arrays.toString(buffer));

        // Sizes beyond the array, negative or without an array are refused and consume nothing.
        Check.equal(3, SERVICE.nativeWrite(server, bytes("abc"), 3), "server write");
        Check.equal(-1, CLIENT.nativeRead(client, new byte[10], 11), "client read past the array");
        Check.equal(-1, CLIENT.nativeRead(client, new byte[10], -1), "client read of a negative size");
        Check.equal(-1, CLIENT.nativeRead(client, null, 0), "client read without an array");
        Check.that(Arrays.equals(bytes("abc"), clientReceive(client, 3)), "nothing consumed");

        Check.equal(0, CLIENT.nativeWrite(client, new byte[10], 11), "client write past the array");
        Check.equal(0, CLIENT.nativeWrite(client, new byte[10], -1), "client write of a negative length");
        Check.equal(0, SERVICE.nativeWrite(server, new byte[10], 11), "server write past the array");
        Check.equal(2, CLIENT.nativeWrite(client, bytes("ok"), 2), "client write");
        Check.equal(-1, SERVICE.nativeRead(fd, new byte[10], 11), "server read past the array");
        byte[] two = new byte[2];
        Check.equal(2, SERVICE.nativeRead(fd, two, 2), "server read");
        Check.that(Arrays.equals(bytes("ok"), two), "nothing consumed by the refused server read");

        // Handle 0 (a failed connect or create) is refused too.
        Check.equal(-1, CLIENT.nativeRead(0, new byte[4], 4), "read on handle 0");
        Check.equal(0, CLIENT.nativeWrite(0, new byte[4], 4), "write on handle 0");
        Check.equal(0, CLIENT.nativeDisconnectFromServer(0), "disconnect of handle 0");
        Check.equal(-1, SERVICE.nativeWaitForConnect(0), "wait on handle 0");
        Check.equal(0, SERVICE.nativeWrite(0, new byte[4], 4), "server write on handle 0");

        CLIENT.nativeDisconnectFromServer(client);
        SERVICE.nativeCloseHandle(fd);
    }

    // Descriptor numbers are reused by the next socket; an old handle or
    // descriptor must not close the socket that now holds its number.
    private static void closedTwice(String name, int id) throws Exception {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        String pipe = name + "_" + id;

        CompletableFuture<Long> accepted = acceptLater(server);
        long first = connect(pipe);
        long firstFd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);
        Check.equal(0, CLIENT.nativeDisconnectFromServer(first), "first disconnect");
        accepted = acceptLater(server);
        long second = connect(pipe);
        long secondFd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);
        Check.equal(0, CLIENT.nativeDisconnectFromServer(first), "the first handle again");
        Check.equal(3, CLIENT.nativeWrite(second, bytes("one"), 3), "write of the second client");
        Check.equal(3, SERVICE.nativeRead(secondFd, new byte[8], 8), "read from the second client");

        Check.equal(-2, SERVICE.nativeRead(firstFd, new byte[8], 8), "end of the first connection");
        SERVICE.nativeCloseHandle(firstFd);
        accepted = acceptLater(server);
        long third = connect(pipe);
        long thirdFd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);
        // The old number may name the third client's socket (or any file) now;
        // only when the server accepted it again is it a connection to close.
        if (thirdFd != firstFd) {
            Check.equal(0, SERVICE.nativeDisconnectFromServer(firstFd), "the first descriptor again");
            SERVICE.nativeCloseHandle(firstFd);
        }
        Check.equal(3, CLIENT.nativeWrite(third, bytes("two"), 3), "write of the third client");
        Check.equal(3, SERVICE.nativeRead(thirdFd, new byte[8], 8), "read from the third client");

        for (long handle : new long[] {second, third}) {
            CLIENT.nativeDisconnectFromServer(handle);
        }
        for (long fd : new long[] {secondFd, thirdFd}) {
            SERVICE.nativeCloseHandle(fd);
        }
    }

    /** Waits until `thread` runs the native method `name`. */
    private static void waitUntilIn(Thread thread, String name) throws InterruptedException {
        long end = System.currentTimeMillis() + DEADLINE_MS;
        while (System.currentTimeMillis() < end) {
            StackTraceElement[] stack = thread.getStackTrace();
            if (stack.length > 0 && stack[0].isNativeMethod() && stack[0].getMethodName().equals(name)) {
                return;
            }
            Thread.sleep(1);
        }
        Check.that(false, thread.getName() + " never entered " + name);
    }

    // Java may change the elements of an array that a read does not reach
    // while the read waits: the read stores only the bytes it received.
    private static void onlyReadBytesChange(String name, int id) throws Exception {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        CompletableFuture<Long> accepted = acceptLater(server);
        long client = connect(name + "_" + id);
        long fd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);

        byte[] buffer = new byte[16];
        int[] count = {Integer.MIN_VALUE};
        Thread reader = new Thread(() -> count[0] = SERVICE.nativeRead(fd, buffer, 4), "reader");
        reader.start();
        waitUntilIn(reader, "nativeRead");
        buffer[10] = 42;
        Check.equal(4, CLIENT.nativeWrite(client, bytes("abcd"), 4), "client write");
        reader.join(DEADLINE_MS);
        Check.equal(4, count[0], "server read");
        Check.that(Arrays.equals(new byte[] {'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0, 0}, buffer),
                "array " + Arrays.toString(buffer));

        CLIENT.nativeDisconnectFromServer(client);
        SERVICE.nativeCloseHandle(fd);
    }

    // A read of size 0 answers 0 at once on both ends and takes no byte.
    private static void readNothing(String name, int id) throws Exception {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        CompletableFuture<Long> accepted = acceptLater(server);
        long client = connect(name + "_" + id);
        long fd = accepted.get(DEADLINE_MS, TimeUnit.MILLISECONDS);

        CompletableFuture<Integer> nothing = CompletableFuture.supplyAsync(() -> SERVICE.nativeRead(fd, new byte[8], 0));
        Integer idle = null;
        try {
            idle = nothing.get(DEADLINE_MS, TimeUnit.MILLISECONDS);
        } catch (TimeoutException waited) {
            CLIENT.nativeWrite(client, bytes("!"), 1);  // let the read end
            Check.that(false, "the server's read of size 0 waited for a byte, then gave " + nothing.get());
        }
        Check.equal(0, idle, "server read of size 0 with nothing waiting");
        Check.equal(0, CLIENT.nativeRead(client, new byte[8], 0), "client read of size 0 with nothing waiting");

        Check.equal(2, CLIENT.nativeWrite(client, bytes("ab"), 2), "client write");
        Check.equal(2, SERVICE.nativeWrite(server, bytes("cd"), 2), "server write");
        Check.equal(0, SERVICE.nativeRead(fd, new byte[8], 0), "server read of size 0 with bytes waiting");
        Check.equal(0, CLIENT.nativeRead(client, new byte[8], 0), "client read of size 0 with bytes waiting");
        byte[] two = new byte[2];
        Check.equal(2, SERVICE.nativeRead(fd, two, 2), "server read");
        Check.that(Arrays.equals(bytes("ab"), two), "server bytes " + Arrays.toString(two));
        Check.that(Arrays.equals(bytes("cd"), clientReceive(client, 2)), "client bytes");

        CLIENT.nativeDisconnectFromServer(client);
        Check.equal(-2, SERVICE.nativeRead(fd, new byte[8], 0), "server read of size 0 after the client left");
        SERVICE.nativeCloseHandle(fd);
    }

    private static void nobodyListens(String name) {
        Check.equal(0, CLIENT.nativeConnectServer(name, 0, 0), "connect with nobody listening");
        String tooLong = "n".repeat(120);
        Check.equal(0, CLIENT.nativeConnectServer(tooLong, 0, 0), "connect with a name too long");
        Check.equal(0, SERVICE.nativeCreateNamePipe(tooLong, 0, 0, 1), "create with a name too long");
    }

    /** Talks to a server of another process: sends a request, prints the reply. */
    private static void client(String pipe) throws Exception {
        long handle = connect(pipe);
        Check.equal(16, CLIENT.nativeWrite(handle, bytes("hello from java\0"), 16), "request");
        System.out.println("reply=" + clientReceiveText(handle));
        Check.equal(0, CLIENT.nativeDisconnectFromServer(handle), "disconnect");
    }

    /** Serves one client of another process: prints its request, replies, waits for its end. */
    private static void server(String name, int id) {
        long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
        Check.that(server != 0, "create");
        long fd = SERVICE.nativeWaitForConnect(server);
        Check.that(fd >= 0, "accepted " + fd);
        System.out.println("request=" + serverReceiveText(fd));
        byte[] reply = bytes("hello from java server\0");
        Check.equal(reply.length, SERVICE.nativeWrite(server, reply, reply.length), "reply");
        System.out.println("end=" + SERVICE.nativeRead(fd, new byte[8], 8));
        SERVICE.nativeDisconnectFromServer(fd);
    }
}
