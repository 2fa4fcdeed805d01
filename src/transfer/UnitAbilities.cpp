/*
 * Keeps one process-wide map from "host:port" to what was learnt of that unit. Every public
 * function takes the one lock, then reads or changes the map through the same key. The learning
 * functions create a missing entry with its defaults and touch a single field, so facts arrive in
 * any order.
 */
#include "transfer/UnitAbilities.h"

#include <map>
#include <mutex>

namespace {

/// Never destroyed: a transfer on a worker still running while the process ends finds them.
std::mutex& unitsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
// The reference is unguarded: callers hold unitsLock for as long as they use it.
std::map<std::string, UnitAbilities::Known>& knownUnits() {
    static auto* units = new std::map<std::string, UnitAbilities::Known>;
    return *units;
}
// Port 0 and port 21 share an entry, but two spellings of one host do not.
std::string unitKey(std::string const& host, long port) {
    return host + ":" + std::to_string(port > 0 ? port : 21);
}

}  // namespace

// Returns a copy, which stays valid after forget() but misses later learning. Looking up an
// unknown unit adds no entry.
UnitAbilities::Known UnitAbilities::of(std::string const& host, long port) {
    std::lock_guard<std::mutex> hold(unitsLock());
    auto found = knownUnits().find(unitKey(host, port));
    return found == knownUnits().end() ? Known{} : found->second;
}

void UnitAbilities::learnUploads(std::string const& host, long port, Uploads uploads) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits()[unitKey(host, port)].uploads = uploads;
}

void UnitAbilities::markSwept(std::string const& host, long port) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits()[unitKey(host, port)].swept = true;
}

void UnitAbilities::learnSizeAnswers(std::string const& host, long port) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits()[unitKey(host, port)].sizeAnswers = true;
}

// Forms accumulate: 1 and later 4 leave 5.
void UnitAbilities::learnListsDotNames(std::string const& host, long port, unsigned forms) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits()[unitKey(host, port)].dotNameForms |= forms;
}

void UnitAbilities::learnNoTemporaries(std::string const& host, long port, std::string const& folder) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits()[unitKey(host, port)].noTemporaries.insert(folder);
}

void UnitAbilities::forget(std::string const& host, long port) {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits().erase(unitKey(host, port));
}

void UnitAbilities::forgetAllForTests() {
    std::lock_guard<std::mutex> hold(unitsLock());
    knownUnits().clear();
}
