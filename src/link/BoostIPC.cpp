#include "BoostIPC.h"

#include <iostream>

#include "OV4Exception.h"

namespace OV4 {

BoostIPC::BoostIPC(KivString const&, bool) {}

void BoostIPC::connect() {
    std::cout << "connect IPC " << std::endl;
}

unsigned int BoostIPC::blockingRead(signed char*, unsigned int) {
    std::cout << "IPC Read fail" << std::endl;
    throw SocketException();
}

void BoostIPC::blockingWrite(signed char const*, unsigned int) {
    throw SocketException();
}

void BoostIPC::close() {
    std::cout << "close IPC " << std::endl;
    std::cout << "closed IPC " << std::endl;
}

bool BoostIPC::isOpen() const {
    return _open;
}

}  // namespace OV4
