// Doubles shared by the state-variable suites: a definition answering from plain fields, and an owner
// that records every call a state variable makes on it.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/addresses/GlobalAddress.h"
#include "core/addresses/InternalAddress.h"
#include "model/laws/ControlLaw.h"
#include "model/objects/KivObject.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/ISVDefinition.h"
#include "model/sv/OwnerNotSetException.h"
#include "model/sv/SV.h"
#include "tests/model/laws/LawTestHelpers.h"

namespace svtest {

/// A requester with user id 2: no rights of its own beyond what the owner grants.
inline const OV4::InternalAddress requester(2);

inline unsigned short userOf(OV4::GlobalAddress const& address) {
    return address.getSession().getUserId();
}

/// Logs "read(id)", "change(changed,user)", "attribute(id,user)", "validate(value,user)" in order.
class RecordingOwner : public OV4::KivObject {
public:
    RecordingOwner() : OV4::KivObject(12) {}

    OV4::LocalObjectAddress getLocalAddress() override { return OV4::LocalObjectAddress(3, 44); }
    // User 1 passes every check, whatever the switches say. For others, bit 0x10000 asks to read
    // and 0x20000 asks to set, and a mask with both bits needs both. The SV id plays no part.
    bool checkSVPermissions(OV4::GlobalAddress const& who, unsigned short, unsigned int mask) const override {
        if (userOf(who) == 1) return true;
        if ((mask & 0x10000) && !mayRead) return false;
        if ((mask & 0x20000) && !maySet) return false;
        return true;
    }
    bool isValidationEnabled() override { return validating; }
    // Logs before calling the validator, so the entry shows the value as it arrived and is there
    // even if the validator throws. The validator may change the value through the reference.
    void validateSVChange(OV4::SVBase&, OV4::KivValue& value, OV4::GlobalAddress const& who) override {
        log.push_back("validate(" + value.toString() + "," + std::to_string(userOf(who)) + ")");
        if (validator) validator(value);
    }
    void onSVChange(OV4::SVBase&, bool changed, OV4::GlobalAddress const& who) override {
        log.push_back(std::string("change(") + (changed ? "true" : "false") + "," +
                      std::to_string(userOf(who)) + ")");
    }
    void onSVRead(unsigned short id, OV4::SVBase const&) override {
        log.push_back("read(" + std::to_string(id) + ")");
    }
    void onSvAttributeChange(OV4::SVBase&, unsigned short id, OV4::GlobalAddress const& who) override {
        log.push_back("attribute(" + std::to_string(id) + "," + std::to_string(userOf(who)) + ")");
    }
    // Can add bits but not clear any, and leaves no log entry, so reading flags does not disturb
    // an expected log.
    void overrideSvFlags(OV4::SVBase const&, unsigned int& flags) override { flags |= addedFlags; }
    void startSensorRead(OV4::SVBase& sv) override {
        log.push_back("sensor(" + std::to_string(sv.getId()) + ")");
    }

    /// The log as one line, entries separated by blanks; emptied by the call.
    std::string take() {
        std::string all;
        // The blank goes before each entry but the first, so the text has none at either end.
        for (auto const& entry : log) all += (all.empty() ? "" : " ") + entry;
        log.clear();
        return all;
    }

    bool mayRead = true;
    bool maySet = true;
    // Returned by isValidationEnabled; a test has to set it along with validator to have its
    // values checked.
    bool validating = false;
    unsigned int addedFlags = 0;
    // When empty, validateSVChange just logs and accepts the value as it is.
    std::function<void(OV4::KivValue&)> validator;
    std::vector<std::string> log;
};

/// Answers from its public fields; without an owner, getOwner throws as a real definition does.
template <class T>
class FakeDefinition : public OV4::ISVDefinition<T> {
public:
    // Parameters and fields share their names: in min(min) the outer one is the field and the
    // inner one the parameter.
    FakeDefinition(T min, T max, T defaultValue) : min(min), max(max), defaultValue(defaultValue) {}

    unsigned int getUniqueId() const override { return 1; }
    // Differs from the fixture's usual SV id 5, so a 5 in the log is the SV's own id.
    unsigned short getId() const override { return 7; }
    bool isMemberOfGroup(unsigned int) const override { return false; }
    unsigned short getClassId() const override { return classId; }
    OV4::ControlLawBase const& getControlLawBase() const override { return *law; }
    OV4::KivString getName() const override { return name; }
    // Appends the SV's id, so an unnamed SV with id 5 is called "Gain5".
    OV4::KivString getName(unsigned short id) const override { return name + std::to_string(id); }
    OV4::KivString getAlias() const override { return OV4::KivString(); }
    unsigned int getFlags() const override { return flags; }
    unsigned short getDefaultInstanceFlags() const override { return instanceFlags; }
    // Returned by reference, so a test that edits enums changes what the next call sees, even with
    // the SV already made.
    std::vector<OV4::KivString> const& getEnums() const override { return enums; }
    OV4::KivObject* getOwner() const override {
        if (!owner) throw OV4::OwnerNotSetException();
        return owner;
    }
    OV4::KivValue getProperty(OV4::KivString const& key, OV4::KivValue const& fallback) const override {
        auto it = properties.find(key);
        return it == properties.end() ? fallback : it->second;
    }
    // Assignment drops whatever the caller's map held before.
    void getProperties(std::map<OV4::KivString, OV4::KivValue>& out) const override { out = properties; }
    T getDefault() const override { return defaultValue; }
    T getMin() const override { return min; }
    T getMax() const override { return max; }
    OV4::ControlLaw<T> const& getControlLaw() const override { return *law; }

    T min;
    T max;
    T defaultValue;
    unsigned short classId = 100;
    OV4::KivString name = "Gain";
    unsigned int flags = 0;
    unsigned short instanceFlags = 0x1;
    std::vector<OV4::KivString> enums;
    OV4::KivObject* owner = nullptr;
    std::map<OV4::KivString, OV4::KivValue> properties;
    // Starts at the shared default law of the type. A test that points it elsewhere must keep that
    // law alive while the SV is used, since both law getters dereference it unchecked.
    OV4::ControlLaw<T> const* law = &OV4::SVDefinition<T>::_defaultControlLaw;
};

/// A definition with its owner set and an SV (id 5 unless given) made from it, for one test.
template <class T>
struct Fixture {
    // sv receives its definition through setOwner(), so the owner is already in place when the
    // SV's constructor runs.
    Fixture(T min, T max, T defaultValue, unsigned short id = 5)
        : definition(min, max, defaultValue), sv(id, setOwner()) {}

    // Runs inside the constructor's initialiser list and touches owner and definition, which must
    // both be built by then.
    OV4::ISVDefinition<T> const& setOwner() {
        definition.owner = &owner;
        return definition;
    }

    // Members are built in the order declared here, whatever the initialiser list says: owner and
    // definition have to stay above sv. The definition holds the address of this owner, so a
    // fixture is used where it was built and not copied.
    RecordingOwner owner;
    FakeDefinition<T> definition;
    OV4::SV<T> sv;
};

}  // namespace svtest
