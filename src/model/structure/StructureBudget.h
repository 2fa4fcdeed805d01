// StructureBudget: bounds the work of one outermost read or expansion of a definition tree, since
// definitions may come from outsiders' streams (a stream that never ends, nested counts in the
// billions). The outermost scope of a kind opens its budget and nested scopes share it; each member
// or property read, each member expanded and each group instance takes one unit. One thread.
#pragma once

namespace OV4 {

class StructureBudget {
public:
    enum Kind { READ = 0, EXPANSION = 1 };

    /// Opens the kind's budget unless an outer scope has.
    explicit StructureBudget(Kind kind);
    ~StructureBudget();
    StructureBudget(StructureBudget const&) = delete;
    StructureBudget& operator=(StructureBudget const&) = delete;

    /// Takes one unit of an open budget. Past the limit: KivStreamReadException with the line "Read
    /// limit exceeded", or OV4Exception "Expansion limit exceeded". Nothing when none is open.
    static void take(Kind kind);
    /// Takes `units` at once (a sized allocation, say), by the same rule; a refusal takes nothing.
    static void take(Kind kind, unsigned long long units);
    /// Units per budget (1,000,000); tests lower it.
    static void setLimit(unsigned long long limit);
    static unsigned long long getLimit();

private:
    Kind _kind;
};

/// Counts one level of nesting for as long as a nested element is being read from a stream, so
/// that reading cannot exhaust the stack: `depth` is the reader's own counter, -1 when nothing is
/// being read, and past `maxBelowOutermost` levels below the outermost element it throws
/// KivStreamReadException.
class ReadNesting {
public:
    ReadNesting(int& depth, int maxBelowOutermost);
    ~ReadNesting() { --_depth; }
    ReadNesting(ReadNesting const&) = delete;
    ReadNesting& operator=(ReadNesting const&) = delete;

private:
    int& _depth;
};

}  // namespace OV4
