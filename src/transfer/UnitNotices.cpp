#include "transfer/UnitNotices.h"

#include <mutex>
#include <utility>

namespace {

/// Never destroyed: a worker's transfer may post while the process ends.
std::mutex& noticesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<UnitNotices::Notice>& waiting() {
    static auto* notices = new std::vector<UnitNotices::Notice>;
    return *notices;
}

}  // namespace

void UnitNotices::post(Notice notice) {
    std::lock_guard<std::mutex> hold(noticesLock());
    // A unit that refuses every delete must not pile up notices nobody reads.
    if (waiting().size() < kMostWaiting) waiting().push_back(std::move(notice));
}

std::vector<UnitNotices::Notice> UnitNotices::take() {
    std::lock_guard<std::mutex> hold(noticesLock());
    std::vector<Notice> taken;
    taken.swap(waiting());
    return taken;
}
