// BoostSocket: a KivSocket over a connected asio TCP socket, which it owns from construction on.
//
// The console connection's input thread reads, its output thread writes, and any thread may call
// `close` to stop both. An asio socket object is not safe for shared use, so reads, writes and the
// shutdown go straight to its descriptor; only the owner (the destructor) touches the asio object.
// Every failure is OV4::SocketException ("Socket exception"); the underlying error is dropped.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>

#include "link/BoostSocketBase.h"

namespace OV4 {

class BoostSocket : public BoostSocketBase {
public:
    /// Takes the socket (normally connected already); a socket that is not open counts as closed.
    explicit BoostSocket(std::unique_ptr<boost::asio::ip::tcp::socket> socket);
    /// `close`, then releases the descriptor and deletes the socket. Never throws.
    ~BoostSocket() override;
    BoostSocket(BoostSocket const&) = delete;
    BoostSocket& operator=(BoostSocket const&) = delete;

    /// One blocking receive of at most `size` bytes; returns how many arrived (at least 1 for a
    /// non-zero size). The peer's orderly close, a failure or an earlier `close` throws.
    unsigned int blockingRead(signed char* buffer, unsigned int size) override;
    /// Sends all `size` bytes, blocking as long as needed; a failure or an earlier `close` throws.
    void blockingWrite(signed char const* buffer, unsigned int size) override;
    /// Shuts the connection down in both directions, which wakes a read or write blocked on another
    /// thread with a failure. Any thread; errors are ignored; a second call does nothing.
    void close() override;
    /// False once `close` ran (or when the socket came unopened); the peer's close does not show
    /// here but in the next read.
    bool isOpen() const override;

private:
    std::unique_ptr<boost::asio::ip::tcp::socket> _socket;
    int _descriptor;
    std::atomic<bool> _open;
};

}  // namespace OV4
