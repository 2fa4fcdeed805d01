// Counts the test binary's calls of the global operator new and delete, so tests can pin where a value
// keeps its entry (inline or on the heap) and that every allocation is released exactly once.
#pragma once

#include <atomic>

namespace rz4test {

extern std::atomic<long> allocationCount;
extern std::atomic<long> deallocationCount;

/// Allocations and deallocations made since construction.
class AllocationWindow {
public:
    AllocationWindow() : _allocations(allocationCount.load()), _deallocations(deallocationCount.load()) {}
    long allocations() const { return allocationCount.load() - _allocations; }
    long deallocations() const { return deallocationCount.load() - _deallocations; }

private:
    long _allocations;
    long _deallocations;
};

}  // namespace rz4test
