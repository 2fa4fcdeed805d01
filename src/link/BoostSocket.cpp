#include "link/BoostSocket.h"

#include <sys/socket.h>

#include <cerrno>

#include "core/OV4Exception.h"

namespace OV4 {

BoostSocket::BoostSocket(std::unique_ptr<boost::asio::ip::tcp::socket> socket)
    : _socket(std::move(socket)),
      _descriptor(_socket && _socket->is_open() ? _socket->native_handle() : -1),
      _open(_descriptor >= 0) {}

BoostSocket::~BoostSocket() {
    close();
    if (_socket) {
        boost::system::error_code ignored;
        _socket->close(ignored);
    }
}

unsigned int BoostSocket::blockingRead(signed char* buffer, unsigned int size) {
    if (!_open.load()) throw SocketException();
    if (size == 0) return 0;
    for (;;) {
        ssize_t n = ::recv(_descriptor, buffer, size, 0);
        if (n > 0) return static_cast<unsigned int>(n);
        if (n < 0 && errno == EINTR) continue;
        // 0 is the peer's orderly close (or our own shutdown): the stream must never see it as data.
        throw SocketException();
    }
}

void BoostSocket::blockingWrite(signed char const* buffer, unsigned int size) {
    unsigned int sent = 0;
    while (sent < size) {
        if (!_open.load()) throw SocketException();
        // MSG_NOSIGNAL: a peer that has gone must fail this call, not end the process with SIGPIPE.
        ssize_t n = ::send(_descriptor, buffer + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw SocketException();
        sent += static_cast<unsigned int>(n);
    }
}

void BoostSocket::close() {
    // Only the shutdown happens here: closing the descriptor while another thread blocks on it could
    // hand its number to a new socket under that thread's feet. The destructor releases it.
    if (_open.exchange(false)) ::shutdown(_descriptor, SHUT_RDWR);
}

bool BoostSocket::isOpen() const {
    return _open.load();
}

}  // namespace OV4
