// PatternMatcher: the string library's pattern functions (find, match, gmatch and its old name gfind,
// gsub) as the scripting host offers them. They behave as the engine's own, but the engine's matcher
// runs in C where the instruction budget never looks: a short pattern can backtrack over a long
// subject for hours. These count their steps against a budget per call and against the run's
// instruction budget, bound their recursion, and refuse long patterns. Engine thread only.
#pragma once

struct lua_State;

namespace OV4 {

class PatternMatcher {
public:
    /// Steps (character tests and backtracks) one call may take.
    static constexpr long kStepLimit = 4000000;
    /// Nesting of pattern items (quantifiers, captures) one match may reach.
    static constexpr int kDepthLimit = 200;
    /// Captures one pattern may hold.
    static constexpr int kCaptureLimit = 32;

    /// The error of a call stopped by its step budget.
    static char const kTooComplexMessage[];
    /// The error of a match nested beyond the depth limit.
    static char const kTooDeepMessage[];

    /// Replaces the pattern functions in the library table at the top of the stack. Each call's
    /// steps are added to `runSpent` (may be null), which counts as the run's spent instructions: a
    /// call may not take more than what remains of CLuaVirtualMachine::kInstructionLimit.
    static void install(lua_State* state, long* runSpent);
};

}  // namespace OV4
