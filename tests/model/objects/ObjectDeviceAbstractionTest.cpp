#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/KivObjectSettings.h"
#include "model/objects/errors/BadDeviceAbstractionException.h"
#include "model/objects/errors/DuplicateDeviceAbstractionException.h"
#include "model/sv/SV.h"
#include "model/sv/SVBase.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::fakeFactory;
using objtest::Log;
using objtest::RecordingHandler;
using objtest::take;
using objtest::TestObject;
using objtest::TestRoot;
using testsupport::messageOf;

namespace {

using Index = DAParameterIndex;

/// Outlives every block of a test, so that each block can count its own end.
struct Counts {
    int inits = 0;
    int sensorReads = 0;
    int destroyed = 0;
};

/// Two parameters: 1 "gain" (a control of two elements) and 2 "meter" (a sensor).
struct BlockType : datest::TestType {
    explicit BlockType(unsigned int id) : TestType(id, "block") {
        addParameterDefinition(new datest::ParameterDefinition<float>(1, "gain", 0, 2));
        addParameterDefinition(
            new datest::ParameterDefinition<float>(2, "meter", DAParameterBase::FLAG_SENSOR));
    }
};

/// Counts its inits, the sensor reads asked of it (the last one's parameter and element) and its end;
/// logs "init <name>" and "block <name> gone".
class CountingBlock : public DeviceAbstraction {
public:
    CountingBlock(unsigned int id, KivString const& name, DeviceAbstractionInterface& type, Counts& counts,
                  Log* log = nullptr)
        : DeviceAbstraction(id, name, type, nullptr), _counts(counts), _log(log) {}
    ~CountingBlock() override {
        ++_counts.destroyed;
        if (_log) _log->push_back("block " + getName() + " gone");
    }

    void init() override {
        ++_counts.inits;
        if (_log) _log->push_back("init " + getName());
    }
    using DeviceAbstraction::startSensorRead;
    void startSensorRead(DAParameterBase& parameter, DAParameterIndex const& index) override {
        ++_counts.sensorReads;
        lastRead = std::to_string(parameter.getId()) + " (" + std::to_string(index.x) + "," +
                   std::to_string(index.y) + ")";
    }
    std::string lastRead;

private:
    Counts& _counts;
    Log* _log;
};

/// What a building structure makes, shared by all its copies; the test may change it between an init
/// and a reinit.
struct Plan {
    explicit Plan(Log& log, unsigned int typeId = 3) : log(log), type(typeId) {}
    Log& log;
    Counts counts;
    BlockType type;
    std::vector<std::pair<unsigned int, KivString>> blocks;  ///< owned blocks: id, name
    KivString childName;  ///< a child (a new id from 50 up), given a reference to block 1
    std::vector<CountingBlock*> made;
};

/// Builds its owner from the plan: owned blocks parented to it, then the child with a reference.
class BlockStructure : public objtest::FakeStructure {
public:
    explicit BlockStructure(Plan& plan) : FakeStructure(plan.log, "blocks"), _plan(plan) {}

    KivObjectStructureBase* cloneStructure() const override { return new BlockStructure(_plan); }
    void init(KivObject* owner, DeviceAbstractionFactory*, LocalObjectAddress const&,
              KivObjectSettings const&, Device::DeviceAbstractions const&) override {
        _plan.log.push_back("structure " + owner->getName());
        for (auto const& block : _plan.blocks) {
            auto da = std::make_unique<CountingBlock>(block.first, block.second, _plan.type, _plan.counts,
                                                      &_plan.log);
            da->setParentPO(owner);
            owner->addDeviceAbstractionReference(block.first, da.get(), true);
            _plan.made.push_back(da.release());
        }
        if (_plan.childName.empty()) return;
        auto child = std::make_unique<TestObject>(50 + _plan.made.size(), _plan.childName, _plan.log);
        owner->addChildPO(child.get());
        KivObject* added = child.release();
        added->addDeviceAbstractionReference(1, owner->findDeviceAbstraction(1), false);
    }

private:
    Plan& _plan;
};

class PlanObject : public KivObject {
public:
    PlanObject(unsigned int id, KivString const& name, Plan& plan)
        : KivObject(id, 12, name, BlockStructure(plan)) {}
};

/// A root that logs the parameter changes reaching it from below.
class ListeningRoot : public TestRoot {
public:
    ListeningRoot(Log& log) : TestRoot("VD", log), _log(log) {}
    void onChildPoParameterChange(KivObject& origin, unsigned int daId, unsigned int parameterId,
                                  DAParameterIndex const& index, DAParameterBase& parameter) override {
        _log.push_back("parameter " + origin.getName() + " " + std::to_string(daId) + " " +
                       std::to_string(parameterId) + " (" + std::to_string(index.x) + "," +
                       std::to_string(index.y) + ") " + parameter.getName());
    }

private:
    Log& _log;
};

/// Counts every hook called on it.
struct AnyCallback : ObjectCallback {
    void onSvChange(KivObject&, SVBase&, bool, GlobalAddress const&) override { ++calls; }
    void onSvValidate(KivObject&, SVBase&, KivValue&, GlobalAddress const&) override { ++calls; }
    void onSvAttributeChange(KivObject&, SVBase&, unsigned short, GlobalAddress const&) override { ++calls; }
    void onAttributeChange(KivObject&, AttributeBase&, GlobalAddress const&) override { ++calls; }
    void onPortChange(KivObject&, KivObjectPort&, GlobalAddress const&) override { ++calls; }
    void startSensorRead(KivObject&, SVBase&) override { ++calls; }
    bool isLocked(KivObject&, SVBase&, GlobalAddress const&) override {
        ++calls;
        return false;
    }
    int calls = 0;
};

/// A binding whose end reaches its block, as one that stops listening to a parameter does.
struct BlockBinding : ObjectCallback {
    BlockBinding(DeviceAbstraction& da, Log& log) : da(da), log(log) {}
    ~BlockBinding() override { log.push_back("binding on " + da.getName() + " gone"); }
    DeviceAbstraction& da;
    Log& log;
};

/// An object without structure that refers to block 1 "EQ" of type 3 under `id`.
struct OneBlock {
    explicit OneBlock(unsigned int id) { object.addDeviceAbstractionReference(id, &block, false); }
    Counts counts;
    BlockType eq{3};
    CountingBlock block{1, "EQ", eq, counts};
    KivObject object{12};
};

std::vector<unsigned int> idsOf(KivObject const& object) {
    std::vector<unsigned int> ids{99};
    object.getDeviceAbstractionIds(ids);
    return ids;
}

}  // namespace

// --- Registry ---

TEST(ObjectDeviceAbstractions, AreFoundByIdByNameAndThroughTheIdOfAName) {
    Counts counts;
    BlockType eq(3);
    CountingBlock referenced(2, "Dyn", eq, counts);
    {
        KivObject object(12);
        auto* own = new CountingBlock(7, "EQ", eq, counts);
        object.addDeviceAbstractionReference(5, own, true);
        object.addDeviceAbstractionReference(2, &referenced, false);

        EXPECT_EQ(object.findDeviceAbstraction(5), own);
        EXPECT_EQ(object.findDeviceAbstraction(5, 3), own);
        EXPECT_EQ(object.findDeviceAbstractionId("EQ"), 5u);
        EXPECT_EQ(object.findDeviceAbstraction(KivString("Dyn")), &referenced);
        EXPECT_TRUE(object.hasDeviceAbstraction(2));
        EXPECT_TRUE(object.hasDeviceAbstraction("EQ"));
        EXPECT_FALSE(object.hasDeviceAbstraction(7));  // the DA's own id is not the key
        EXPECT_FALSE(object.hasDeviceAbstraction("eq"));
        EXPECT_EQ(idsOf(object), (std::vector<unsigned int>{2, 5}));

        // A second DA of the same name takes the name over; the first stays under its id.
        CountingBlock other(1, "EQ", eq, counts);
        object.addDeviceAbstractionReference(9, &other, false);
        EXPECT_EQ(object.findDeviceAbstraction(KivString("EQ")), &other);
        EXPECT_EQ(object.findDeviceAbstraction(5), own);
        EXPECT_EQ(idsOf(object), (std::vector<unsigned int>{2, 5, 9}));
    }
    // Only the owned block went with the object, once.
    EXPECT_EQ(counts.destroyed, 2);  // own, then `other` at the end of its scope
    EXPECT_EQ(referenced.getName(), "Dyn");
}

TEST(ObjectDeviceAbstractions, FailedLookupsNameTheIdTheTypeAskedAndTheTypeFound) {
    OneBlock f(5);
    KivObject& object = f.object;

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"unknown name", [&] { object.findDeviceAbstractionId("x"); }, "Missing device abstraction. Id = 0"},
        {"by name", [&] { object.findDeviceAbstraction(KivString("x")); },
         "Missing device abstraction. Id = 0"},
        {"absent id", [&] { object.findDeviceAbstraction(4); }, "Missing device abstraction. Id = 4"},
        {"absent id with type", [&] { object.findDeviceAbstraction(4, 3); },
         "Missing device abstraction. Id = 4"},
        {"another type", [&] { object.findDeviceAbstraction(5, 2); },
         "Incorrect device abstraction. Id = 5. Required 2. Actual 3."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(messageOf<BadDeviceAbstractionException>(c.call), c.message) << c.what;
    EXPECT_FALSE(object.hasDeviceAbstraction(4));
    EXPECT_FALSE(object.hasDeviceAbstraction("x"));
}

TEST(ObjectDeviceAbstractions, ADuplicateIdRegistersNothingAndTheDAStaysTheCallers) {
    Counts counts;
    BlockType eq(3);
    {
        KivObject object(12);
        object.addDeviceAbstractionReference(4, new CountingBlock(4, "A", eq, counts), true);
        auto refused = std::make_unique<CountingBlock>(4, "B", eq, counts);
        EXPECT_EQ(messageOf<DuplicateDeviceAbstractionException>(
                      [&] { object.addDeviceAbstractionReference(4, refused.get(), true); }),
                  "Duplicate device abstraction. Id = 4");
        EXPECT_FALSE(object.hasDeviceAbstraction("B"));
        EXPECT_EQ(object.findDeviceAbstraction(4)->getName(), "A");
        EXPECT_EQ(idsOf(object), (std::vector<unsigned int>{4}));
        refused.reset();
        EXPECT_EQ(counts.destroyed, 1);
    }
    EXPECT_EQ(counts.destroyed, 2);
}

// --- Sensor reads ---

TEST(ObjectDeviceAbstractions, SensorReadsGoToTheNamedParameterOfTheNamedDA) {
    OneBlock f(6);
    KivObject& object = f.object;
    CountingBlock& block = f.block;

    object.startSensorRead(6, 2, Index(0, 0));
    EXPECT_EQ(block.lastRead, "2 (0,0)");
    object.startSensorRead("EQ", "gain", Index(1, 0));
    EXPECT_EQ(block.lastRead, "1 (1,0)");
    EXPECT_EQ(f.counts.sensorReads, 2);

    EXPECT_EQ(messageOf([&] { object.startSensorRead(7, 2, Index()); }),
              "Missing device abstraction. Id = 7");
    EXPECT_EQ(messageOf([&] { object.startSensorRead("Dyn", "meter", Index()); }),
              "Missing device abstraction. Id = 0");
    EXPECT_EQ(messageOf([&] { object.startSensorRead("EQ", "Meter", Index()); }),
              "Control not found. Control ID = 0");
    EXPECT_EQ(f.counts.sensorReads, 2);
}

// --- Initialisation ---

TEST(ObjectDeviceAbstractions, InitDeviceAbstractionsInitsOnlyTheOnesTheObjectIsParentOf) {
    Log log;
    Counts counts;
    BlockType eq(3);
    TestRoot root("VD", log);
    auto* a = new TestObject(1, "A", log);
    auto* a1 = new TestObject(2, "A1", log);
    root.addChildPO(a);
    a->addChildPO(a1);
    auto add = [&](KivObject& object, unsigned int id, KivString const& name, KivObject* parent) {
        auto* da = new CountingBlock(id, name, eq, counts, &log);
        if (parent) da->setParentPO(parent);
        object.addDeviceAbstractionReference(id, da, true);
        return da;
    };
    add(root, 1, "root", &root);
    CountingBlock* ofA = add(*a, 2, "a", a);
    add(*a1, 3, "a1", a1);
    // References to another object's block, and a device's block without parent.
    a1->addDeviceAbstractionReference(4, ofA, false);
    CountingBlock device(5, "device", eq, counts, &log);
    a->addDeviceAbstractionReference(5, &device, false);
    // Parented elsewhere though this object deletes it: still not this object's to init.
    add(*a, 6, "foreign", a1);
    log.clear();

    a->initDeviceAbstractions(false);
    EXPECT_EQ(take(log), "init a");
    root.initDeviceAbstractions(true);
    EXPECT_EQ(take(log), "init root, init a, init a1");
}

TEST(ObjectDeviceAbstractions, ReinitReplacesTheOwnedDAsAndInitsTheNewOnesAfterTheStructure) {
    Log log;
    Plan plan(log);
    TestRoot root("VD", log);
    root.device.setDeviceAbstractionFactory(fakeFactory());
    plan.blocks = {{1, "EQ"}, {2, "Old"}};
    auto* object = new PlanObject(1, "Gain", plan);
    root.addChildPO(object);
    Counts outside;
    CountingBlock referenced(8, "Ref", plan.type, outside);
    object->addDeviceAbstractionReference(8, &referenced, false);
    object->init(KivObjectSettings());
    object->initDeviceAbstractions(false);
    ASSERT_EQ(plan.made.size(), 2u);
    CountingBlock* oldEq = plan.made[0];
    plan.blocks = {{1, "EQ"}};
    log.clear();

    RecordingHandler output;
    object->reinit();

    EXPECT_EQ(take(log), "block EQ gone, block Old gone, structure Gain, init EQ");
    EXPECT_EQ(std::count(output.lines.begin(), output.lines.end(), "1: Deleting da"), 2);
    EXPECT_EQ(plan.counts.destroyed, 2);
    EXPECT_EQ(outside.destroyed, 0);
    // The DA map started empty: the reference is gone and the new block is in it, initialised.
    EXPECT_EQ(idsOf(*object), (std::vector<unsigned int>{1}));
    EXPECT_EQ(object->findDeviceAbstraction(1), plan.made[2]);
    EXPECT_NE(object->findDeviceAbstraction(KivString("EQ")), oldEq);
    EXPECT_EQ(plan.counts.inits, 3);
    // The names stay with their old ids.
    EXPECT_EQ(object->findDeviceAbstractionId("Old"), 2u);
    EXPECT_EQ(object->findDeviceAbstractionId("Ref"), 8u);
    EXPECT_EQ(messageOf([&] { object->findDeviceAbstraction(KivString("Old")); }),
              "Missing device abstraction. Id = 2");
    EXPECT_FALSE(object->hasDeviceAbstraction("Old"));
}

/// Object 1 "Gain" under a root, initialised from `plan` with its block 1 "EQ" and its child "Sub",
/// whose structure makes "Sub" again, so that a reinit fails after the old block is gone.
struct GainWithSub {
    explicit GainWithSub(Plan& plan) : root("VD", plan.log) {
        root.device.setDeviceAbstractionFactory(fakeFactory());
        plan.blocks = {{1, "EQ"}};
        plan.childName = "Sub";
        object = new PlanObject(1, "Gain", plan);
        root.addChildPO(object);
        object->init(KivObjectSettings());
        sub = object->findChildObject("Sub", Admin, true);
    }
    TestRoot root;
    PlanObject* object;
    KivObject* sub;
};

TEST(ObjectDeviceAbstractions, AFailedReinitLeavesNoDescendantPointingAtTheOldDAs) {
    Log log;
    Plan plan(log);
    {
        GainWithSub tree(plan);
        KivObject* object = tree.object;
        KivObject* sub = tree.sub;
        auto* grandchild = new TestObject(60, "Deep", log);
        sub->addChildPO(grandchild);
        grandchild->addDeviceAbstractionReference(3, object->findDeviceAbstraction(1), false);
        sub->getBindings().push_back(std::make_unique<BlockBinding>(*plan.made[0], log));
        grandchild->getBindings().push_back(std::make_unique<BlockBinding>(*plan.made[0], log));
        log.clear();

        // The structure makes "Sub" again, which the kept child already is.
        EXPECT_EQ(messageOf([&] { object->reinit(); }), "Object not found. Object id = Sub");
        EXPECT_EQ(take(log),
                  "binding on EQ gone, binding on EQ gone, block EQ gone, structure Gain, delete Sub, "
                  "structure Sub");
        EXPECT_EQ(plan.counts.destroyed, 1);
        EXPECT_EQ(messageOf([&] { sub->findDeviceAbstraction(1); }), "Missing device abstraction. Id = 1");
        EXPECT_EQ(messageOf([&] { grandchild->findDeviceAbstraction(3); }),
                  "Missing device abstraction. Id = 3");
        EXPECT_TRUE(sub->getBindings().empty());
        EXPECT_TRUE(grandchild->getBindings().empty());
        // The new block is the object's, whatever its build left undone.
        EXPECT_EQ(object->findDeviceAbstraction(1), plan.made[1]);
    }
    // Tearing the tree down reaches no freed block (the sanitizer watches).
}

TEST(ObjectDeviceAbstractions, AFailedReinitDropsTheBindingsAChildMadeOnTheOldDAs) {
    Log log;
    // Type 0, so the parameter ids 1 and 2 name the block's type.
    Plan plan(log, 0);
    svtest::FakeDefinition<float> gain(0.f, 10.f, 0.f);
    svtest::FakeDefinition<float> meter(0.f, 10.f, 0.f);
    meter.flags = SVBase::FLAG_SENSOR;
    {
        GainWithSub tree(plan);
        KivObject* object = tree.object;
        KivObject* sub = tree.sub;
        gain.owner = sub;
        meter.owner = sub;
        sub->addSV(std::make_unique<SV<float>>(1, gain));
        sub->addSV(std::make_unique<SV<float>>(2, meter));
        sub->bind(1, 1, KivString("gain"), "", false, false, Index(0, 0));
        sub->bind(2, 1, KivString("meter"), "", false, false, Index(0, 0));
        ASSERT_NE(sub->findSV(2, Admin)->sensorBinding, nullptr);
        log.clear();

        EXPECT_EQ(messageOf([&] { object->reinit(); }), "Object not found. Object id = Sub");
        EXPECT_TRUE(sub->getBindings().empty());
        EXPECT_EQ(sub->getCallbackRange(1).first, sub->getCallbackRange(1).second);
        EXPECT_EQ(sub->findSV(2, Admin)->sensorBinding, nullptr);
        // Neither a change nor a sensor read reaches the freed block (the sanitizer watches).
        sub->findSV(1, Admin)->setValueFromUnits(4, Admin, true);
        sub->findSV(2, Admin)->startSensorRead();
        EXPECT_EQ(plan.counts.destroyed, 1);
    }
}

// --- Parameter changes ---

TEST(ObjectDeviceAbstractions, ParameterChangesTravelUpWithoutCallbacksUnlessTheyAreSensors) {
    struct Case {
        const char* what;
        unsigned int parameter;
        const char* atRoot;
    };
    const Case cases[] = {
        {"control", 1, "parameter O 9 1 (1,0) gain"},
        {"sensor", 2, ""},
    };
    for (auto const& c : cases) {
        Log log;
        Counts counts;
        BlockType eq(3);
        ListeningRoot root(log);
        auto* a = new TestObject(1, "A", log);
        auto* o = new TestObject(2, "O", log);
        root.addChildPO(a);
        a->addChildPO(o);
        auto* da = new CountingBlock(9, "EQ", eq, counts);
        da->setParentPO(o);
        o->addDeviceAbstractionReference(9, da, true);
        AnyCallback atRoot, atA, atO;
        root.addCallback(&atRoot);
        a->addCallback(&atA);
        o->addCallback(&atO);
        log.clear();

        da->setParameterFromDouble(c.parameter, 5.0, Index(c.parameter == 1 ? 1 : 0, 0));
        EXPECT_EQ(take(log), c.atRoot) << c.what;
        EXPECT_EQ(atRoot.calls + atA.calls + atO.calls, 0) << c.what;
        root.removeCallback(&atRoot);
        a->removeCallback(&atA);
        o->removeCallback(&atO);
    }
}

// --- Destruction ---

TEST(ObjectDeviceAbstractions, OwnedDAsGoAfterTheChildrenAndReferencedOnesStay) {
    Log log;
    Counts counts;
    BlockType eq(3);
    CountingBlock device(1, "device", eq, counts);
    {
        TestRoot root("VD", log);
        auto* a = new TestObject(1, "A", log);
        root.addChildPO(a);
        auto* own = new CountingBlock(2, "own", eq, counts, &log);
        a->addDeviceAbstractionReference(2, own, true);
        a->addDeviceAbstractionReference(1, &device, false);
        auto* child = new TestObject(2, "Child", log);
        a->addChildPO(child);
        child->addDeviceAbstractionReference(2, own, false);
        // The child's binding reaches the block as it goes, so the block must still be there.
        child->getBindings().push_back(std::make_unique<BlockBinding>(*own, log));
        log.clear();
    }
    // The child is gone whole, its binding included, before the block; the structure copy goes last.
    EXPECT_EQ(take(log),
              "delete A, delete Child, binding on own gone, structure Child, block own gone, structure A, "
              "structure VD");
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(device.getName(), "device");
}
