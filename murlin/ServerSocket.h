// Listening end of a previewer command pipe: a Unix-domain stream socket bound
// to "/tmp/" + name + "_" + id + "_commandPipe". Accepted connections are plain
// descriptors held by the caller. Every step is logged with DebugLog.
#pragma once

#include <atomic>
#include <string>

class ServerSocket {
public:
    // Passed in by the caller and not read.
    enum class OpenMode { READ_WRITE };
    enum class TransMode { TRANS_BYTE };

    ServerSocket() = default;
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;
    // Leaves the listening socket open.
    virtual ~ServerSocket() = default;

    // Binds, makes the socket file 0600 and listens. A socket file of this user
    // that an earlier server of the same name and id left, and on which nobody
    // listens, is removed first; any other file at the path (a live server's,
    // another user's, a symlink) makes it fail and is left alone.
    bool CreateNamePipe(std::string name, int id, OpenMode openMode, TransMode transMode);
    // Blocks until a client connects: its descriptor, or -1.
    long WaitForConnect();

    // Blocks until data arrives on the accepted connection `fd`: the count,
    // -2 when the peer has closed, or the negative recv result. A size of 0
    // answers 0 at once while the peer is connected.
    static long ReadData(char* buffer, unsigned long size, int fd);
    // Sends on the connection this server accepted last while it is open, on
    // the listening socket (where it fails) otherwise: the count sent, 0 for a
    // size of 2^32 or more or a closed peer, or the negative send result.
    long WriteData(const void* data, unsigned long size) const;

    // Both shut down and close a connection accepted by any server, once: a
    // descriptor that is not such an open connection is left alone.
    static void DisconnectFromServer(int fd);
    static void CloseHandleFromServer(int fd);

    std::string GetCommandPipeName(std::string name) const;
    std::string GetImagePipeName(std::string name) const;

private:
    int socketHandle = -1;
    std::string path;
    std::atomic<int> lastConnection{-1};
};
