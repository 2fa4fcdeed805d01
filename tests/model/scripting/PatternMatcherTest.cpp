// The scripts' pattern functions: find, match, gmatch and gsub give what the engine's own string
// library gives (the expected values were taken from it), malformed patterns raise its errors, and
// patterns that would backtrack for hours stop with a reported error within their step budget.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "model/scripting/CLuaVirtualMachine.h"
#include "model/scripting/PatternMatcher.h"
#include "tests/model/scripting/ScriptingTestSupport.h"

using namespace OV4;

namespace {

// show() writes results as the cases expect them: strings quoted, several results space-separated,
// all() the results of each gmatch step separated by " | "; try() an error as "error: " and its text.
char const kPrelude[] = R"~(
local function show(...)
    local t = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        if type(v) == 'string' then v = ('%q'):format(v) elseif type(v) == 'table' then v = v.shown end
        t[#t + 1] = tostring(v)
    end
    return table.concat(t, ' ')
end
local function all(iterator)
    local t = {}
    while true do
        local shown = show(iterator())
        if shown == '' then return {shown = table.concat(t, ' | ')} end
        t[#t + 1] = shown
    end
end
local function try(f)
    local function report(ok, ...)
        if not ok then return 'error: ' .. tostring((...)) end
        return show(...)
    end
    return report(pcall(f))
end
)~";

// The expression is Lua source, and expected is the exact text show() or try() makes of its
// results. No match therefore reads nil, and strings appear with the quotes and escapes of %q.
struct Case {
    char const* expression;
    char const* expected;
};

// Some neighbouring cases differ for a reason. A find whose pattern has no special character is a
// plain search, so '\0b' is found at 2 3, while match ends that pattern at the zero byte and gives
// "". A start past the end is cut to length + 1: an empty pattern from 10 in 'hello' gives 6 5,
// the end being one before the start. gmatch steps on by one after an empty match, so 'a*' on
// 'abc' gives "a" and then three empty strings, the last at the end of the text.
Case const kResults[] = {
    // find
    {R"~(('hello world'):find('o w'))~", R"~(5 7)~"},
    {R"~(('hello'):find('l+'))~", R"~(3 4)~"},
    {R"~(('hello'):find('l', -2))~", R"~(4 4)~"},
    {R"~(('hello'):find('l', -10))~", R"~(3 3)~"},
    {R"~(('hello'):find('', 10))~", R"~(6 5)~"},
    {R"~(('hello'):find('l', 10))~", R"~(nil)~"},
    {R"~(('a.b'):find('.', 2, true))~", R"~(2 2)~"},
    {R"~(('a+b'):find('+', 1, true))~", R"~(2 2)~"},
    {R"~(('key = value'):find('(%w+)%s*=%s*(%w+)'))~", R"~(1 11 "key" "value")~"},
    {R"~(('abc'):find('()b()'))~", R"~(2 2 2 3)~"},
    {R"~(('x^y'):find('^y'))~", R"~(nil)~"},
    {R"~(('^y'):find('^^'))~", R"~(1 1)~"},
    {R"~(('abc'):find('b', 2.9))~", R"~(2 2)~"},
    {R"~(('a\0b'):find('%z'))~", R"~(2 2)~"},
    {R"~(('a\0b'):find('\0b'))~", R"~(2 3)~"},
    {R"~(('a\0b'):match('\0b'))~", R"~("")~"},
    {R"~(('a\0b'):find('[%z]b'))~", R"~(2 3)~"},
    // match, and the classes, sets, quantifiers, anchors, captures, %b and %f
    {R"~(('  trim  '):match('^%s*(.-)%s*$'))~", R"~("trim")~"},
    {R"~(('2024-01-15'):match('(%d+)-(%d+)-(%d+)'))~", R"~("2024" "01" "15")~"},
    {R"~(('abc'):match('.-b'))~", R"~("ab")~"},
    {R"~(('aaab'):match('a-b'))~", R"~("aaab")~"},
    {R"~(('aaa'):match('a-'))~", R"~("")~"},
    {R"~(('aaab'):match('^a*ab'))~", R"~("aaab")~"},
    {R"~(('ab'):match('a?b?c?'))~", R"~("ab")~"},
    {R"~(('f(a(b)c)d'):match('%b()'))~", R"~("(a(b)c)")~"},
    {R"~(('f(a(b c)d'):match('%b()'))~", R"~("(b c)")~"},
    {R"~(('"q"'):match('%b""'))~", R"~("\"q\"")~"},
    {R"~(('THE (quick) fox'):match('%f[%a]%a+', 5))~", R"~("quick")~"},
    {R"~(('hello'):match('%f[%l]%l+%f[%L]'))~", R"~("hello")~"},
    {R"~(('abcabc'):match('(a)(b)c%1%2'))~", R"~("a" "b")~"},
    {R"~(('x = "hi"'):match('(["\'])(.-)%1'))~", R"~("\"" "hi")~"},
    {R"~(('abc'):match('[^%a]'))~", R"~(nil)~"},
    {R"~(('0x1F'):match('^0[xX](%x+)$'))~", R"~("1F")~"},
    {R"~(('a]b'):match('[]]'))~", R"~("]")~"},
    {R"~(('a]b'):match('[^]a]'))~", R"~("b")~"},
    {R"~(('a-b'):match('[a-]+'))~", R"~("a-")~"},
    {R"~(('a-b'):match('[%a-]+$'))~", R"~("a-b")~"},
    {R"~(('m-z'):match('[a-l]'))~", R"~(nil)~"},
    {R"~(('hello'):match('()ll()'))~", R"~(3 5)~"},
    {R"~(('$5'):match('$%d'))~", R"~("$5")~"},
    {R"~(('end$'):match('d$'))~", R"~(nil)~"},
    {R"~(('end$'):match('%$$'))~", R"~("$")~"},
    {R"~(('HeLLo'):match('%u+'))~", R"~("H")~"},
    {R"~(('HeLLo'):match('%U+'))~", R"~("e")~"},
    {R"~(('a1_b'):match('[%w_]+'))~", R"~("a1_b")~"},
    {R"~(('punct!?'):match('%p+'))~", R"~("!?")~"},
    {R"~(('tab\there'):match('%s') == '\t')~", R"~(true)~"},
    {R"~(('\1\2x'):match('%c+') == '\1\2')~", R"~(true)~"},
    {R"~(('x.y'):match('%.'))~", R"~(".")~"},
    {R"~(('x.y'):match('%W'))~", R"~(".")~"},
    {R"~(string.match(12345, '3(4)'))~", R"~("4")~"},
    {R"~(('abc'):match('c', -1))~", R"~("c")~"},
    {R"~(('abc'):match('a', -1))~", R"~(nil)~"},
    {R"~(('abc'):match('^b', 2))~", R"~("b")~"},
    {R"~(('aaa'):match('()a*()'))~", R"~(1 4)~"},
    {R"~(('(a)'):match('((a))'))~", R"~("a" "a")~"},
    {R"~(('abc'):match('%d*'))~", R"~("")~"},
    // gmatch: a leading '^' is an ordinary character
    {R"~(all(('one two  three'):gmatch('%a+')))~", R"~("one" | "two" | "three")~"},
    {R"~(all(('k1=v1, k2=v2'):gmatch('(%w+)=(%w+)')))~", R"~("k1" "v1" | "k2" "v2")~"},
    {R"~(all(('abc'):gmatch('a*')))~", R"~("a" | "" | "" | "")~"},
    {R"~(all(('^a^b'):gmatch('^.')))~", R"~("^a" | "^b")~"},
    {R"~(all(('abc'):gmatch('()')))~", R"~(1 | 2 | 3 | 4)~"},
    {R"~(all(('a,b,,c'):gmatch('([^,]*)')))~", R"~("a" | "" | "b" | "" | "" | "c" | "")~"},
    {R"~(all(string.gfind('ab', '.')))~", R"~("a" | "b")~"},
    // gsub
    {R"~(('hello world'):gsub('o', '0'))~", R"~("hell0 w0rld" 2)~"},
    {R"~(('hello world'):gsub('(%w+)', '<%1>'))~", R"~("<hello> <world>" 2)~"},
    {R"~(('hello world'):gsub('%w+', '%0 %0', 1))~", R"~("hello hello world" 1)~"},
    {R"~(('hello world'):gsub('(%w+) (%w+)', '%2 %1'))~", R"~("world hello" 1)~"},
    {R"~(('abc'):gsub('', '-'))~", R"~("-a-b-c-" 4)~"},
    {R"~(('abc'):gsub('^', '>'))~", R"~(">abc" 1)~"},
    {R"~(('abc'):gsub('x*$', '!'))~", R"~("abc!" 1)~"},
    {R"~(('abc'):gsub('%w', '%%'))~", R"~("%%%" 3)~"},
    {R"~(('abc'):gsub('b', '%'))~", R"~("a\000c" 1)~"},
    {R"~(('abc'):gsub('b', '%x'))~", R"~("axc" 1)~"},
    {R"~(('abc'):gsub('b', 5))~", R"~("a5c" 1)~"},
    {R"~(('abc'):gsub('()', '%1'))~", R"~("1a2b3c4" 4)~"},
    {R"~(('abc'):gsub('.', 'x', -1))~", R"~("abc" 0)~"},
    {R"~(('abc'):gsub('.', 'x', 2.9))~", R"~("xxc" 2)~"},
    {R"~(('abc'):gsub('^.', 'x', 5))~", R"~("xbc" 1)~"},
    {R"~(('abc'):gsub('(a', 'x'))~", R"~("xbc" 1)~"},
    {R"~(('$name is $age'):gsub('%$(%w+)', {name = 'Ann', age = 7}))~", R"~("Ann is 7" 2)~"},
    {R"~(('$name $x'):gsub('%$(%w+)', {name = 'Ann'}))~", R"~("Ann $x" 2)~"},
    {R"~(('abc'):gsub('%w', {a = false}))~", R"~("abc" 3)~"},
    {R"~(('abc'):gsub('%w', function(c) return c:byte() end))~", R"~("979899" 3)~"},
    {R"~(('abc'):gsub('%w', function(c) if c == 'b' then return false end return c:upper() end))~",
     R"~("AbC" 3)~"},
    {R"~(('a=1, b=2'):gsub('(%w+)=(%w+)', function(k, v) return v .. '=' .. k end))~", R"~("1=a, 2=b" 2)~"},
    {R"~(('abc'):gsub('()b', function(p) return p end))~", R"~("a2c" 1)~"},
    {R"~(#(('ab'):rep(50000):gsub('b', 'c')))~", R"~(100000)~"},
};

// Two entries are no errors but mark a border: 'a)' holds nothing find treats as special, so it is
// searched for plainly and gives nil, and 32 captures are accepted where 33 are not. An unclosed
// '(a' raises once the capture is needed, as for a function replacement; the plain replacement 'x'
// in kResults never asks for it. In method calls the subject is not counted, so the pattern is
// argument #1.
Case const kErrors[] = {
    {R"~(('abc'):find('%'))~", R"~(error: malformed pattern (ends with '%'))~"},
    {R"~(('abc'):match('a%'))~", R"~(error: malformed pattern (ends with '%'))~"},
    {R"~(('abc'):find('[a'))~", R"~(error: malformed pattern (missing ']'))~"},
    {R"~(('abc'):find('[a%'))~", R"~(error: malformed pattern (missing ']'))~"},
    {R"~(('abc'):find('[]'))~", R"~(error: malformed pattern (missing ']'))~"},
    {R"~(('abc'):find('[^'))~", R"~(error: malformed pattern (missing ']'))~"},
    {R"~(('abc'):find('%f'))~", R"~(error: missing '[' after '%f' in pattern)~"},
    {R"~(('abc'):find('%fa'))~", R"~(error: missing '[' after '%f' in pattern)~"},
    {R"~(('abc'):find('%b'))~", R"~(error: unbalanced pattern)~"},
    {R"~(('abc'):find('%ba'))~", R"~(error: unbalanced pattern)~"},
    {R"~(('abc'):find('(a'))~", R"~(error: unfinished capture)~"},
    {R"~(('abc'):match('a)'))~", R"~(error: invalid pattern capture)~"},
    {R"~(('abc'):find('a)'))~", R"~(nil)~"},
    {R"~(('abc'):find('%1'))~", R"~(error: invalid capture index)~"},
    {R"~(('abc'):find('(a%1)'))~", R"~(error: invalid capture index)~"},
    {R"~(('abc'):find('(a)%2'))~", R"~(error: invalid capture index)~"},
    {R"~(('abc'):find('%0'))~", R"~(error: invalid capture index)~"},
    {R"~(('abc'):gsub('(a)', '%2'))~", R"~(error: invalid capture index)~"},
    {R"~(('abc'):gsub('(a', function() end))~", R"~(error: unfinished capture)~"},
    {R"~(('abc'):find(('()'):rep(33)))~", R"~(error: too many captures)~"},
    {R"~(('abc'):find(('()'):rep(32)))~",
     R"~(1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1)~"},
    {R"~(('abc'):gsub('a', true))~",
     R"~(error: bad argument #2 to 'gsub' (string/function/table expected))~"},
    {R"~(('abc'):gsub('a'))~", R"~(error: bad argument #2 to 'gsub' (string/function/table expected))~"},
    {R"~(('abc'):gsub('%w', function() return {} end))~", R"~(error: invalid replacement value (a table))~"},
    {R"~(('abc'):gsub('%w', {a = true}))~", R"~(error: invalid replacement value (a boolean))~"},
    {R"~(('abc'):find())~", R"~(error: bad argument #1 to 'find' (string expected, got no value))~"},
    {R"~(('abc'):find('b', 'x'))~", R"~(error: bad argument #2 to 'find' (number expected, got string))~"},
};

class PatternMatcherTest : public scripttest::ScriptingTest {
protected:
    /// What the expression gives, as show() or try() writes it; an error's place in the chunk is dropped.
    static std::string outcome(std::string const& expression) {
        // The helpers are locals, so the expression has to be in the same chunk to use all().
        // Wrapping it in a function lets try() catch its error through pcall, and the chunk itself
        // then still ends normally with one string.
        std::string const chunk =
            std::string(kPrelude) + "return try(function() return " + expression + " end)";
        int const top = lua_gettop(state());
        std::string result;
        // The '=' makes Lua use the rest of the name as it stands, so positions in messages read
        // "case:" and a line number. That is the prefix removed further down.
        if (luaL_loadbuffer(state(), chunk.data(), chunk.size(), "=case") != 0)
            result = std::string("does not compile: ") + lua_tostring(state(), -1);
        else if (!host().getVm().fCallFunction(0, 1))
            result = "run failed: " + host().getVm().lastError();
        else
            result = lua_tostring(state(), -1) ? lua_tostring(state(), -1) : "?";
        // Each branch has copied its text into result by now, so the value or message it left can
        // be dropped here in one place. Doing this earlier could free the string lua_tostring
        // points to.
        lua_settop(state(), top);
        std::string const place = "error: case:";
        if (result.compare(0, place.size(), place) == 0) {
            // The search begins behind "case:", so the first ": " found is the one after the line
            // number. "error: case:26: unfinished capture" becomes "error: unfinished capture"; a
            // message without a place is left unchanged.
            auto const text = result.find(": ", place.size());
            if (text != std::string::npos) result = "error: " + result.substr(text + 2);
        }
        return result;
    }
};

TEST_F(PatternMatcherTest, FindMatchGmatchAndGsubGiveTheEngineLibrarysResults) {
    // The whole text is compared, so a missing or extra result fails as well as a wrong one. The
    // expression is printed because all cases share this line.
    for (auto const& c : kResults) EXPECT_EQ(outcome(c.expression), c.expected) << c.expression;
}

TEST_F(PatternMatcherTest, MalformedPatternsAndBadArgumentsRaiseTheEngineLibrarysErrors) {
    for (auto const& c : kErrors) EXPECT_EQ(outcome(c.expression), c.expected) << c.expression;
}

// Each chunk must fail with the matcher's own message and leave the machine usable. The small
// match after each one shows that nothing of the stopped search carries over into the next run.
TEST_F(PatternMatcherTest, BacktrackingBombsStopWithAReportedErrorAndLaterMatchesWork) {
    std::string const tooComplex = PatternMatcher::kTooComplexMessage;
    std::string const tooDeep = PatternMatcher::kTooDeepMessage;
    struct Bomb {
        char const* chunk;
        std::string error;
    };
    // The repeated items can share out the run of a's in a huge number of ways, and with no b in
    // the text each way is tried in vain. Others are merely quadratic: '.-b' on 3000 a's scans to
    // the end from every start, about 3000 * 3001 / 2 = 4.5 million characters. For '%b()' the
    // 5000 unclosed brackets cost some 25 million, so the scan inside a single item has to count
    // as steps too.
    Bomb const bombs[] = {
        {"local s = ('a'):rep(1e5) return s:find(('a-'):rep(20) .. 'b')", tooComplex},
        {"local s = ('a'):rep(1e5) return s:match(('a*'):rep(20) .. 'b')", tooComplex},
        {"local s = ('a'):rep(1e5) return s:gsub(('a-'):rep(20) .. 'b', '')", tooComplex},
        {"local s = ('a'):rep(1e5) for w in s:gmatch(('a?'):rep(30) .. 'b') do end", tooComplex},
        {"for w in string.gfind(('a'):rep(3000), '.-b') do end", tooComplex},
        {"local s = ('(x'):rep(5000) return s:find('%b()')", tooComplex},
        {"local s = ('ab'):rep(1e4) return s:find('(.-)%1%1b')", tooComplex},
        // Each optional item nests once more.
        {"return ('a'):rep(300):match(('a?'):rep(250))", tooDeep},
        {"return ('a'):rep(300):match(('(a)'):rep(30) .. ('a?'):rep(200))", tooDeep},
    };
    for (auto const& b : bombs) {
        std::string const result = run(b.chunk);
        // Searched for as a part of the result, because the reported error may have the place in
        // the script in front of the message.
        EXPECT_NE(result.find(b.error), std::string::npos) << b.chunk << ": " << result;
        EXPECT_TRUE(host().getVm().fOk()) << b.chunk;
        // match returns two captures here; the comparison uses the first, "key".
        EXPECT_EQ(run("assert(('key=value'):match('^(%w+)=(%w+)$') == 'key')"), "ok") << b.chunk;
    }
    // Long plain items need no nesting: they stay well within the limits.
    EXPECT_EQ(run("assert(('a'):rep(600):find(('a'):rep(500) .. '$') == 101)"), "ok");
    // A long subject alone is no problem: the 200,000 characters are passed over once, the 100,000
    // spaces go and 100,000 letters remain. The outer brackets cut gsub's two results to the
    // string, whose length is then taken. In the check before it, 500 a's that must end at
    // position 600 can begin only at 600 - 500 + 1 = 101.
    EXPECT_EQ(run("assert(#(('a '):rep(1e5):gsub('%s+', '')) == 1e5)"), "ok");
}

// Calls that each stay within their own budget still spend the run's: a script cannot go on matching
// by catching errors or by making many calls.
TEST_F(PatternMatcherTest, MatchingSpendsTheRunsInstructionBudget) {
    // In the first chunk one search of 1000 a's covers about 1000 * 1001 / 2 = 500,000 characters
    // and is allowed, as its assert shows; a hundred more use up the run's budget. In the second,
    // pcall catches the error of each search, but the steps already spent still count. In the
    // third, the replacement function never runs, since there is no b to match, so the cost is all
    // in the matching. Each chunk ends with error('finished'), which marks a loop that got to its
    // end.
    char const* const chunks[] = {
        "local s = ('a'):rep(1000) assert(s:find('.-b') == nil) "
        "for i = 1, 100 do s:find('.-b') end error('finished')",
        "local s = ('a'):rep(1e5) for i = 1, 100 do pcall(string.find, s, ('a-'):rep(20) .. 'b') end "
        "error('finished')",
        "local s = ('a'):rep(1000) local f = function() return 'x' end "
        "for i = 1, 100 do s:gsub('.-b', f) end error('finished')",
    };
    for (char const* chunk : chunks) {
        std::string const result = run(chunk);
        // Both checks are needed: the missing "finished" shows that the loop was cut short, and
        // "script stopped" shows that the run's budget did it and not some other error.
        EXPECT_EQ(result.find("finished"), std::string::npos) << chunk;
        EXPECT_NE(result.find("script stopped"), std::string::npos) << chunk << ": " << result;
        // The budget belongs to one run: the next chunk starts with a new one and can match again.
        EXPECT_EQ(run("assert(('abc'):find('b') == 2)"), "ok") << chunk;
    }
}

}  // namespace
