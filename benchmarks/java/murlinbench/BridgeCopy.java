package murlinbench;

import com.corvane.ide.tavel.utils.LocalReadAndWriteByNative;
import com.corvane.ide.tavel.utils.LocalReadAndWriteByNativeService;
import java.util.concurrent.CompletableFuture;

/** The Java side of the bridge benchmark: bytes moved through the natives as the IDE moves them. */
public final class BridgeCopy {
    private static final LocalReadAndWriteByNative CLIENT = new LocalReadAndWriteByNative();
    private static final LocalReadAndWriteByNativeService SERVICE = new LocalReadAndWriteByNativeService();

    private BridgeCopy() {}

    /** A client connected to a server of this JVM, with the server's end of the connection. */
    private record Pipe(long server, long client, long fd) {
        static Pipe open(String name, int id) throws Exception {
            long server = SERVICE.nativeCreateNamePipe(name, 0, 0, id);
            if (server == 0) {
                throw new IllegalStateException("cannot create the pipe " + name + "_" + id);
            }
            CompletableFuture<Long> accepted = CompletableFuture.supplyAsync(() -> SERVICE.nativeWaitForConnect(server));
            long client = CLIENT.nativeConnectServer(name + "_" + id, 0, 0);
            if (client == 0) {
                throw new IllegalStateException("cannot connect to " + name + "_" + id);
            }
            return new Pipe(server, client, accepted.get());
        }

        void close() {
            CLIENT.nativeDisconnectFromServer(client);
            SERVICE.nativeCloseHandle(fd);
        }
    }

    /**
     * Writes `total` bytes with the client's nativeWrite and reads them with the
     * server's nativeRead, both through arrays of `arraySize` bytes; returns the bytes read.
     */
    public static long clientToServer(String name, int id, int arraySize, long total) throws Exception {
        Pipe pipe = Pipe.open(name, id);
        CompletableFuture<Long> reader = CompletableFuture.supplyAsync(() -> {
            byte[] buffer = new byte[arraySize];
            long received = 0;
            for (int n; received < total && (n = SERVICE.nativeRead(pipe.fd, buffer, arraySize)) > 0;) {
                received += n;
            }
            return received;
        });
        byte[] data = new byte[arraySize];
        for (long sent = 0, n; sent < total; sent += n) {
            n = CLIENT.nativeWrite(pipe.client, data, (int) Math.min(arraySize, total - sent));
            if (n <= 0) {
                throw new IllegalStateException("client write gave " + n);
            }
        }
        long received = reader.get();
        pipe.close();
        return received;
    }

    /** Polls the client's nativeRead `polls` times with nothing waiting; returns the bytes read. */
    public static long emptyPolls(String name, int id, int arraySize, long polls) throws Exception {
        Pipe pipe = Pipe.open(name, id);
        byte[] buffer = new byte[arraySize];
        long received = 0;
        for (long poll = 0; poll < polls; poll++) {
            received += CLIENT.nativeRead(pipe.client, buffer, arraySize);
        }
        pipe.close();
        return received;
    }
}
