// CurlHandle: owns a libcurl handle lent to transfers, and gives it back the one way such a handle
// goes (CurlTransfer::releaseHandle, which closes its engine and its kept connections with it).
// Move-only; any thread, one at a time.
#pragma once

#include <curl/curl.h>

#include <utility>

class CurlHandle {
public:
    CurlHandle() = default;
    /// Takes `handle` (null: none).
    explicit CurlHandle(CURL* handle) : _handle(handle) {}
    /// A new handle; an empty one when the library cannot make it.
    static CurlHandle make() { return CurlHandle(curl_easy_init()); }
    ~CurlHandle() { reset(); }
    CurlHandle(CurlHandle&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    CurlHandle& operator=(CurlHandle&& other) noexcept {
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    CurlHandle(CurlHandle const&) = delete;
    CurlHandle& operator=(CurlHandle const&) = delete;

    CURL* get() const { return _handle; }
    explicit operator bool() const { return _handle != nullptr; }
    /// Releases the handle now; it is empty after.
    void reset();

private:
    CURL* _handle = nullptr;
};
