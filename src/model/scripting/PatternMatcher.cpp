/*
 * Installs find, match, gmatch (also as gfind) and gsub, Lua 5.1 pattern functions that count
 * their work against the run's instruction budget. A library function checks its arguments, then
 * builds a Matcher over the subject and pattern and calls matchFrom at one start offset after
 * another. The Matcher recurses wherever it may have to backtrack, and records captures that are
 * later pushed as results or used in a replacement. Its steps are added to a counter shared
 * through each function's first upvalue. They must be charged before control can leave for good,
 * since an engine error skips whatever follows.
 */
#include "model/scripting/PatternMatcher.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "model/scripting/CLuaVirtualMachine.h"

namespace OV4 {

// Raised when the steps run out, whether by the matcher's own limit or because the run's budget is
// nearly spent; the other message is for recursion alone.
char const PatternMatcher::kTooComplexMessage[] = "script stopped: pattern too complex";
char const PatternMatcher::kTooDeepMessage[] = "pattern too complex";

namespace {

// Index of sections: Matcher (one match attempt's state and the recursive matcher), Results (captures
// onto the stack), Library functions (find, match, gmatch, gsub), Installing.

constexpr char kEscape = '%';
// A pattern without any of these is searched for as plain text by find.
constexpr char kSpecials[] = "^$*+?.([%-";
// Both marks are negative so that they can't collide with a real length, which is 0 or more;
// matchBackReference relies on this with its `length < 0` test.
constexpr long kOpenCapture = -1;
constexpr long kPositionCapture = -2;

// --- Matcher ---

struct Capture {
    // Points into the subject, which must stay alive while the captures are used. A position
    // capture needs only this field.
    char const* start;
    long length;  ///< or kOpenCapture, kPositionCapture
};

/// One call's matching over one subject and pattern. The engine's errors unwind through it without
/// destructors, so it holds nothing that needs one.
class Matcher {
public:
    Matcher(lua_State* state, char const* subject, size_t subjectLength, char const* pattern,
            size_t patternLength, long* runSpent)
        : _state(state),
          _subject(subject),
          _subjectEnd(subject + subjectLength),
          // As in the engine's own library, a zero byte ends a pattern; %z stands for one.
          _patternEnd(pattern + strnlen(pattern, patternLength)),
          _runSpent(runSpent) {
        // One step counts as one instruction. A run that has already spent 9,999,000 of its
        // 10,000,000 leaves 1,000 steps here, unless kStepLimit is lower still. Without a counter
        // only kStepLimit applies.
        long const remaining =
            runSpent ? CLuaVirtualMachine::kInstructionLimit - *runSpent : PatternMatcher::kStepLimit;
        // An overspent budget would give a negative remainder; it is raised to 0, so the very
        // first step fails.
        _stepLimit = std::min(PatternMatcher::kStepLimit, std::max(0L, remaining));
    }

    /// Where a match of the pattern from `p` starting at `s` ends, or null; captures start afresh.
    char const* matchFrom(char const* s, char const* p) {
        // A successful match leaves its captures in place for pushCaptures, so the next attempt
        // has to drop them. _steps is deliberately left alone: the limit covers all attempts of
        // this Matcher together, not each start offset anew.
        _level = 0;
        _depth = 0;
        return match(s, p);
    }

    /// Adds the steps not yet charged to the run's budget.
    void charge() {
        // Only the difference is added, so charging repeatedly is harmless: after 300 charged
        // steps and 50 more, the second call adds 50.
        if (_runSpent) *_runSpent += _steps - _charged;
        _charged = _steps;
    }

    /// Charges the steps, then raises the error (does not return).
    [[noreturn]] void fail(char const* message) {
        // Must come first, because luaL_error jumps out and the steps of the failed match would
        // otherwise cost the run nothing.
        charge();
        luaL_error(_state, "%s", message);
        std::abort();  // the engine's error never returns
    }

    char const* subject() const { return _subject; }
    char const* subjectEnd() const { return _subjectEnd; }
    lua_State* state() const { return _state; }

    // --- Results ---

    /// Pushes capture `index`; with no captures, index 0 is the whole match `s`..`e`.
    void pushCapture(int index, char const* s, char const* e) {
        // Captures are numbered from 0 here. With a pattern that has none, '%1' in a replacement
        // arrives as index 0 and yields the whole match, while '%2' is an error.
        if (index >= _level) {
            if (index != 0) fail("invalid capture index");
            lua_pushlstring(_state, s, static_cast<size_t>(e - s));
            return;
        }
        Capture const& capture = _captures[index];
        // A pattern such as "(a" can match to its end with the capture still open; this is noticed
        // only when the capture is asked for.
        if (capture.length == kOpenCapture) fail("unfinished capture");
        // Position captures give a 1-based position as a number, so "()" at the start of the
        // subject yields 1.
        if (capture.length == kPositionCapture)
            lua_pushinteger(_state, static_cast<lua_Integer>(capture.start - _subject + 1));
        else
            lua_pushlstring(_state, capture.start, static_cast<size_t>(capture.length));
    }

    /// Pushes every capture, or the whole match when there is none and `s` is given; the count.
    int pushCaptures(char const* s, char const* e) {
        // find passes a null `s`, because it has already pushed the match's bounds and wants only
        // real captures after them.
        int const count = (_level == 0 && s) ? 1 : _level;
        // The engine guarantees a C function only a limited number of free stack slots, so room is
        // requested before pushing.
        luaL_checkstack(_state, count, "too many captures");
        for (int i = 0; i < count; ++i) pushCapture(i, s, e);
        return count;
    }

private:
    void step() {
        // The single stopping point for runaway backtracking: anything that loops or recurses over
        // the subject has to pass here, or add to _steps itself as matchBackReference does.
        if (++_steps > _stepLimit) fail(PatternMatcher::kTooComplexMessage);
    }

    // Characters are taken as unsigned char because the ctype tests are undefined for negative
    // values other than EOF.
    static bool classMatches(unsigned char c, unsigned char kind) {
        struct Class {
            char letter;
            int (*test)(int);
        };
        static Class const classes[] = {
            {'a', ::isalpha},  {'c', ::iscntrl},
            {'d', ::isdigit},  {'l', ::islower},
            {'p', ::ispunct},  {'s', ::isspace},
            {'u', ::isupper},  {'w', ::isalnum},
            {'x', ::isxdigit}, {'z', [](int character) { return character == 0 ? 1 : 0; }},
        };
        for (auto const& entry : classes)
            if (entry.letter == std::tolower(kind)) {
                bool const matched = entry.test(c) != 0;
                // An upper-case letter inverts its class: for '%D' and 'x', isdigit is false, so
                // the answer is true.
                return std::isupper(kind) ? !matched : matched;
            }
        return kind == c;  // an escaped non-letter stands for itself
    }

    /// `open` is the set's '[', `close` its ']'.
    static bool setMatches(unsigned char c, char const* open, char const* close) {
        // Returns at the first member that fits. `complement` flips both outcomes: for "[^ab]",
        // 'a' gives false and 'c' falls through to true.
        char const* q = open + 1;
        bool const complement = *q == '^';
        if (complement) ++q;
        for (; q < close; ++q) {
            if (*q == kEscape) {
                ++q;
                // `*q` is now the character after '%', so an escaped ']' or '-' is compared as a
                // plain member and can't start a range.
                if (classMatches(c, static_cast<unsigned char>(*q))) return !complement;
            } else if (q[1] == '-' && q + 2 < close) {
                // Both ends belong to the range. The `q + 2 < close` test keeps a '-' just before
                // the ']' literal: "[a-]" takes 'a' and '-'.
                if (static_cast<unsigned char>(q[0]) <= c && c <= static_cast<unsigned char>(q[2]))
                    return !complement;
                // Moves to the range's upper end; the loop's own increment then goes past it.
                q += 2;
            } else if (static_cast<unsigned char>(*q) == c) {
                return !complement;
            }
        }
        return complement;
    }

    /// Whether the single-character item at `p` (ending at `end`) takes the character at `s`.
    bool itemMatches(char const* s, char const* p, char const* end) {
        // Counted before the end test, so that a failing try costs a step too.
        step();
        // Nothing matches at the subject's end, not even '.' or a complemented set. This also ends
        // the counting loop in longest.
        if (s >= _subjectEnd) return false;
        auto const c = static_cast<unsigned char>(*s);
        switch (*p) {
            case '.':
                return true;
            case kEscape:
                return classMatches(c, static_cast<unsigned char>(p[1]));
            case '[':
                // `end` is one past the ']', as itemEnd returns it.
                return setMatches(c, p, end - 1);
            default:
                return static_cast<unsigned char>(*p) == c;
        }
    }

    /// The end of the single-character item at `p`.
    char const* itemEnd(char const* p) {
        // Called before an item is compared, so that malformed patterns raise their error here and
        // the matching functions can read the item without checking its bounds again.
        if (*p == kEscape) {
            if (p + 1 >= _patternEnd) fail("malformed pattern (ends with '%')");
            return p + 2;
        }
        if (*p != '[') return p + 1;
        char const* q = p + 1;
        if (q < _patternEnd && *q == '^') ++q;
        // The first character of a set is always a member, even ']'.
        do {
            if (q >= _patternEnd) fail("malformed pattern (missing ']')");
            if (*q++ == kEscape) {
                if (q >= _patternEnd) fail("malformed pattern (missing ']')");
                // Skips the escaped character, so the ']' in "[%]]" doesn't close the set.
                ++q;
            }
        } while (q >= _patternEnd || *q != ']');
        // Running off the pattern keeps the loop going on purpose: the next pass then raises the
        // missing ']' error, so this line is reached only with `q` on a ']'.
        return q + 1;
    }

    char const* match(char const* s, char const* p) {
        // Bounds the native stack, which each level of backtracking uses up. The count isn't
        // restored when an error is raised, as the Matcher is then abandoned.
        if (++_depth > PatternMatcher::kDepthLimit) fail(PatternMatcher::kTooDeepMessage);
        char const* result = matchItems(s, p);
        --_depth;
        return result;
    }

    // Items that need no backtracking advance in the loop; the others recurse for the rest.
    char const* matchItems(char const* s, char const* p) {
        for (;;) {
            // The pattern is used up, so the match ends at `s`; the recursive callers pass this
            // pointer back unchanged.
            if (p == _patternEnd) return s;
            step();
            switch (*p) {
                case '(':
                    // An empty pair "()" records a position and is skipped whole, so no endCapture
                    // follows for it.
                    if (p + 1 < _patternEnd && p[1] == ')') return startCapture(s, p + 2, kPositionCapture);
                    return startCapture(s, p + 1, kOpenCapture);
                case ')':
                    return endCapture(s, p + 1);
                case '$':
                    // Only a '$' that ends the pattern is an anchor; elsewhere, as in "a$b", it
                    // goes on as an ordinary character.
                    if (p + 1 == _patternEnd) return s == _subjectEnd ? s : nullptr;
                    break;
                case kEscape:
                    if (p + 1 >= _patternEnd) break;  // itemEnd reports it
                    if (p[1] == 'b') {
                        s = matchBalance(s, p + 2);
                        if (!s) return nullptr;
                        // Skips '%', 'b' and the two delimiters, whose presence matchBalance has
                        // checked.
                        p += 4;
                        continue;
                    }
                    if (p[1] == 'f') {
                        p += 2;
                        if (p >= _patternEnd || *p != '[') fail("missing '[' after '%f' in pattern");
                        char const* end = itemEnd(p);
                        // Both edges of the subject count as a zero byte. In "the cat", "%f[%w]"
                        // holds at offset 0, between that zero and 't', and at offset 4, between
                        // the space and 'c'. It consumes no characters.
                        auto const before = static_cast<unsigned char>(s == _subject ? 0 : s[-1]);
                        auto const here = static_cast<unsigned char>(s < _subjectEnd ? *s : 0);
                        if (setMatches(before, p, end - 1) || !setMatches(here, p, end - 1)) return nullptr;
                        p = end;
                        continue;
                    }
                    if (std::isdigit(static_cast<unsigned char>(p[1]))) {
                        s = matchBackReference(s, p[1]);
                        if (!s) return nullptr;
                        p += 2;
                        continue;
                    }
                    break;
                default:
                    break;
            }
            char const* end = itemEnd(p);
            bool const matched = itemMatches(s, p, end);
            // The zero stands for no quantifier when the item ends the pattern, and leads to the
            // default case.
            char const quantifier = end < _patternEnd ? *end : '\0';
            switch (quantifier) {
                case '?':
                    if (matched) {
                        // The item is tried as present first. If the rest then fails, the loop
                        // goes on without it from the same `s`, which needs no recursion.
                        if (char const* rest = match(s + 1, end + 1)) return rest;
                    }
                    p = end + 1;
                    continue;
                case '*':
                    return longest(s, p, end);
                case '+':
                    // The first repetition is already matched, so longest may go down to zero
                    // further ones.
                    return matched ? longest(s + 1, p, end) : nullptr;
                case '-':
                    return shortest(s, p, end);
                default:
                    if (!matched) return nullptr;
                    ++s;
                    p = end;
                    continue;
            }
        }
    }

    /// The item at `p` repeated as often as it matches from `s`, then fewer until the rest matches.
    char const* longest(char const* s, char const* p, char const* end) {
        // For "a*ab" on "aaab" the count reaches 3; "ab" fails at offset 3, one 'a' is given back,
        // and "ab" matches from offset 2, ending at 4.
        long count = 0;
        while (itemMatches(s + count, p, end)) ++count;
        for (; count >= 0; --count) {
            if (char const* rest = match(s + count, end + 1)) return rest;
            // Giving back a repetition costs a step as well.
            step();
        }
        return nullptr;
    }

    /// The item at `p` repeated as rarely as the rest allows.
    char const* shortest(char const* s, char const* p, char const* end) {
        for (;;) {
            // The rest is tried before each further repetition, so the first success is the
            // shortest; an item that no longer matches ends the search.
            if (char const* rest = match(s, end + 1)) return rest;
            if (!itemMatches(s, p, end)) return nullptr;
            ++s;
        }
    }

    char const* startCapture(char const* s, char const* p, long kind) {
        // Keeps the write below inside _captures.
        if (_level >= PatternMatcher::kCaptureLimit) fail("too many captures");
        _captures[_level] = Capture{s, kind};
        ++_level;
        char const* result = match(s, p);
        // On failure the capture is withdrawn, so the caller's next alternative finds the captures
        // as they were before.
        if (!result) --_level;
        return result;
    }

    char const* endCapture(char const* s, char const* p) {
        // Finds the innermost capture still open: in "((a)b)" the second ')' passes over the
        // closed inner capture and closes the outer one.
        int open = _level - 1;
        while (open >= 0 && _captures[open].length != kOpenCapture) --open;
        if (open < 0) fail("invalid pattern capture");
        _captures[open].length = s - _captures[open].start;
        char const* result = match(s, p);
        // Reopened so that another attempt can close it elsewhere, as in "(a-)b", where the
        // capture grows by one 'a' after each failure.
        if (!result) _captures[open].length = kOpenCapture;
        return result;
    }

    /// %bxy at `p` (pointing at x).
    char const* matchBalance(char const* s, char const* p) {
        if (_patternEnd - p < 2) fail("unbalanced pattern");
        if (s >= _subjectEnd || *s != p[0]) return nullptr;
        int depth = 1;
        for (char const* q = s + 1; q < _subjectEnd; ++q) {
            step();
            // The closing character is tested first, so with equal delimiters, as in "%b||", the
            // next one closes the match instead of nesting. For "(a(b)c)" the depth goes 1, 2, 1,
            // 0.
            if (*q == p[1]) {
                if (--depth == 0) return q + 1;
            } else if (*q == p[0]) {
                ++depth;
            }
        }
        return nullptr;
    }

    char const* matchBackReference(char const* s, char digit) {
        // '%1' is index 0; '%0' gives -1 and is refused, as is a capture that isn't closed yet.
        int const index = digit - '1';
        if (index < 0 || index >= _level || _captures[index].length == kOpenCapture)
            fail("invalid capture index");
        long const length = _captures[index].length;
        // A position capture holds no text, so nothing repeats it.
        if (length < 0 || _subjectEnd - s < length) return nullptr;
        // The comparison is paid for by its length beforehand, since one back reference can cover
        // a large part of the subject.
        _steps += length;
        if (_steps > _stepLimit) fail(PatternMatcher::kTooComplexMessage);
        if (std::memcmp(_captures[index].start, s, static_cast<size_t>(length)) != 0) return nullptr;
        return s + length;
    }

    lua_State* _state;
    char const* _subject;
    char const* _subjectEnd;
    char const* _patternEnd;
    // The run's counter, not owned; null when there is no budget to charge.
    long* _runSpent;
    long _stepLimit = 0;
    long _steps = 0;
    // The part of _steps already added to the run's counter; never above _steps.
    long _charged = 0;
    int _depth = 0;
    // Captures in use; entries of _captures from this index on hold no valid data.
    int _level = 0;
    Capture _captures[PatternMatcher::kCaptureLimit];
};

// --- Library functions ---

long* runSpentOf(lua_State* state) {
    // May be null, when install was given no counter.
    return static_cast<long*>(lua_touserdata(state, lua_upvalueindex(1)));
}

/// Refuses patterns whose length alone could make matching expensive.
void checkPatternLength(lua_State* state, size_t length) {
    if (length > CLuaVirtualMachine::kPatternLimit)
        luaL_error(state, "pattern too long (over %d characters)",
                   static_cast<int>(CLuaVirtualMachine::kPatternLimit));
}

/// A 1-based position, counted from the end when negative, as a 0-based offset within the subject.
size_t startOffset(lua_Integer position, size_t length) {
    // With length 5, -1 becomes 5 and so offset 4, the last character; -10 becomes -4 and is
    // raised to offset 0.
    if (position < 0) position += static_cast<lua_Integer>(length) + 1;
    if (position < 1) return 0;
    // Limited to the length, so that `subjectLength - init` in findOrMatch can't wrap around.
    return std::min(static_cast<size_t>(position - 1), length);
}

bool hasSpecials(char const* pattern, size_t length) {
    // The scan has to stop at a zero byte, because strchr would find the terminator of kSpecials
    // for it and report a special character.
    for (char const* c = pattern; c < pattern + length && *c; ++c)
        if (std::strchr(kSpecials, *c)) return true;
    return false;
}

int findOrMatch(lua_State* state, bool find) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    char const* subject = luaL_checklstring(state, 1, &subjectLength);
    char const* pattern = luaL_checklstring(state, 2, &patternLength);
    size_t const init = startOffset(luaL_optinteger(state, 3, 1), subjectLength);
    bool const plainAsked = find && lua_toboolean(state, 4);
    // A plain search interprets no pattern, so its length isn't limited.
    if (!plainAsked) checkPatternLength(state, patternLength);
    if (find && (plainAsked || !hasSpecials(pattern, patternLength))) {
        void const* found = memmem(subject + init, subjectLength - init, pattern, patternLength);
        if (!found) {
            lua_pushnil(state);
            return 1;
        }
        auto const start = static_cast<char const*>(found) - subject;
        lua_pushinteger(state, static_cast<lua_Integer>(start + 1));
        // The 0-based start plus the length is the 1-based last position: "ll" in "hello" starts
        // at offset 2 and gives 3 and 4.
        lua_pushinteger(state, static_cast<lua_Integer>(start + patternLength));
        return 2;
    }
    Matcher matcher(state, subject, subjectLength, pattern, patternLength, runSpentOf(state));
    bool const anchored = *pattern == '^';
    char const* p = anchored ? pattern + 1 : pattern;
    char const* s = subject + init;
    // The subject's end is tried as a start too, for patterns that match nothing: "a*" on an empty
    // subject is found, with the bounds 1 and 0. An anchored pattern gets one attempt.
    do {
        if (char const* end = matcher.matchFrom(s, p)) {
            matcher.charge();
            if (!find) return matcher.pushCaptures(s, end);
            lua_pushinteger(state, static_cast<lua_Integer>(s - subject + 1));
            lua_pushinteger(state, static_cast<lua_Integer>(end - subject));
            return 2 + matcher.pushCaptures(nullptr, nullptr);
        }
    } while (s++ < matcher.subjectEnd() && !anchored);
    matcher.charge();
    lua_pushnil(state);
    return 1;
}

int find(lua_State* state) {
    return findOrMatch(state, true);
}

int match(lua_State* state) {
    return findOrMatch(state, false);
}

// Upvalues: the run's counter, the subject, the pattern and the offset to go on from. A '^' is an
// ordinary character here: an anchored pattern could not be iterated.
int gmatchNext(lua_State* state) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    char const* subject = lua_tolstring(state, lua_upvalueindex(2), &subjectLength);
    char const* pattern = lua_tolstring(state, lua_upvalueindex(3), &patternLength);
    // Made anew for each iteration, so the step limit reflects what the loop body has spent in
    // between.
    Matcher matcher(state, subject, subjectLength, pattern, patternLength, runSpentOf(state));
    auto const from = static_cast<size_t>(lua_tointeger(state, lua_upvalueindex(4)));
    for (size_t offset = from; offset <= subjectLength; ++offset) {
        char const* s = subject + offset;
        if (char const* end = matcher.matchFrom(s, pattern)) {
            matcher.charge();
            // An empty match moves on by one, or it would be found again.
            auto const next = static_cast<lua_Integer>(end - subject) + (end == s ? 1 : 0);
            // The offset is stored before the captures are pushed, so that these are the top
            // values on return.
            lua_pushinteger(state, next);
            lua_replace(state, lua_upvalueindex(4));
            return matcher.pushCaptures(s, end);
        }
    }
    matcher.charge();
    // Returning no value ends a generic for loop.
    return 0;
}

int gmatch(lua_State* state) {
    luaL_checkstring(state, 1);
    size_t patternLength = 0;
    luaL_checklstring(state, 2, &patternLength);
    checkPatternLength(state, patternLength);
    lua_settop(state, 2);
    // The counter is placed below the subject and pattern to become upvalue 1, where runSpentOf
    // looks for it. As upvalues, both strings also stay alive for as long as the iterator does.
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, gmatchNext, 4);
    return 1;
}

/// Adds the replacement text for the match `s`..`e`: '%0' is the match, '%1'..'%9' its captures, '%'
/// before any other character stands for that character.
void addReplacementText(Matcher& matcher, luaL_Buffer* buffer, char const* s, char const* e) {
    size_t length = 0;
    char const* text = lua_tolstring(matcher.state(), 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(buffer, text[i]);
            continue;
        }
        ++i;
        char const c = text[i];  // the string's terminating zero after a final '%'
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            luaL_addchar(buffer, c);
        } else if (c == '0') {
            luaL_addlstring(buffer, s, static_cast<size_t>(e - s));
        } else {
            // luaL_addvalue takes the pushed capture off the stack again; the buffer may keep
            // pieces of its own there, so nothing else may be left on top.
            matcher.pushCapture(c - '1', s, e);
            luaL_addvalue(buffer);
        }
    }
}

// Function and table replacements leave exactly one value on the stack for the final
// luaL_addvalue; text goes into the buffer directly.
void addReplacement(Matcher& matcher, luaL_Buffer* buffer, char const* s, char const* e) {
    lua_State* state = matcher.state();
    switch (lua_type(state, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            addReplacementText(matcher, buffer, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(state, 3);
            int const count = matcher.pushCaptures(s, e);
            // The called function may raise an error or do matching of its own, so the steps so
            // far have to be in the run's counter first.
            matcher.charge();
            lua_call(state, count, 1);
            break;
        }
        default:  // a table
            // The key is the first capture, or the whole match without captures. The lookup may
            // run a metamethod, hence the charge before it.
            matcher.pushCapture(0, s, e);
            matcher.charge();
            lua_gettable(state, 3);
            break;
    }
    if (!lua_toboolean(state, -1)) {
        // nil or false keeps the match as it was
        lua_pop(state, 1);
        lua_pushlstring(state, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(buffer);
}

int gsub(lua_State* state) {
    size_t subjectLength = 0;
    size_t patternLength = 0;
    char const* subject = luaL_checklstring(state, 1, &subjectLength);
    char const* pattern = luaL_checklstring(state, 2, &patternLength);
    int const kind = lua_type(state, 3);
    // The default is the highest possible number of matches: one at each character and one at the
    // end.
    auto const limit = luaL_optinteger(state, 4, static_cast<lua_Integer>(subjectLength) + 1);
    luaL_argcheck(state,
                  kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
                  3, "string/function/table expected");
    checkPatternLength(state, patternLength);
    Matcher matcher(state, subject, subjectLength, pattern, patternLength, runSpentOf(state));
    bool const anchored = *pattern == '^';
    char const* p = anchored ? pattern + 1 : pattern;
    char const* s = subject;
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    lua_Integer count = 0;
    // For "ab", "x*" and "-", the empty match at each offset adds "-" and then one character is
    // copied, giving "-a-b-" and 3. Copying that character is what moves the loop past an empty
    // match.
    while (count < limit) {
        char const* end = matcher.matchFrom(s, p);
        if (end) {
            ++count;
            addReplacement(matcher, &buffer, s, end);
        }
        if (end && end > s)
            s = end;
        else if (s < matcher.subjectEnd())
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored) break;
    }
    matcher.charge();
    // Copies what is left when the limit or the anchor ended the loop early; otherwise it adds
    // nothing.
    luaL_addlstring(&buffer, s, static_cast<size_t>(matcher.subjectEnd() - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(state, count);
    return 2;
}

// --- Installing ---

void setFunction(lua_State* state, char const* name, lua_CFunction function, long* runSpent) {
    // The bare address is stored, so the counter must outlive the functions.
    lua_pushlightuserdata(state, runSpent);
    lua_pushcclosure(state, function, 1);
    lua_setfield(state, -2, name);
}

}  // namespace

// Expects the string table on top of the stack and leaves it there; entries of the same names are
// replaced.
void PatternMatcher::install(lua_State* state, long* runSpent) {
    setFunction(state, "find", find, runSpent);
    setFunction(state, "match", match, runSpent);
    setFunction(state, "gsub", gsub, runSpent);
    setFunction(state, "gmatch", gmatch, runSpent);
    lua_getfield(state, -1, "gmatch");
    lua_setfield(state, -2, "gfind");
}

}  // namespace OV4
