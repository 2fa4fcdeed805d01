#include "model/scripting/CLuaVirtualMachine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" {
#include <lauxlib.h>
#include <lua-bitop.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "model/scripting/CLuaDebugger.h"
#include "model/scripting/PatternMatcher.h"

namespace OV4 {

char const CLuaVirtualMachine::kTooLongMessage[] = "script stopped: too many instructions";

void* scriptWorkArgument(lua_State* state) {
    return lua_touserdata(state, 1);
}

namespace {

// Registry keys: their addresses are unique light userdata no script can name.
char const kGlobalsKey = 0;
char const kPristineKey = 0;

// Precompiled chunks can corrupt the engine; expressions and object scripts may come from streams.
constexpr char kBinaryRefused[] = "binary chunks are not accepted";
// Longest error message kept for the host's report.
constexpr std::size_t kErrorLimit = 512;
// Longest chunk name "trace" shows: a chunk loaded from a string is named by its whole text.
constexpr std::size_t kTraceSourceLimit = 128;

bool isBinary(char const* bytes, size_t length) {
    return length > 0 && bytes[0] == LUA_SIGNATURE[0];
}

CLuaVirtualMachine::Account* accountOf(lua_State* state) {
    void* data = nullptr;
    lua_getallocf(state, &data);
    return static_cast<CLuaVirtualMachine::Account*>(data);
}

// --- Limits ---

// Growth is refused beyond the limit only inside a protected run, where the engine turns the refusal
// into a script error; the host's own pushes outside one must not fail. Shrinking never fails.
void* limitedAlloc(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* account = static_cast<CLuaVirtualMachine::Account*>(data);
    if (newSize == 0) {
        std::free(block);
        account->used -= oldSize;
        return nullptr;
    }
    if (account->depth > 0 && newSize > oldSize &&
        account->used - oldSize + newSize > CLuaVirtualMachine::kMemoryLimit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown) account->used = account->used - oldSize + newSize;
    return grown;
}

int eventMask(int event) {
    return event == LUA_HOOKTAILRET ? LUA_MASKRET : 1 << event;
}

// Counts the run's instructions and stops it past the budget; from then on every instruction raises,
// so that a script catching the error with pcall cannot go on. The debugger's hook gets its events.
void machineHook(lua_State* state, lua_Debug* event) {
    CLuaVirtualMachine::Account* account = accountOf(state);
    if (account->debugHook && (account->debugMask & eventMask(event->event)))
        account->debugHook(state, event);
    if (event->event != LUA_HOOKCOUNT) return;
    account->spent += account->hookCount;
    if (account->spent <= CLuaVirtualMachine::kInstructionLimit) return;
    lua_sethook(state, machineHook, LUA_MASKCOUNT | account->debugMask, 1);
    account->hookCount = 1;
    luaL_error(state, CLuaVirtualMachine::kTooLongMessage);
}

// --- trace ---

// Bounded per call and per run: scripts from streams must not fill the console.
int trace(lua_State* state) {
    size_t length = 0;
    char const* text = luaL_checklstring(state, 1, &length);
    CLuaVirtualMachine::Account* account = accountOf(state);
    if (account->traced >= CLuaVirtualMachine::kTraceRunLimit) return 0;
    lua_Debug caller;
    char const* source = "?";
    int line = -1;
    if (lua_getstack(state, 1, &caller) && lua_getinfo(state, "Sl", &caller)) {
        if (caller.source) source = caller.source;
        line = caller.currentline;
    }
    size_t const shown = std::min(length, CLuaVirtualMachine::kTraceTextLimit);
    size_t const sourceLength = std::strlen(source);
    size_t const sourceShown = std::min(sourceLength, kTraceSourceLimit);
    // The script and its chunk's name come from a stream the unit sent. Nothing may throw through
    // the engine, which is C: a text that cannot be escaped is not traced.
    try {
        std::string const shownText = PeerText::escaped(std::string(text, shown));
        std::string const shownSource = PeerText::escaped(std::string(source, sourceShown));
        int const written =
            diag::infof("SCRIPT: %s%s -- at %s%s line %d\n", shownText.c_str(), shown < length ? "..." : "",
                        shownSource.c_str(), sourceShown < sourceLength ? "..." : "", line);
        if (written > 0) account->traced += static_cast<size_t>(written);
    } catch (...) {
    }
    return 0;
}

// --- Loading without binary chunks ---

int safeLoadstring(lua_State* state) {
    size_t length = 0;
    char const* text = luaL_checklstring(state, 1, &length);
    char const* chunkName = luaL_optstring(state, 2, text);
    if (isBinary(text, length)) {
        lua_pushnil(state);
        lua_pushstring(state, kBinaryRefused);
        return 2;
    }
    if (luaL_loadbuffer(state, text, length, chunkName) == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

struct PieceReader {
    bool first;
    bool binary;
};

// Pieces come from the function at index 1; the latest is kept alive at index 3.
char const* readPiece(lua_State* state, void* data, size_t* size) {
    auto* reader = static_cast<PieceReader*>(data);
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
    lua_replace(state, 3);
    char const* piece = lua_tolstring(state, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (isBinary(piece, *size)) {
            reader->binary = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

int safeLoad(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    char const* chunkName = luaL_optstring(state, 2, "=(load)");
    lua_settop(state, 3);
    PieceReader reader{true, false};
    int status = lua_load(state, readPiece, &reader, chunkName);
    if (reader.binary) {
        lua_pop(state, 1);
        lua_pushnil(state);
        lua_pushstring(state, kBinaryRefused);
        return 2;
    }
    if (status == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// --- Bounded library functions ---

/// Calls the library function kept as upvalue 1 with all arguments and returns all its results.
int callOriginal(lua_State* state) {
    int const arguments = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

// Repeating the empty string still loops once per count, and a result beyond the memory limit
// would fail anyway after building most of it.
int guardedRep(lua_State* state) {
    size_t length = 0;
    luaL_checklstring(state, 1, &length);
    lua_Number const count = luaL_checknumber(state, 2);
    if (length == 0 || count < 1) {
        lua_pushliteral(state, "");
        return 1;
    }
    if (count * static_cast<lua_Number>(length) > static_cast<lua_Number>(CLuaVirtualMachine::kMemoryLimit))
        return luaL_error(state, "not enough memory");
    return callOriginal(state);
}

// Stopping or retuning the collector would change every later run.
int limitedCollectgarbage(lua_State* state) {
    char const* option = luaL_optstring(state, 1, "collect");
    for (char const* allowed : {"collect", "count", "step"})
        if (std::strcmp(option, allowed) == 0) return callOriginal(state);
    return luaL_error(state, "collectgarbage option '%s' is not available", option);
}

int silentPrint(lua_State*) {
    return 0;
}

// --- Sandbox ---

void setGlobal(lua_State* state, char const* name, lua_CFunction function) {
    if (function)
        lua_pushcfunction(state, function);
    else
        lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

/// Replaces field `name` of the table at the top with `wrapper` around its present value.
void wrapField(lua_State* state, char const* name, lua_CFunction wrapper) {
    lua_getfield(state, -1, name);
    lua_pushcclosure(state, wrapper, 1);
    lua_setfield(state, -2, name);
}

// Expressions and object scripts may come from outsiders' streams: they get no files, processes,
// modules or debug library; `os` keeps only its clock and calendar. Finalizers (newproxy) are gone
// too: the engine runs them with the instruction budget suspended.
void closeUnsafeLibraries(lua_State* state) {
    for (char const* name : {"io", "package", "require", "module", "dofile", "loadfile", "debug", "newproxy"})
        setGlobal(state, name, nullptr);
    lua_getfield(state, LUA_GLOBALSINDEX, "os");
    lua_newtable(state);
    for (char const* name : {"clock", "date", "difftime", "time"}) {
        lua_getfield(state, -2, name);
        lua_setfield(state, -2, name);
    }
    lua_setfield(state, LUA_GLOBALSINDEX, "os");
    lua_pop(state, 1);
    setGlobal(state, "loadstring", safeLoadstring);
    setGlobal(state, "load", safeLoad);
    setGlobal(state, "print", silentPrint);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    wrapField(state, "collectgarbage", limitedCollectgarbage);
    lua_pop(state, 1);
    lua_getfield(state, LUA_GLOBALSINDEX, "string");
    PatternMatcher::install(state, &accountOf(state)->spent);
    wrapField(state, "rep", guardedRep);
    lua_pop(state, 1);
}

/// Pushes a shallow copy of the table at `index`.
void pushCopy(lua_State* state, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
    lua_newtable(state);
    lua_pushnil(state);
    while (lua_next(state, index)) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, -4);
    }
}

// Untouched copies of the globals and of every library table, kept where no script reaches: scripts
// may replace library functions, but expressions and string methods must keep the originals. The
// strings' metatable is hidden and reads the copied string library.
void keepPristineLibraries(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kGlobalsKey));
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_rawset(state, LUA_REGISTRYINDEX);
    pushCopy(state, LUA_GLOBALSINDEX);
    int const base = lua_gettop(state);
    for (char const* library : {"string", "table", "math", "bit", "os", "coroutine"}) {
        lua_getfield(state, LUA_GLOBALSINDEX, library);
        pushCopy(state, -1);
        lua_setfield(state, base, library);
        lua_pop(state, 1);
    }
    lua_pushliteral(state, "");
    if (lua_getmetatable(state, -1)) {
        lua_getfield(state, base, "string");
        lua_setfield(state, -2, "__index");
        lua_pushboolean(state, 0);
        lua_setfield(state, -2, "__metatable");
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    lua_pushlightuserdata(state, const_cast<char*>(&kPristineKey));
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

int openLibraries(lua_State* state) {
    luaL_openlibs(state);
    lua_pushcfunction(state, luaopen_bit);
    lua_pushstring(state, "bit");
    lua_call(state, 1, 0);
    closeUnsafeLibraries(state);
    lua_register(state, "trace", trace);
    keepPristineLibraries(state);
    return 0;
}

int collectAll(lua_State* state) {
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace

// --- Runs ---

/// One run of the engine. The outermost run starts the instruction budget and trace allowance
/// afresh, gives the state back the globals a script may have swapped (setfenv(0, ...)) and
/// collects first when much of the memory limit is held.
class MachineRun {
public:
    explicit MachineRun(CLuaVirtualMachine& machine) : _account(machine._account) {
        if (++_account.depth != 1) return;
        _account.spent = 0;
        _account.traced = 0;
        machine.installHook(_account.debugMask & LUA_MASKCOUNT ? _account.debugCount : 1000);
        lua_State* state = machine._state;
        lua_pushlightuserdata(state, const_cast<char*>(&kGlobalsKey));
        lua_rawget(state, LUA_REGISTRYINDEX);
        if (lua_istable(state, -1))
            lua_replace(state, LUA_GLOBALSINDEX);
        else
            lua_pop(state, 1);
        if (_account.used > CLuaVirtualMachine::kMemoryLimit / 2) lua_cpcall(state, collectAll, nullptr);
    }
    ~MachineRun() { --_account.depth; }
    MachineRun(MachineRun const&) = delete;
    MachineRun& operator=(MachineRun const&) = delete;

private:
    CLuaVirtualMachine::Account& _account;
};

// --- State ---

CLuaVirtualMachine::~CLuaVirtualMachine() {
    if (_state) lua_close(_state);
    closeAbandoned();
}

void CLuaVirtualMachine::closeAbandoned() {
    if (_abandoned) lua_close(_abandoned);
    _abandoned = nullptr;
}

bool CLuaVirtualMachine::fInitialiseVM() {
    if (fOk() && _state) fDestroyVM();
    closeAbandoned();
    _account = Account();
    _account.machine = this;
    _state = lua_newstate(limitedAlloc, &_account);
    if (!_state) return false;
    lua_atpanic(_state, onPanic);
    if (lua_cpcall(_state, openLibraries, nullptr) != 0) {
        lua_close(_state);
        _state = nullptr;
        return false;
    }
    _ok = true;
    _lastError.clear();
    installHook(_account.hookCount);
    return true;
}

bool CLuaVirtualMachine::fDestroyVM() {
    if (_state) lua_close(_state);
    closeAbandoned();
    _state = nullptr;
    _ok = false;
    return true;
}

bool CLuaVirtualMachine::fOk() {
    return _ok;
}

void CLuaVirtualMachine::pushGlobals(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kGlobalsKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

void CLuaVirtualMachine::pushPristineGlobals(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kPristineKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

int CLuaVirtualMachine::onPanic(lua_State* state) {
    std::string message = "script engine panic";
    if (lua_type(state, -1) == LUA_TSTRING) message += std::string(": ") + lua_tostring(state, -1);
    Account* account = accountOf(state);
    if (account->machine) account->machine->markPanicked();
    throw ScriptEnginePanic(message);
}

void CLuaVirtualMachine::markPanicked() {
    // Closed later, from outside the engine's frames that the panic is leaving.
    closeAbandoned();
    _abandoned = _state;
    _state = nullptr;
    _ok = false;
}

void CLuaVirtualMachine::installHook(int count) {
    _account.hookCount = count;
    lua_sethook(_state, machineHook, LUA_MASKCOUNT | _account.debugMask, count);
}

void CLuaVirtualMachine::setDebugHook(Hook hook, int mask, int count) {
    _account.debugHook = mask ? hook : nullptr;
    _account.debugMask = _account.debugHook ? mask : 0;
    _account.debugCount = count > 0 ? count : 1;
    if (_state) installHook(_account.debugMask & LUA_MASKCOUNT ? _account.debugCount : 1000);
}

// --- Running ---

bool CLuaVirtualMachine::fRunFile(char const* path) {
    // The file's own load pushes its name outside any protected call, so it runs before the run's
    // memory limit applies; the host's files are not outsiders' data.
    if (luaL_loadfile(_state, path) != 0) {
        reportError();
        return false;
    }
    MachineRun run(*this);
    if (lua_pcall(_state, 0, LUA_MULTRET, 0) != 0) {
        reportError();
        return false;
    }
    return true;
}

bool CLuaVirtualMachine::fRunBuffer(unsigned char const* buffer, unsigned long length,
                                    char const* chunkName) {
    auto const* text = reinterpret_cast<char const*>(buffer);
    if (isBinary(text, length)) {
        lua_pushstring(_state, kBinaryRefused);
        reportError();
        return false;
    }
    MachineRun run(*this);
    if (luaL_loadbuffer(_state, text, length, chunkName ? chunkName : "Temp") != 0 ||
        lua_pcall(_state, 0, LUA_MULTRET, 0) != 0) {
        reportError();
        return false;
    }
    return true;
}

bool CLuaVirtualMachine::fCallFunction(int arguments, int results) {
    if (!lua_isfunction(_state, -(arguments + 1))) return false;
    MachineRun run(*this);
    if (lua_pcall(_state, arguments, results, 0) != 0) {
        reportError();
        return false;
    }
    return true;
}

bool CLuaVirtualMachine::protect(int (*function)(lua_State*), void* work) {
    if (!_ok || !_state) return false;
    MachineRun run(*this);
    if (lua_cpcall(_state, function, work) != 0) {
        reportError();
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

bool CLuaVirtualMachine::fCollectStep() {
    auto step = [](lua_State* state) { lua_gc(state, LUA_GCSTEP, 1); };
    return fProtect(step);
}

void CLuaVirtualMachine::reportError() {
    // Only a text message is read: turning another value into text would allocate.
    if (lua_type(_state, -1) == LUA_TSTRING) {
        size_t length = 0;
        char const* message = lua_tolstring(_state, -1, &length);
        _lastError.assign(message, std::min(length, kErrorLimit));
    } else {
        _lastError = "error object is not a string";
    }
    if (_debugger) _debugger->vErrorRun(0);
}

}  // namespace OV4
