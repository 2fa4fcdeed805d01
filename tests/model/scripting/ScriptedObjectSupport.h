// A scripted object of class 12 for the object-script suites, announced to a freshly started host:
// float SVs 1 "Gain" (0..10), 2 "Switch" (0..1, texts Off and On) and 3 "Level" (0..10), and device
// abstraction 1 "block" with control parameter kGain and sensor parameter kMeter (1 x 4 each).
// Its SV 99 fails with an exception that is not the model's; a hook may follow its SV changes. Scripts reach
// its instance table as the global `o`, set by `run`.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/addresses/InternalAddress.h"
#include "model/da/DAParameter.h"
#include "model/scripting/ScriptedProcessingObject.h"
#include "model/sv/SV.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/scripting/ScriptingTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"

namespace scripttest {

unsigned int const kGain = 0x00020001;   ///< control parameter of block 1
unsigned int const kMeter = 0x00020002;  ///< sensor parameter of block 1

class TestScriptedObject : public OV4::ScriptedProcessingObject {
public:
    TestScriptedObject() : OV4::ScriptedProcessingObject(12) {}
    using OV4::ScriptedProcessingObject::findSV;
    OV4::SVBase* findSV(unsigned short id, OV4::GlobalAddress const& requester) override {
        if (id == 99) throw std::runtime_error("not a model failure");
        return OV4::ScriptedProcessingObject::findSV(id, requester);
    }
    /// Runs `onChange` after the object's own handling, as a scripted class's hook would.
    void onSVChange(OV4::SVBase& sv, bool changed, OV4::GlobalAddress const& requester) override {
        OV4::ScriptedProcessingObject::onSVChange(sv, changed, requester);
        if (onChange) onChange(sv);
    }
    std::function<void(OV4::SVBase&)> onChange;
};

class ScriptedObjectTest : public ScriptingTest {
protected:
    ScriptedObjectTest() {
        for (auto* definition : {&gain, &onOff, &level}) definition->owner = &object;
        onOff.enums = {"Off", "On"};
        object.addSV(std::make_unique<OV4::SV<float>>(1, gain), "Gain");
        object.addSV(std::make_unique<OV4::SV<float>>(2, onOff), "Switch");
        object.addSV(std::make_unique<OV4::SV<float>>(3, level), "Level");
        block = new datest::LoggingBlock(1, type, daLog);
        block->addParameter(
            new OV4::DAParameter<float>(kGain, "gain", 0, 0, -100.f, 100.f, -1.f, 1, 4, "", ""));
        block->addParameter(new OV4::DAParameter<float>(kMeter, "meter", OV4::DAParameterBase::FLAG_SENSOR, 0,
                                                        -100.f, 100.f, 0.f, 1, 4, "", ""));
        block->setParentPO(&object);
        object.addDeviceAbstractionReference(1, block, true);
    }

    /// Makes the object known to scripts (after its class's script, for a scripted object); it
    /// leaves the host when it is deleted.
    void announce(bool scripted) { host().objectCreated(&object, scripted); }

    OV4::SVBase& sv(unsigned short id) { return *object.findSV(id, OV4::Admin); }
    double units(unsigned short id) { return sv(id).getValueAsUnits(OV4::Admin, false); }
    double element(unsigned int parameterId) {
        return block->getParameterBase(parameterId).getValueAsDouble(OV4::DAParameterIndex(0, 0));
    }

    /// Runs the chunk with `o` set to the object's instance table: "ok" or the script's error.
    std::string runOnObject(std::string const& chunk) {
        lua_pushnumber(state(), static_cast<lua_Number>(OV4::ScriptManager::handleOf(&object)));
        lua_setglobal(state(), "H");
        return run("o = QMT.ObjectInstances[H]\n" + chunk);
    }
    /// A global of the engine as a number; nil and others give -12345.
    static double global(char const* name) {
        lua_getglobal(state(), name);
        double value = lua_isnumber(state(), -1) ? lua_tonumber(state(), -1) : -12345;
        lua_pop(state(), 1);
        return value;
    }

    TestScriptedObject object;
    svtest::FakeDefinition<float> gain{0.f, 10.f, 0.f};
    svtest::FakeDefinition<float> onOff{0.f, 1.f, 0.f};
    svtest::FakeDefinition<float> level{0.f, 10.f, 0.f};
    datest::TestType type{2, "eq"};
    datest::Log daLog;
    datest::LoggingBlock* block = nullptr;
};

}  // namespace scripttest
