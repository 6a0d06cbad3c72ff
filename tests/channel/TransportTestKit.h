/*
 * Test helpers for transports. Recorders are the handlers that the channel or server calls on its
 * loop thread: each change is made under a shared mutex, and then every waiter is woken. The test
 * thread blocks in a Wait call until its predicate holds or WAIT has passed. Plain blocking POSIX
 * clients act as the far end: they connect over TCP or a Unix socket, write everything, read with
 * a deadline and detect the end of the stream.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "channel/ChannelHandler.h"
#include "channel/ChannelServerHandler.h"
#include "channel/ChannelTestKit.h"
#include "channel/LoopManager.h"
#include "support/FreePort.h"

// Helpers for the tests of sockets, pipes, processes and channel servers: recording
// handlers that tests can wait on, and plain POSIX peers.
namespace Dap::TransportTest {

using Test::FreePort;
using Test::WaitForLoopClosed;

// Every wait is bounded by this limit, so a broken case fails after 30 seconds instead of hanging.
constexpr auto WAIT = std::chrono::seconds(30);

// A mutex and condition shared by a recorder and the test that waits on it.
class Waitable {
public:
    bool WaitUntil(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock before each sleep and after each wake. The
        // result is false only when the predicate still fails after WAIT has passed.
        return condition.wait_for(lock, WAIT, done);
    }

protected:
    template <typename Change>
    void Record(Change change)
    {
        {
            // The change is made under the lock so that a waiter's predicate never sees it half
            // done. notify_all then wakes every waiter, and each one rechecks its own predicate.
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        condition.notify_all();
    }

public:
    // Public so that HasError, and any test reading the recorded fields, can take the same lock
    // the recorders write under.
    std::mutex mutex;

private:
    std::condition_variable condition;
};

class ChannelRecorder : public ChannelHandler, public Waitable {
public:
    void OnChannelData(const int&, const std::string& bytes) override
    {
        // Chunks are concatenated, so WaitForData counts the total bytes no matter how the
        // transport split them.
        Record([&] { data += bytes; });
    }
    void OnChannelError(const int&, int code, const std::string& message) override
    {
        Record([&] { errors.emplace_back(code, message); });
    }
    void OnChannelClose(const int&) override
    {
        Record([&] { ++closes; });
    }
    bool WaitForData(size_t size)
    {
        return WaitUntil([&] { return data.size() >= size; });
    }
    bool WaitForClose()
    {
        return WaitUntil([&] { return closes > 0; });
    }
    bool HasError(int code, const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& error : errors) {
            // An error matches only when both the code and the message text are equal.
            if (error.first == code && error.second == message) {
                return true;
            }
        }
        return false;
    }

    std::string data;
    std::vector<std::pair<int, std::string>> errors;
    int closes = 0;
};

class ServerRecorder : public ChannelServerHandler, public Waitable {
public:
    void OnChannelAccepted(const int&, const int& channelId) override
    {
        Record([&] { accepted.push_back(channelId); });
    }
    void OnChannelServerError(const int&, const int& code, const std::string& message) override
    {
        Record([&] { errors.emplace_back(code, message); });
    }
    bool WaitForAccepted(size_t count)
    {
        return WaitUntil([&] { return accepted.size() >= count; });
    }

    std::vector<int> accepted;
    std::vector<std::pair<int, std::string>> errors;
};


// A blocking client socket of the test; -1 when it cannot connect.
inline int ConnectTcp(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The client always targets the loopback address, so the port must belong to a server on this
    // host.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline int ConnectUnix(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised and at most size-1 bytes are copied, so the path always ends
    // in a NUL. Longer paths are cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline void SendAll(int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // On an error or a zero-byte send the rest is left unsent, and the caller only notices
        // through what the peer receives.
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

// Reads until count bytes, the end of the stream or the wait has passed.
inline std::string ReadSome(int fd, size_t count)
{
    std::string read;
    auto deadline = std::chrono::steady_clock::now() + WAIT;
    char chunk[65536];
    while (read.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // Polling in 100 ms slices keeps the deadline checked even when no bytes arrive. A timeout
        // or an interrupted poll just loops again.
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            break;
        }
        // A chunk can hold up to 64 KiB, so the result may be longer than count.
        read.append(chunk, static_cast<size_t>(n));
    }
    return read;
}

// True when the peer sees the end of the stream (after any bytes still pending).
inline bool SeesEnd(int fd)
{
    // Asking for the largest size_t drains every pending byte until the stream ends or WAIT
    // passes.
    ReadSome(fd, static_cast<size_t>(-1));
    char byte;
    // A non-blocking recv returns 0 only at the end of the stream. An open but idle socket returns
    // -1, which gives false.
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

}  // namespace Dap::TransportTest
