/*
 * Behaves as a link that is already dead: connect and close only log, transfers throw whatever
 * their arguments, and no method sets _open, so connect leaves isOpen false.
 */
#include "link/BoostIPC.h"

#include "core/Diagnostics.h"
#include "core/OV4Exception.h"

namespace OV4 {

BoostIPC::BoostIPC(KivString const&, bool) {}

void BoostIPC::connect() {
    diag::info("connect IPC ");
}

unsigned int BoostIPC::blockingRead(signed char*, unsigned int) {
    diag::info("IPC Read fail");
    throw SocketException();
}

void BoostIPC::blockingWrite(signed char const*, unsigned int) {
    throw SocketException();
}

void BoostIPC::close() {
    diag::info("close IPC ");
    diag::info("closed IPC ");
}

bool BoostIPC::isOpen() const {
    return _open;
}

}  // namespace OV4
