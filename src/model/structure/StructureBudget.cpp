#include "model/structure/StructureBudget.h"

#include "core/OV4Exception.h"

namespace OV4 {

namespace {

unsigned long long limit = 1000000;
int openScopes[2] = {0, 0};
unsigned long long used[2] = {0, 0};

}  // namespace

StructureBudget::StructureBudget(Kind kind) : _kind(kind) {
    if (openScopes[kind]++ == 0) used[kind] = 0;
}

StructureBudget::~StructureBudget() {
    --openScopes[_kind];
}

void StructureBudget::take(Kind kind) {
    take(kind, 1);
}

void StructureBudget::take(Kind kind, unsigned long long units) {
    if (openScopes[kind] == 0) return;
    // Compared as what remains, so that a count near 2^64 cannot wrap past the limit.
    if (used[kind] <= limit && units <= limit - used[kind]) {
        used[kind] += units;
        return;
    }
    if (kind == EXPANSION) throw OV4Exception("Expansion limit exceeded");
    KivStreamReadException e;
    e.addInfo("Read limit exceeded");
    throw e;
}

void StructureBudget::setLimit(unsigned long long units) {
    limit = units;
}

unsigned long long StructureBudget::getLimit() {
    return limit;
}

ReadNesting::ReadNesting(int& depth, int maxBelowOutermost) : _depth(depth) {
    if (_depth >= maxBelowOutermost) throw KivStreamReadException();
    ++_depth;
}

}  // namespace OV4
