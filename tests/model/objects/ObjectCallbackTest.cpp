/*
 * Pins down in which order callbacks on a tree of objects are called, and what happens when they
 * throw, lock, rewrite values, change the registry or outlive their object. Recorders write each
 * hook into a shared text log, which a test drains and compares with the exact sequence it
 * expects. A change starts at the object that has the SV and climbs to its ancestors; when
 * validation is on, it takes the same route first. Additions made during a dispatch wait until the
 * outermost one on that object has ended, while a removed callback is skipped from then on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/OV4Exception.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/callbacks/ObjectCallbackOwner.h"
#include "model/sv/Attribute.h"
#include "tests/core/AllocationCounter.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::Log;
using objtest::take;
using objtest::TestObject;
using objtest::TestRoot;
using objtest::user2;
using testsupport::messageOf;

namespace {

/// Logs each hook as "<name>:<hook>(<origin>)"; `during` runs inside a change or validation (then
/// the callback deletes itself when asked), and `rewrite` replaces a validated value.
class Recorder : public ObjectCallback {
public:
    // Type 0 makes the callback object-wide. The tests pass type 1 together with an SV id to bind
    // it to that SV.
    Recorder(std::string name, Log& log, unsigned int type = 0, unsigned short svId = 0)
        : _name(std::move(name)), _log(log), _type(type), _svId(svId) {}

    void onSvChange(KivObject& origin, SVBase&, bool, GlobalAddress const&) override {
        record("change", origin);
    }
    void onSvValidate(KivObject& origin, SVBase&, KivValue& value, GlobalAddress const&) override {
        record("validate", origin);
        // value is a reference, so the replacement is what the caller goes on to store; an empty
        // rewrite leaves it alone.
        if (rewrite) value = KivValue(*rewrite);
    }
    void onSvAttributeChange(KivObject& origin, SVBase&, unsigned short id, GlobalAddress const&) override {
        record("svattr" + std::to_string(id), origin);
    }
    void onAttributeChange(KivObject& origin, AttributeBase&, GlobalAddress const&) override {
        record("attr", origin);
    }
    bool isLocked(KivObject& origin, SVBase&, GlobalAddress const&) override {
        // Logs directly instead of through record, so throws, during and deletesItself have no
        // effect on a lock query.
        _log.push_back(_name + ":locked(" + origin.getName() + ")");
        return locks;
    }
    ObjectCallbackOwner* getOwner() override { return owner; }
    unsigned int getType() const override { return _type; }
    unsigned short getSVId() const override { return _svId; }

    std::function<void()> during;
    std::unique_ptr<float> rewrite;
    bool throws = false;
    bool locks = false;
    bool deletesItself = false;
    ObjectCallbackOwner* owner = nullptr;

private:
    void record(std::string const& hook, KivObject& origin) {
        _log.push_back(_name + ":" + hook + "(" + origin.getName() + ")");
        if (throws) throw OV4Exception("refused");
        if (during) during();
        // Has to stay the last step, as no member may be touched afterwards. It suits only a
        // recorder made with new.
        if (deletesItself) delete this;
    }

    std::string _name;
    Log& _log;
    unsigned int _type;
    unsigned short _svId;
};

/// Takes callbacks back and logs it.
struct Owner : ObjectCallbackOwner {
    explicit Owner(Log& log) : log(log) {}
    void callbackReleased(ObjectCallback* callback) override {
        log.push_back("released " + std::to_string(callback->getSVId()));
        released.push_back(callback);
    }
    Log& log;
    std::vector<ObjectCallback*> released;
};

/// Float SVs 0..10 of one object; `sensor` makes them sensors.
struct SVs {
    explicit SVs(KivObject& owner, bool sensor = false) : definition(0.f, 10.f, 0.f) {
        definition.owner = &owner;
        if (sensor) definition.flags = SVBase::FLAG_SENSOR;
    }
    SVBase& add(KivObject& owner, unsigned short id) {
        owner.addSV(std::make_unique<SV<float>>(id, definition));
        return *owner.findSV(id, Admin);
    }
    svtest::FakeDefinition<float> definition;
};

/// \\R holding P holding O; the tree log is separate from the callbacks' log.
struct Chain {
    Chain() : root("R", treeLog), p(new TestObject(1, "P", treeLog)), o(new TestObject(2, "O", treeLog)) {
        root.addChildPO(p);
        p->addChildPO(o);
    }
    // Both logs are declared before root and so are destroyed after it; the tree's objects write
    // to treeLog while they are being deleted.
    Log treeLog;
    Log log;
    TestRoot root;
    TestObject* p;
    TestObject* o;
};

void change(SVBase& sv, double units = 1) {
    sv.setValueFromUnits(units, Admin, true);
}

}  // namespace

// --- Dispatch order ---

TEST(ObjectCallbacks, ObjectWideCallbacksRunFirstThenTheSVsOwnInTheOrderAdded) {
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    SVBase& sv6 = svs.add(*c.o, 6);
    Recorder x("X", c.log, 1, 5), a("A", c.log), b("B", c.log), off("Off", c.log);
    // X is registered first but bound to SV 5, so it runs after the object-wide A and B. Off is
    // skipped while inactive yet stays registered, which makes the count 4. A change of SV 6
    // doesn't reach X.
    c.o->addCallback(&x);
    c.o->addCallback(&a);
    c.o->addCallback(&off);
    c.o->addCallback(&b);
    off.setActive(false);

    change(sv5);
    EXPECT_EQ(take(c.log), "A:change(O), B:change(O), X:change(O)");
    change(sv6, 2);
    EXPECT_EQ(take(c.log), "A:change(O), B:change(O)");
    EXPECT_EQ(c.o->getCallbacks().size(), 4u);
    EXPECT_EQ(a.toString(), "Callback");
}

TEST(ObjectCallbacks, ChangesTravelUpToEachAncestorsObjectWideCallbacks) {
    Chain c;
    SVs svs(*c.o), rootSVs(c.root), sensors(*c.o, true);
    SVBase& sv5 = svs.add(*c.o, 5);
    SVBase& rootSV = rootSVs.add(c.root, 5);
    SVBase& sensor = sensors.add(*c.o, 9);
    Recorder oWide("Owide", c.log), oSV("Osv", c.log, 1, 5), pWide("Pwide", c.log), pSV("Psv", c.log, 1, 5),
        rWide("Rwide", c.log);
    c.o->addCallback(&oWide);
    c.o->addCallback(&oSV);
    c.p->addCallback(&pWide);
    c.p->addCallback(&pSV);
    c.root.addCallback(&rWide);

    // Psv is bound to id 5 as well, but on P: the SV that changed belongs to O, so ancestors
    // contribute just their object-wide callbacks.
    change(sv5);
    EXPECT_EQ(take(c.log), "Owide:change(O), Osv:change(O), Pwide:change(O), Rwide:change(O)");
    change(rootSV);
    EXPECT_EQ(take(c.log), "Rwide:change(R)");
    change(sensor);
    EXPECT_EQ(take(c.log), "Owide:change(O)");

    // Validation: the rewritten value is what the SV keeps.
    c.root.enableValidation(true);
    // P turns the requested 7 into 3. Validation passes through all four callbacks before the
    // first change notice goes out, so the notices follow a value that is already settled.
    pWide.rewrite = std::make_unique<float>(3.f);
    sv5.setValueFromUnits(7, Admin, true);
    EXPECT_EQ(take(c.log),
              "Owide:validate(O), Osv:validate(O), Pwide:validate(O), Rwide:validate(O), "
              "Owide:change(O), Osv:change(O), Pwide:change(O), Rwide:change(O)");
    EXPECT_EQ(sv5.getValueAsUnits(Admin, false), 3);

    // Attribute notices reach every active callback, per-SV ones included, at every level.
    c.o->addAttribute(std::make_unique<Attribute<int>>(4, "Mode", 0, 9, 0, nullptr));
    c.o->setAttributeValueFromDouble(4, 2, Admin);
    EXPECT_EQ(take(c.log), "Owide:attr(O), Osv:attr(O), Pwide:attr(O), Psv:attr(O), Rwide:attr(O)");
    // Disabling an SV is reported as a change of its attribute 10.
    sv5.setEnabled(false, Admin);
    EXPECT_EQ(take(c.log),
              "Owide:svattr10(O), Osv:svattr10(O), Pwide:svattr10(O), Psv:svattr10(O), Rwide:svattr10(O)");
}

TEST(ObjectCallbacks, AThrowingCallbackStopsTheChainAndLeavesTheRegistryUsable) {
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    Recorder a("A", c.log), b("B", c.log), pWide("Pwide", c.log), later("Later", c.log);
    c.o->addCallback(&a);
    c.o->addCallback(&b);
    c.p->addCallback(&pWide);
    a.throws = true;
    // The exception leaves through the setter. B and P come after A and are not reached.
    EXPECT_EQ(messageOf([&] { change(sv5); }), "refused");
    EXPECT_EQ(take(c.log), "A:change(O)");

    // Back outside any dispatch: a new callback joins at once and the next change reaches it.
    a.throws = false;
    // If the exception left the object marked as dispatching, Later would stay pending and be
    // missing from the next log.
    c.o->addCallback(&later);
    change(sv5, 2);
    EXPECT_EQ(take(c.log), "A:change(O), B:change(O), Later:change(O), Pwide:change(O)");
}

TEST(ObjectCallbacks, RegistrationRules) {
    Chain c;
    Recorder a("A", c.log), stranger("S", c.log);
    c.o->addCallback(&a);
    // Adding the same callback twice is ignored, while adding it to a second object throws and
    // leaves that object unchanged. Once removed, it can join another object, as the last lines
    // show.
    c.o->addCallback(&a);
    EXPECT_EQ(c.o->getCallbacks().size(), 1u);
    EXPECT_EQ(a.getRegisteredObject(), c.o);
    EXPECT_EQ(messageOf([&] { c.p->addCallback(&a); }), "Callback already part of a KivObject");
    EXPECT_TRUE(c.p->getCallbacks().empty());
    c.o->removeCallback(&stranger);
    c.p->removeCallback(&a);  // registered elsewhere: ignored here
    EXPECT_EQ(c.o->getCallbacks().size(), 1u);
    c.o->removeCallback(&a);
    EXPECT_TRUE(c.o->getCallbacks().empty());
    EXPECT_EQ(a.getRegisteredObject(), nullptr);
    c.p->addCallback(&a);
    EXPECT_EQ(a.getRegisteredObject(), c.p);
}

// --- Locks and validation ---

TEST(ObjectCallbacks, LocksComeFromActiveObjectWideCallbacksAnySVCallbackAndAncestors) {
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    Recorder oWide("Owide", c.log), binding("Bind", c.log, 1, 5), other("Other", c.log, 1, 6),
        pWide("Pwide", c.log), rWide("Rwide", c.log);
    for (Recorder* r : {&oWide, &binding, &other}) c.o->addCallback(r);
    c.p->addCallback(&pWide);
    c.root.addCallback(&rWide);

    // With nobody locking, the query runs through the whole chain. Other is bound to SV 6 and
    // isn't asked.
    EXPECT_FALSE(c.o->isSVLocked(sv5, user2));
    EXPECT_EQ(take(c.log), "Owide:locked(O), Bind:locked(O), Pwide:locked(O), Rwide:locked(O)");

    struct Case {
        const char* what;
        Recorder* locker;
        bool active;
        bool locked;
    };
    // A callback bound to the SV locks it even when inactive; an object-wide one, on the object or
    // an ancestor, counts only while active.
    const Case cases[] = {
        {"inactive binding", &binding, false, true}, {"inactive object-wide", &oWide, false, false},
        {"active object-wide", &oWide, true, true},  {"ancestor", &rWide, true, true},
        {"inactive ancestor", &rWide, false, false},
    };
    for (auto const& k : cases) {
        k.locker->locks = true;
        k.locker->setActive(k.active);
        EXPECT_EQ(c.o->isSVLocked(sv5, user2), k.locked) << k.what;
        k.locker->locks = false;
        k.locker->setActive(true);
    }
}

TEST(ObjectCallbacks, ValidationIsSwitchedForTheWholeSubtreeAndGatesDisabledSVs) {
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    EXPECT_FALSE(c.o->isValidationEnabled());
    c.root.enableValidation(true);
    EXPECT_TRUE(c.p->isValidationEnabled());
    EXPECT_TRUE(c.o->isValidationEnabled());

    sv5.setEnabled(false, Admin);
    // With validation on, a disabled SV ignores the set and keeps 0. Once it is off for O, the
    // same set to 4 goes through.
    change(sv5, 4);
    EXPECT_EQ(sv5.getValueAsUnits(Admin, false), 0);
    c.p->enableValidation(false);
    EXPECT_TRUE(c.root.isValidationEnabled());
    change(sv5, 4);
    EXPECT_EQ(sv5.getValueAsUnits(Admin, false), 4);
}

// --- Registry changes during a dispatch ---

TEST(ObjectCallbacks, CallbacksRemovedOrAddedDuringADispatchWaitForItsEnd) {
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    auto* self = new Recorder("Self", c.log);
    Recorder a("A", c.log), b("B", c.log), added("Added", c.log);
    c.o->addCallback(&a);
    c.o->addCallback(self);
    c.o->addCallback(&b);
    // B would run next, but its removal already keeps it from being called, while Added has to
    // wait for the following dispatch. Afterwards A and Added are left, hence the count of 2.
    self->during = [&] {
        c.o->removeCallback(&b);  // later in this very dispatch
        c.o->addCallback(&added);
    };
    self->deletesItself = true;
    change(sv5);
    EXPECT_EQ(take(c.log), "A:change(O), Self:change(O)");
    EXPECT_EQ(b.getRegisteredObject(), nullptr);
    EXPECT_EQ(added.getRegisteredObject(), c.o);
    EXPECT_EQ(c.o->getCallbacks().size(), 2u);
    change(sv5, 2);
    EXPECT_EQ(take(c.log), "A:change(O), Added:change(O)");

    // A nested dispatch on the same object does not apply the changes early.
    SVBase& sv6 = svs.add(*c.o, 6);
    Recorder nested("Nested", c.log, 1, 6), late("Late", c.log);
    c.o->addCallback(&nested);
    nested.during = [&] { c.o->removeCallback(&added); };
    bool first = true;
    a.during = [&] {
        // A hears the change of SV 6 too. The flag is cleared before that nested change, otherwise
        // A would start another one without end.
        if (!first) return;
        first = false;
        change(sv6);
        c.o->addCallback(&late);
    };
    // A runs and changes SV 6, which calls A, Added and Nested; Nested removes Added, so the outer
    // dispatch skips it on return. Late is added after the nested dispatch has ended but while the
    // outer one runs, so it waits for the set to 4.
    change(sv5, 3);
    EXPECT_EQ(take(c.log), "A:change(O), A:change(O), Added:change(O), Nested:change(O)");
    change(sv5, 4);
    EXPECT_EQ(take(c.log), "A:change(O), Late:change(O)");
}

// --- Destruction ---

TEST(ObjectCallbacks, ADestroyedObjectHandsEachCallbackToItsOwnerOnce) {
    Log log;
    Owner owner(log), other(log);
    auto one = std::make_unique<Recorder>("One", log, 1, 1);
    auto two = std::make_unique<Recorder>("Two", log, 1, 2);
    auto three = std::make_unique<Recorder>("Three", log, 1, 3);
    Recorder orphan("Orphan", log);
    one->owner = &owner;
    two->owner = &owner;
    three->owner = &other;
    std::vector<Recorder*> const all{one.get(), two.get(), three.get(), &orphan};
    {
        TestObject object(1, "O", log);
        for (Recorder* cb : all) object.addCallback(cb);
        log.clear();
    }
    // Orphan has no owner, so nobody is told about it, yet its link to the object is cleared like
    // the others.
    EXPECT_EQ(take(log), "delete O, structure O, released 1, released 2, released 3");
    EXPECT_EQ(owner.released, (std::vector<ObjectCallback*>{one.get(), two.get()}));
    for (Recorder* cb : all) EXPECT_EQ(cb->getRegisteredObject(), nullptr);
    // Deleted after their object: nothing reaches the freed object (ASan would report it).
    one.reset();
    two.reset();
}

TEST(ObjectCallbacks, BindingsAreDeletedWithTheirObjectBeforeTheCallbacksAreDropped) {
    Log log;
    Owner owner(log);
    auto* object = new TestObject(1, "O", log);
    auto binding = std::make_unique<Recorder>("Binding", log, 1, 5);
    binding->owner = &owner;
    // Registered through the raw pointer before the move, which leaves binding empty. From then on
    // the object owns it, and deleting it first takes it off the registry, so the owner isn't
    // handed a dead callback.
    object->addCallback(binding.get());
    object->getBindings().push_back(std::move(binding));
    delete object;
    EXPECT_TRUE(owner.released.empty());
}

// --- Cost ---

TEST(ObjectCallbacks, ASetThroughTheChainAllocatesNothing) {
    // Counts instead of logging: a log line would allocate.
    using Counter = objtest::CountingCallback;
    Chain c;
    SVs svs(*c.o);
    SVBase& sv5 = svs.add(*c.o, 5);
    c.o->getSecurity().setSVUserPermissions(2, 5,
                                            KivObject::PERMISSION_SV_READ | KivObject::PERMISSION_SV_SET);
    Counter oWide(0, 0), oSV(1, 5), pWide(0, 0), rWide(0, 0);
    c.o->addCallback(&oWide);
    c.o->addCallback(&oSV);
    c.p->addCallback(&pWide);
    c.root.addCallback(&rWide);
    c.root.enableValidation(true);
    // A first set outside the window lets one-time allocations happen before counting starts.
    sv5.setValueFromUnits(1, user2, true);

    rz4test::AllocationWindow window;
    sv5.setValueFromUnits(2, user2, true);
    sv5.setValueFromUnits(3, user2, true);
    EXPECT_EQ(window.allocations(), 0);
    // Four callbacks each get a validation and a change, so 8 calls per set, times 3 sets
    // including the one before the window.
    EXPECT_EQ(oWide.calls + oSV.calls + pWide.calls + rWide.calls, 3 * 8);
}
