// Replaces the global operator new and delete of the test binary with counting ones over malloc and
// free. Every plain, array, sized and nothrow form is replaced, so the sanitizers see matching pairs.
#include "tests/core/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace rz4test {
std::atomic<long> allocationCount{0};
std::atomic<long> deallocationCount{0};
thread_local long threadAllocationCount = 0;
}  // namespace rz4test

namespace {

void* countedAllocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        rz4test::allocationCount.fetch_add(1, std::memory_order_relaxed);
        ++rz4test::threadAllocationCount;
    }
    return p;
}

void countedFree(void* p) {
    if (p == nullptr) return;
    rz4test::deallocationCount.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return countedAllocate(size);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return countedAllocate(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::nothrow_t const&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::nothrow_t const&) noexcept {
    countedFree(p);
}
