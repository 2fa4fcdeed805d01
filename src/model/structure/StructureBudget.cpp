/*
 * Counts units of work per kind and throws when a request would pass the limit. The outermost
 * scope resets the count, nested scopes share it, and take charges it from wherever the work is
 * done. Scopes close in their destructor, so the count of open ones stays right when an exception
 * unwinds the recursion.
 */
#include "model/structure/StructureBudget.h"

#include "core/OV4Exception.h"

namespace OV4 {

namespace {

unsigned long long budgetLimit = 1000000;
int openScopes[2] = {0, 0};
unsigned long long budgetUsed[2] = {0, 0};

}  // namespace

StructureBudget::StructureBudget(Kind kind) : _kind(kind) {
    // The old value is compared, so only the outermost scope starts a fresh count.
    if (openScopes[kind]++ == 0) budgetUsed[kind] = 0;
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
    if (budgetUsed[kind] <= budgetLimit && units <= budgetLimit - budgetUsed[kind]) {
        budgetUsed[kind] += units;
        return;
    }
    if (kind == EXPANSION) throw OV4Exception("Expansion limit exceeded");
    KivStreamReadException e;
    e.addInfo("Read limit exceeded");
    throw e;
}

void StructureBudget::setLimit(unsigned long long units) {
    // Applies at once to open budgets. If the new limit lies below what is already used, the first
    // comparison in take refuses before its subtraction could wrap.
    budgetLimit = units;
}

unsigned long long StructureBudget::getLimit() {
    return budgetLimit;
}

ReadNesting::ReadNesting(int& depth, int maxBelowOutermost) : _depth(depth) {
    // Throws before counting: the destructor of an object whose constructor failed does not run,
    // so nothing would take the level back.
    if (_depth >= maxBelowOutermost) throw KivStreamReadException();
    ++_depth;
}

}  // namespace OV4
