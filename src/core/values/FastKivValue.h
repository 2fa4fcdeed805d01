// FastKivValue<T>: a KivValue that carries its entry inside itself, so a typed value (texts and
// blocks included) can be handed out as a KivValue& with no heap use.
//
// Attached from construction: the value reads and writes the embedded entry. The first type change
// (assignment, set<T>, deserialize) detaches it for good; the embedded entry then keeps its last value
// until the destructor, and the new entry lives inline or on the heap by KivValue's rule.
#pragma once

#include "core/values/KivValue.h"
#include "core/values/KivValueEntry.h"

namespace OV4 {

template <class T>
class FastKivValue : public KivValue {
public:
    explicit FastKivValue(T const& value) : _embedded(value) {
        KivValue::destroyContents();
        setEntryPointer(&_embedded);
    }
    FastKivValue(FastKivValue const&) = delete;
    FastKivValue& operator=(FastKivValue const&) = delete;
    using KivValue::operator=;

    ~FastKivValue() override {
        // The embedded entry dies as a member; the base then destroys whatever else is current.
        if (isAttached()) setEntryPointer(nullptr);
    }

protected:
    void destroyContents() override {
        if (isAttached())
            setEntryPointer(nullptr);
        else
            KivValue::destroyContents();
    }

private:
    bool isAttached() const { return currentEntry() == &_embedded; }

    KivValueEntry<T> _embedded;
};

}  // namespace OV4
