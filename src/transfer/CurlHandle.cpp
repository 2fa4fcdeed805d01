/*
 * Gives up the owned handle through CurlTransfer.
 */
#include "transfer/CurlHandle.h"

#include "transfer/CurlTransfer.h"

void CurlHandle::reset() {
    // Nulled first, so a repeated reset releases nothing.
    CurlTransfer::releaseHandle(std::exchange(_handle, nullptr));
}
