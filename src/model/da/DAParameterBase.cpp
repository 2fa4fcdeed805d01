/*
 * Keeps the shape, dirty bits and listeners that parameters of every value type share. An index
 * becomes an element number in elementOf, which the dirty-bit methods use to ignore a bad index
 * and the typed class uses to throw. Shape changes run in two steps, checkedCount to validate and
 * reshape to store, so that the typed class can resize its values in between. Stream reading is
 * split in the same way into readBase and replaceBase.
 */
#include "model/da/DAParameterBase.h"

#include <algorithm>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "model/da/BadDAParameterIndexException.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DAParameterListener.h"
#include "model/da/DAParameterStreams.h"

namespace OV4 {

DAParameterBase::DAParameterBase(unsigned int id, KivString const& name, unsigned int flags,
                                 unsigned int portType, unsigned int width, unsigned int height,
                                 KivString const& widthOption, KivString const& heightOption)
    : _name(name),
      _id(id),
      _width(width == 0 ? 1 : width),
      _height(height == 0 ? 1 : height),
      _flags(flags),
      _widthOption(widthOption),
      _heightOption(heightOption),
      _portType(portType) {
    // Set in the body because _count is declared before _width and _height and would be
    // initialised ahead of them in the list above.
    _count = checkedCount(_width, _height);
    _dirtyBits.assign(_count, false);
}

DAParameterBase::DAParameterBase()
    : _id(0), _count(1), _width(1), _height(1), _dirtyBits(1, false), _flags(0), _portType(0) {}

DAParameterBase::~DAParameterBase() = default;

// --- Elements and dirty bits ---

unsigned long long DAParameterBase::getIndex(DAParameterIndex const& index) const {
    return static_cast<unsigned long long>(_width) * index.y + index.x;
}

// Only the number is tested, not x against the width: in a 3 x 2 matrix (4, 0) is number 4, the
// same element as (1, 1), while (0, 2) is number 6 and refused. `element` is left alone on
// refusal.
bool DAParameterBase::elementOf(DAParameterIndex const& index, unsigned int& element) const {
    // Computed in 64 bits: a wrapped number would name an element the index does not address.
    unsigned long long const number = getIndex(index);
    if (number >= _count) return false;
    element = static_cast<unsigned int>(number);
    return true;
}

void DAParameterBase::dirty(DAParameterIndex const& index) {
    unsigned int element = 0;
    if (elementOf(index, element)) _dirtyBits[element] = true;
}

void DAParameterBase::clean(DAParameterIndex const& index) {
    unsigned int element = 0;
    if (elementOf(index, element)) _dirtyBits[element] = false;
}

// Reading and clearing in one call lets a transfer take the request as it looks at it. An index
// out of range reads as not dirty.
bool DAParameterBase::isDirty(DAParameterIndex const& index, bool clean) {
    unsigned int element = 0;
    if (!elementOf(index, element)) return false;
    bool const wasDirty = _dirtyBits[element];
    if (clean) _dirtyBits[element] = false;
    return wasDirty;
}

// --- Listeners ---

void DAParameterBase::addListener(DAParameterListener* listener) {
    // Removing first keeps the listener single and moves it to the end. One that is added again
    // during a walk, before its turn, is therefore not told of the current write.
    removeListener(listener);
    _listeners.push_back(listener);
}

void DAParameterBase::removeListener(DAParameterListener* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    // Erasing during a walk would shift later listeners down a position and one would be skipped,
    // so the slot is only emptied. If A removes B from A, B, C, the walk goes on over A, null, C.
    if (_listenerWalks > 0) {
        *it = nullptr;
        _listenersRemoved = true;
    } else {
        _listeners.erase(it);
    }
}

void DAParameterBase::callListeners(DAParameterIndex const& index, bool changed) {
    // Counts the walks in progress, since a listener may write an element from onChange and start
    // another walk inside this one. Doing the clean-up in the destructor covers an onChange that
    // throws as well.
    struct Walk {
        explicit Walk(DAParameterBase& p) : parameter(p) { ++parameter._listenerWalks; }
        ~Walk() {
            // Only the outermost walk may compact; an inner one would move entries under the
            // positions still used by the outer loop.
            if (--parameter._listenerWalks > 0 || !parameter._listenersRemoved) return;
            auto& listeners = parameter._listeners;
            listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
            parameter._listenersRemoved = false;
        }
        DAParameterBase& parameter;
    } walk(*this);
    // By position, up to the listeners present now: one added on the way waits for the next write.
    size_t const present = _listeners.size();
    for (size_t i = 0; i < present; ++i)
        if (DAParameterListener* listener = _listeners[i]) listener->onChange(*this, index, changed);
}

// --- Shape and stream form ---

unsigned int DAParameterBase::checkedCount(unsigned int& width, unsigned int& height) const {
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    // Multiplied in 64 bits so the test sees the true product: 65535 x 65537 gives 4294967295 and
    // passes, 65536 x 65536 gives 4294967296 and is refused.
    unsigned long long const count = static_cast<unsigned long long>(width) * height;
    if (count > 0xFFFFFFFFull) throw BadDAParameterIndexException(_id, DAParameterIndex(width, height));
    return static_cast<unsigned int>(count);
}

// `count` must be the result of checkedCount for this shape. Surviving dirty bits keep their
// element numbers, as the values do in setSize.
void DAParameterBase::reshape(unsigned int width, unsigned int height, unsigned int count) {
    _width = width;
    _height = height;
    _count = count;
    _dirtyBits.resize(count, false);
}

// The field order is the stream format and has to match readBase. Listeners are not part of it.
void DAParameterBase::serializeBase(KivStream& out) const {
    out.writeKivString(_name);
    out.writeKivULong(_id);
    out.writeKivULong(_count);
    out.writeKivULong(_width);
    out.writeKivULong(_height);
    serializeVector(out, _dirtyBits);
    out.writeKivULong(_flags);
    out.writeKivString(_widthOption);
    out.writeKivString(_heightOption);
    out.writeKivULong(_portType);
}

DAParameterBase::Fields DAParameterBase::readBase(KivStream& in) {
    Fields f;
    in.readKivString(f.name);
    f.id = in.readKivULong();
    f.count = in.readKivULong();
    f.width = in.readKivULong();
    f.height = in.readKivULong();
    // Every element access trusts the shape, so a shape that disagrees is refused here.
    if (f.width == 0 || f.height == 0 || static_cast<unsigned long long>(f.width) * f.height != f.count)
        throw KivStreamReadException();
    deserializeVector(in, f.dirtyBits);
    if (f.dirtyBits.size() != f.count) throw KivStreamReadException();
    f.flags = in.readKivULong();
    in.readKivString(f.widthOption);
    in.readKivString(f.heightOption);
    f.portType = in.readKivULong();
    return f;
}

// Expects fields that readBase has accepted. Registered listeners stay in place and are not told.
void DAParameterBase::replaceBase(Fields&& f) {
    _name = std::move(f.name);
    _id = f.id;
    _count = f.count;
    _width = f.width;
    _height = f.height;
    _dirtyBits = std::move(f.dirtyBits);
    _flags = f.flags;
    _widthOption = std::move(f.widthOption);
    _heightOption = std::move(f.heightOption);
    _portType = f.portType;
}

}  // namespace OV4
