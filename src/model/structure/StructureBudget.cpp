#include "StructureBudget.h"

#include "OV4Exception.h"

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
    if (openScopes[kind] == 0) return;
    if (++used[kind] <= limit) return;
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

}  // namespace OV4
