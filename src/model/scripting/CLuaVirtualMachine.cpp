#include "CLuaVirtualMachine.h"

#include <cstdio>
#include <initializer_list>

extern "C" {
#include <lauxlib.h>
#include <lua-bitop.h>
#include <lua.h>
#include <lualib.h>
}

#include "CLuaDebugger.h"

namespace OV4 {

namespace {

// Precompiled chunks can corrupt the engine; expressions and object scripts may come from streams.
constexpr char kBinaryRefused[] = "binary chunks are not accepted";

bool isBinary(char const* bytes, size_t length) {
    return length > 0 && bytes[0] == LUA_SIGNATURE[0];
}

int panicReturns(lua_State*) {
    return 0;
}

// --- trace ---

int trace(lua_State* state) {
    char const* text = luaL_checkstring(state, 1);
    lua_Debug caller;
    char const* source = "?";
    int line = -1;
    if (lua_getstack(state, 1, &caller) && lua_getinfo(state, "Sl", &caller)) {
        if (caller.source) source = caller.source;
        line = caller.currentline;
    }
    std::printf("SCRIPT: %s -- at %s line %d\n", text, source, line);
    std::fflush(stdout);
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

// --- Sandbox ---

void setGlobal(lua_State* state, char const* name, lua_CFunction function) {
    if (function)
        lua_pushcfunction(state, function);
    else
        lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

// Expressions and object scripts may come from outsiders' streams: they get no files, processes,
// modules or debug library; `os` keeps only its clock and calendar.
void closeUnsafeLibraries(lua_State* state) {
    for (char const* name : {"io", "package", "require", "module", "dofile", "loadfile", "debug"})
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
}

}  // namespace

// --- State ---

CLuaVirtualMachine::~CLuaVirtualMachine() {
    if (_state) lua_close(_state);
}

bool CLuaVirtualMachine::fInitialiseVM() {
    if (fOk() && _state) fDestroyVM();
    _state = luaL_newstate();
    if (!_state) return false;
    _ok = true;
    luaL_openlibs(_state);
    lua_pushcfunction(_state, luaopen_bit);
    lua_pushstring(_state, "bit");
    lua_call(_state, 1, 0);
    closeUnsafeLibraries(_state);
    lua_register(_state, "trace", trace);
    lua_atpanic(_state, panicReturns);
    return true;
}

bool CLuaVirtualMachine::fDestroyVM() {
    if (_state) lua_close(_state);
    _state = nullptr;
    _ok = false;
    return true;
}

bool CLuaVirtualMachine::fOk() {
    return _ok;
}

// --- Running ---

bool CLuaVirtualMachine::fRunFile(char const* path) {
    if (luaL_loadfile(_state, path) != 0 || lua_pcall(_state, 0, LUA_MULTRET, 0) != 0) {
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
    if (luaL_loadbuffer(_state, text, length, chunkName ? chunkName : "Temp") != 0 ||
        lua_pcall(_state, 0, LUA_MULTRET, 0) != 0) {
        reportError();
        return false;
    }
    return true;
}

bool CLuaVirtualMachine::fCallFunction(int arguments, int results) {
    if (!lua_isfunction(_state, -(arguments + 1))) return false;
    if (lua_pcall(_state, arguments, results, 0) != 0) {
        reportError();
        return false;
    }
    return true;
}

void CLuaVirtualMachine::reportError() {
    if (_debugger) _debugger->vErrorRun(0);
}

}  // namespace OV4
