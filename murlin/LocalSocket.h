// Client end of a previewer command pipe: a Unix-domain stream socket connected
// to "/tmp/" + name + "_commandPipe". Every step is logged with DebugLog.
#pragma once

#include <string>

class LocalSocket {
public:
    // Passed in by the caller and not read.
    enum class OpenMode { READ_WRITE };
    enum class TransMode { TRANS_BYTE };

    LocalSocket() = default;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    virtual ~LocalSocket();

    // Connects only to a socket file of this process's user (a symlink there
    // too) whose listener runs as this user; anything else fails as a connect
    // to nobody does.
    bool ConnectToServer(std::string name, OpenMode openMode, TransMode transMode);
    // Closes the connection once and forgets its descriptor; the result of
    // close, or -1 when none is open.
    int DisconnectFromServer();

    std::string GetCommandPipeName(std::string name) const;
    std::string GetImagePipeName(std::string name) const;

    // Never blocks: 0 when nothing is waiting, for a size of 0, or when the server has closed,
    // -1 for a size of 2^32 or more, the negative recv result on error.
    long ReadData(char* buffer, unsigned long size) const;
    // One send: the count sent, 0 for a size of 2^32 or more, or the negative result.
    long WriteData(const void* data, unsigned long size) const;

    // Writes the text's bytes without a terminating NUL.
    const LocalSocket& operator<<(const std::string& text) const;
    // Appends the bytes waiting now, up to and including the first NUL.
    const LocalSocket& operator>>(std::string& text) const;

private:
    int socketHandle = -1;
};
