// Stand-ins shared by the device-abstraction suites: stream fixtures, parameter definitions that
// count the parameters they make alive, a type whose defaults the test fills, a block that logs its
// hardware updates and an owner object that logs the notices it gets, both into one log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterDefinitionBase.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "tests/core/StreamTestHelpers.h"
#include "tests/model/objects/ObjectTestSupport.h"

namespace datest {

using Log = std::vector<std::string>;
using rz4test::Bytes;
using rz4test::hex;

/// What a parameter or a block writes.
template <class Streamed>
Bytes written(Streamed const& item) {
    OV4::KivMemoryStream out(0);
    item.serialize(out);
    return out.getBytes();
}

/// Reads a parameter or a block from `bytes`.
template <class Streamed>
void readInto(Streamed& item, Bytes const& bytes) {
    OV4::KivMemoryStream in(0);
    if (!bytes.empty()) rz4test::fill(in, bytes);
    item.deserialize(in);
}

/// A parameter that counts the live ones, so that a test sees every one made is freed.
template <class T>
class CountedParameter : public OV4::DAParameter<T> {
public:
    template <class... Args>
    explicit CountedParameter(Args&&... args) : OV4::DAParameter<T>(std::forward<Args>(args)...) {
        ++live;
    }
    ~CountedParameter() override { --live; }
    static inline int live = 0;
};

/// Makes CountedParameter<T> of range min..max with default 0, port type 0; logs "make <id>".
template <class T>
class ParameterDefinition : public OV4::DAParameterDefinitionBase {
public:
    ParameterDefinition(unsigned int id, OV4::KivString const& name, unsigned int flags = 0,
                        unsigned int width = 1, unsigned int height = 1,
                        OV4::KivString const& widthOption = "", OV4::KivString const& heightOption = "",
                        T min = T(-100), T max = T(100), Log* log = nullptr)
        : DAParameterDefinitionBase(id, name, flags, width, height, widthOption, heightOption),
          _min(min),
          _max(max),
          _log(log) {}

    OV4::DAParameterBase* createParameter() override {
        if (_log) _log->push_back("make " + std::to_string(getId()));
        return new CountedParameter<T>(getId(), getName(), getFlags(), 0u, _min, _max, T(), getWidth(),
                                       getHeight(), getWidthOption(), getHeightOption());
    }

private:
    T _min;
    T _max;
    Log* _log;
};

/// A type whose default properties the test sets.
class TestType : public OV4::DeviceAbstractionInterface {
public:
    using DeviceAbstractionInterface::DeviceAbstractionInterface;
    void setDefault(OV4::KivString const& name, OV4::KivValue const& value) {
        _defaultProperties[name] = value;
    }
};

/// Logs "update" per hardware update; each update reads `reading` into every dirty sensor element.
class LoggingBlock : public OV4::DeviceAbstraction {
public:
    LoggingBlock(unsigned int id, OV4::DeviceAbstractionInterface& type, Log& log)
        : DeviceAbstraction(id, "block", type, nullptr), _log(log) {}
    void updateHardware() override {
        _log.push_back("update");
        ++updates;
        for (auto const& entry : getParameterMap()) {
            OV4::DAParameterBase& p = *entry.second;
            if (!p.isSensor()) continue;
            for (unsigned int y = 0; y < p.getHeight(); ++y)
                for (unsigned int x = 0; x < p.getWidth(); ++x)
                    if (p.isDirty(OV4::DAParameterIndex(x, y), true))
                        p.setValueFromDouble(reading, OV4::DAParameterIndex(x, y));
        }
    }
    double reading = 7.5;
    int updates = 0;

private:
    Log& _log;
};

/// Logs "notice <da>,<parameter>,<x>,<y>" per parameter change; its local address is (3, 44).
class Owner : public OV4::KivObject {
public:
    explicit Owner(Log& log)
        : OV4::KivObject(44, 12, "owner", objtest::FakeStructure(structureLog(), "owner")), _log(log) {}
    void onParameterChange(unsigned int daId, unsigned int parameterId, OV4::DAParameterIndex const& index,
                           OV4::DAParameterBase&) override {
        _log.push_back("notice " + std::to_string(daId) + "," + std::to_string(parameterId) + "," +
                       std::to_string(index.x) + "," + std::to_string(index.y));
    }
    OV4::LocalObjectAddress getLocalAddress() override { return OV4::LocalObjectAddress(3, 44); }

private:
    // The structure copy logs its deletion after the members are gone, so into a log that outlives it.
    static objtest::Log& structureLog() {
        static objtest::Log log;
        log.clear();
        return log;
    }

    Log& _log;
};

/// The log as one line, emptied by the call.
inline std::string take(Log& log) {
    std::string all;
    for (auto const& entry : log) all += (all.empty() ? "" : "; ") + entry;
    log.clear();
    return all;
}

}  // namespace datest
