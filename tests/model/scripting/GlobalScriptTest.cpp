// Our global script's table QMT, and the host's calls into it for objects; the host stays sound
// when a script has broken QMT.
#include <string>

#include "model/objects/KivObject.h"
#include "tests/model/scripting/ScriptingTestSupport.h"

using OV4::KivObject;
using OV4::KivValue;
using scripttest::FakeContext;
using scripttest::ScriptingTest;

namespace {

using GlobalScriptTest = ScriptingTest;

TEST_F(GlobalScriptTest, ClassesAndInstancesAreCountedOnce) {
    EXPECT_EQ(run(R"(
        assert(QMT.NumObjectClasses == 0 and QMT.NumDeviceAbstractionClasses == 0)
        assert(QMT.NumObjects == 0 and QMT.NumDeviceAbstractions == 0)
        assert(type(QMT.AddObjectClass(3)) == 'table')
        assert(select('#', QMT.AddObjectClass(3)) == 0)
        assert(QMT.NumObjectClasses == 1)
        assert(type(QMT.AddDeviceAbstractionClass(3)) == 'table')
        assert(select('#', QMT.AddDeviceAbstractionClass(3)) == 0)
        assert(QMT.NumDeviceAbstractionClasses == 1)
        local object = QMT.AddObject(5, 10)
        assert(object.id == 10 and QMT.ObjectInstances[10] == object and QMT.NumObjects == 1)
        assert(object.setSv == CsetSv and object.bind == Cbind)
        QMT.RemoveObject(10)
        QMT.RemoveObject(10)
        assert(QMT.NumObjects == -1 and QMT.ObjectInstances[10] == nil)
        local da = QMT.AddScriptedDeviceAbstraction(3, 7)
        assert(da.id == 7 and da.get == CgetParameter and QMT.NumDeviceAbstractions == 1)
        QMT.RemoveScriptedDeviceAbstraction(7)
        assert(QMT.NumDeviceAbstractions == 0)
    )"),
              "ok");
}

TEST_F(GlobalScriptTest, ScriptedObjectsUseTheirClassFunctions) {
    EXPECT_EQ(run(R"(
        local class = QMT.AddObjectClass(4)
        function class:init() self.started = true end
        local a, b, c, d = QMT.GetObjectFunctions(4)
        assert(type(a) == 'function' and b == nil and c == nil and d == nil)
        function class:validateSvChange(sv, value) return value * 2 end
        local object = QMT.AddScriptedObject(4, 20)
        QMT.CallObjectInit(20)
        assert(object.started and object:getSv() == nil)
        assert(QMT.CallObjectValidateSvChange(20, 1, 21) == 42)
    )"),
              "ok");
}

TEST_F(GlobalScriptTest, EventsRunInListOrderOverACopyAndAreKeptOnce) {
    EXPECT_EQ(run(R"(
        local object = QMT.AddObject(1, 30)
        local order = {}
        local function first(o, sv) order[#order + 1] = 'first' .. sv end
        local function second(o, sv)
            order[#order + 1] = 'second'
            QMT.RemoveEvent(o, sv, second)
            QMT.AddEvent(o, sv, function() order[#order + 1] = 'late' end)
        end
        local function third() order[#order + 1] = 'third' end
        QMT.AddEvent(object, 2, first)
        QMT.AddEvent(object, 2, second)
        QMT.AddEvent(object, 2, third)
        QMT.AddEvent(object, 2, first)
        assert(#object.events[2] == 3)
        QMT.TriggerEvents(30, 2)
        assert(table.concat(order, ',') == 'first2,second,third')
        QMT.TriggerEvents(30, 9)
        QMT.TriggerEvents(99, 2)
        local list = object.events[2]
        assert(list[1] == first and list[2] == third and #list == 3)
        QMT.AddEvent(object, 3, first)
        object.events[3][2] = third
        object.events[3][3] = first
        QMT.RemoveEvent(object, 3, first)
        assert(object.events[3][1] == third and object.events[3][2] == first)
        QMT.RemoveEvent(object, 8, first)
    )"),
              "ok");
}

TEST_F(GlobalScriptTest, FindWithoutNodeFindsNothingAndScriptOutputIsSwallowed) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run("assert(select('#', QMT.Find(0, 1)) == 0)\n"
                  "print('hidden', 1)\n"
                  "Cprint('hidden')\n"
                  "QMT.AddEvent(QMT.AddObject(1, 2), 1, print)"),
              "ok");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(GlobalScriptTest, HostAnnouncesObjectsToScriptsOnce) {
    auto* object = new KivObject(6);
    auto handle = std::to_string(OV4::ScriptManager::handleOf(object));
    host().objectCreated(object, false);
    EXPECT_EQ(host().getObjectsMap().at(OV4::ScriptManager::handleOf(object)), object);
    EXPECT_EQ(run("assert(QMT.NumObjects == 1 and QMT.ObjectInstances[" + handle + "].id == " + handle + ")"),
              "ok");
    host().objectDestroyed(object);
    host().objectDestroyed(object);
    EXPECT_EQ(run("assert(QMT.NumObjects == 0 and QMT.ObjectInstances[" + handle + "] == nil)"), "ok");
    // A scripted object takes its class; its end is announced by the object itself.
    ASSERT_EQ(run("QMT.AddObjectClass(6).kind = 'six'"), "ok");
    host().objectCreated(object, true);
    EXPECT_EQ(run("assert(QMT.ObjectInstances[" + handle + "].kind == 'six')"), "ok");
    delete object;
    EXPECT_TRUE(host().getObjectsMap().empty());
    EXPECT_EQ(run("assert(QMT.NumObjects == 0)"), "ok");
}

TEST_F(GlobalScriptTest, FailingEventsLeaveTheStackAsItWas) {
    ASSERT_EQ(run("function QMT.AddObject() error('add failed') end\n"
                  "function QMT.RemoveObject() error('remove failed') end"),
              "ok");
    int top = lua_gettop(state());
    KivObject object(2);
    for (int i = 0; i < 500; ++i) {
        host().objectCreated(&object, false);
        host().objectDestroyed(&object);
    }
    EXPECT_EQ(lua_gettop(state()), top);
}

// The node, the context and expressions do not live in QMT: a script breaking it cannot reach them.
TEST_F(GlobalScriptTest, BrokenGlobalTableMakesObjectStepsDoNothingAndLeavesExpressionsAlone) {
    const char* const breakings[] = {
        "QMT = nil",
        "QMT = 5",
        "QMT = setmetatable({}, { __index = function() error('no') end, __newindex = function() error('no') "
        "end })",
    };
    FakeContext context({{"x", KivValue(1)}});
    auto* node = reinterpret_cast<OV4::Node*>(&context);  // never dereferenced here
    for (char const* breaking : breakings) {
        SetUp();
        ASSERT_EQ(run(breaking), "ok") << breaking;
        int top = lua_gettop(state());
        host().setNode(node);
        EXPECT_EQ(OV4::ScriptManager::getNode(state()), node) << breaking;
        EXPECT_DOUBLE_EQ(host().evaluate("x", &context, 5.0), 1) << breaking;
        KivObject object(1);
        host().objectCreated(&object, false);
        host().objectDestroyed(&object);
        EXPECT_EQ(lua_gettop(state()), top) << breaking;
    }
}

}  // namespace
