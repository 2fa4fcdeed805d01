// Counts the test binary's calls of the global operator new and delete, so tests can pin where a value
// keeps its entry (inline or on the heap) and that every allocation is released exactly once.
#pragma once

#include <atomic>

namespace rz4test {

extern std::atomic<long> allocationCount;
extern std::atomic<long> deallocationCount;
/// The allocations of the calling thread alone (other threads may be busy meanwhile).
extern thread_local long threadAllocationCount;

/// Allocations and deallocations made since construction.
class AllocationWindow {
public:
    AllocationWindow()
        : _allocations(allocationCount.load()),
          _deallocations(deallocationCount.load()),
          _threadAllocations(threadAllocationCount) {}
    long allocations() const { return allocationCount.load() - _allocations; }
    long deallocations() const { return deallocationCount.load() - _deallocations; }
    /// Allocations made by the thread that opened the window, on that thread.
    long allocationsOnThisThread() const { return threadAllocationCount - _threadAllocations; }

private:
    long _allocations;
    long _deallocations;
    long _threadAllocations;
};

}  // namespace rz4test
