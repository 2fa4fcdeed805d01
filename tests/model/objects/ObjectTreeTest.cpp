/*
 * Drives small object trees through adding, removing, renumbering, renaming, lookup and
 * addressing, with a TestRoot or a plain object at the top. BuiltTree supplies the usual tree, and
 * its objects and root write into one shared log, so a case acts on the tree and then compares the
 * order of the entries and the ids that are left. Reading the log through take empties it, so a
 * later check sees only what came after. Children that are to be accepted are made with new
 * because the tree deletes them; newcomers meant to be refused sit on the stack.
 */
#include <gtest/gtest.h>

#include "core/values/KivString.h"
#include "model/objects/errors/ParentPoAlreadySetException.h"
#include "model/objects/errors/ParentPoNotSetException.h"
#include "model/structure/KivObjectFactory.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::Log;
using objtest::take;
using objtest::TestObject;
using objtest::TestRoot;
using testsupport::messageOf;

namespace {

// The list starts with a stray 999, so an expected result such as {2, 3} also proves that
// getObjectIds replaces what the vector held instead of appending to it.
std::vector<unsigned int> visibleIdsOf(KivObject& object, GlobalAddress const& requester = Admin) {
    std::vector<unsigned int> ids{999};
    object.getObjectIds(ids, requester);
    return ids;
}

// \\Mixer with Ch1 (id 1) holding Gain (id 2) and Trim (id 3), and Ch2 (id 4).
struct BuiltTree {
    BuiltTree() : root("Mixer", log) {
        ch1 = add(root, 1, "Ch1");
        gain = add(*ch1, 2, "Gain");
        trim = add(*ch1, 3, "Trim");
        ch2 = add(root, 4, "Ch2");
        // Each addition made the root log a "created" entry; they are dropped so that a test's
        // first take shows only its own actions.
        log.clear();
    }
    // From a successful addChildPO on, the parent owns the child. The returned pointer is a plain
    // view that dangles once the child is removed.
    KivObject* add(KivObject& parent, unsigned int id, const char* name) {
        KivObject* child = new TestObject(id, name, log);
        parent.addChildPO(child);
        return child;
    }

    // Must stay declared before root: root keeps a reference to it, and members are destroyed in
    // reverse order, so the log is still alive when the dying tree writes its last entries.
    Log log;
    TestRoot root;
    KivObject* ch1;
    KivObject* gain;
    KivObject* trim;
    KivObject* ch2;
};

}  // namespace

// --- Script variable context ---

TEST(ScriptVariableContext, APlainContextKnowsNoVariableAndAnObjectEndsAtItsParent) {
    Log log;
    TestRoot root("VD", log);
    TestObject* child = new TestObject(5, "Child", log);
    root.addChildPO(child);
    // An unknown variable yields a text value, not an exception, so only hasVariable tells a miss
    // from a real value.
    EXPECT_EQ(child->getVariable("x"), KivValue(KivString("Variable Not Found!")));
    EXPECT_FALSE(child->hasVariable("x"));
    EXPECT_EQ(child->getParentContext(), &root);
    EXPECT_EQ(root.getParentContext(), nullptr);
    // The single argument is not the object id, which stays 0 here; the type name test below
    // passes the class id the same way.
    KivObject loose(3);
    EXPECT_EQ(loose.getParentContext(), nullptr);
    EXPECT_EQ(loose.getObjectId(), 0u);
    EXPECT_EQ(loose.getName(), "");
}

// --- Adding children ---

TEST(ObjectTree, TakenIdsAndNamesAreRefusedAndTheTreeStaysAsItWas) {
    BuiltTree t;
    // Each newcomer collides in one respect only: id 2 is Gain's while "Other" is free, and "Gain"
    // is taken while 9 is free. So each refusal can be traced to a single check.
    TestObject sameId(2, "Other", t.log);
    TestObject sameName(9, "Gain", t.log);
    EXPECT_EQ(messageOf([&] { t.ch1->addChildPO(&sameId); }), "Object not found. Object id = 2");
    EXPECT_EQ(messageOf([&] { t.ch1->addChildPO(&sameName); }), "Object not found. Object id = Gain");
    EXPECT_EQ(visibleIdsOf(*t.ch1), (std::vector<unsigned int>{2, 3}));
    EXPECT_EQ(t.ch1->findChildObject("Gain", Admin, true), t.gain);
    EXPECT_EQ(messageOf([&] { sameId.getParentObject(); }), "PO parent not set.");
    // An empty log means that no refused child was announced to the root.
    EXPECT_EQ(take(t.log), "");
}

TEST(ObjectTree, AChildWithAParentIsRefusedBeforeAnythingIsRegistered) {
    BuiltTree t;
    // Trim's id and name are both free under Ch2, so the existing parent is the only ground for
    // refusal.
    EXPECT_EQ(messageOf([&] { t.ch2->addChildPO(t.trim); }), "PO parent already set.");
    EXPECT_EQ(visibleIdsOf(*t.ch2), std::vector<unsigned int>{});
    EXPECT_THROW(t.ch2->findChildObject("Trim", Admin, true), BadObjectException);
    EXPECT_EQ(t.trim->getParentObject(), t.ch1);
    EXPECT_EQ(take(t.log), "");
    EXPECT_THROW(t.trim->setParentPO(t.ch2), ParentPoAlreadySetException);
}

TEST(ObjectTree, SelfRegistrationSkipsOnlyTheIdTest) {
    Log log;
    TestRoot root("VD", log);
    EXPECT_EQ(root.findChildObject(0u, Admin), &root);
    EXPECT_EQ(root.getParentObject(), &root);
    EXPECT_EQ(visibleIdsOf(root), std::vector<unsigned int>{0});

    // Another object already carrying the name keeps the object from registering itself.
    Log other;
    // The object and its child carry the same name but have ids 0 and 8, so the refusal below can
    // come only from the name check, which still applies when an object adds itself.
    KivObject loose(1);
    TestObject* named = new TestObject(8, "", other);
    loose.addChildPO(named);
    EXPECT_EQ(messageOf([&] { loose.addChildPO(&loose); }), "Object not found. Object id = ");
}

// --- Removing children ---

TEST(ObjectTree, RemovingAChildReportsItsDescendantsFirstAndDeletesEachOnce) {
    BuiltTree t;
    t.root.removeChildPO(1);
    // The walk is depth first, and each object gives its notice while it is still alive, since the
    // root reads its name for the entry. Its deletion follows, and its structure goes last.
    EXPECT_EQ(take(t.log),
              "destroyed Gain, delete Gain, structure Gain, destroyed Trim, delete Trim, "
              "structure Trim, destroyed Ch1, delete Ch1, structure Ch1");
    EXPECT_EQ(visibleIdsOf(t.root), (std::vector<unsigned int>{0, 4}));
    EXPECT_THROW(t.root.findChildObject("Ch1", Admin, true), BadObjectException);
    // Only the root under 0 and Ch2 under 4 remain; the notices for 1, 2 and 3 took the others out
    // of the index.
    EXPECT_EQ(t.root.index().size(), 2u);
}

TEST(ObjectTree, TheOwnEntryIsNeverRemovedAndDeeperObjectsGoThroughTheirParent) {
    BuiltTree t;
    EXPECT_EQ(messageOf([&] { t.root.removeChildPO(0); }), "Object not found. Object id = 0");
    EXPECT_EQ(messageOf([&] { t.root.removeChildPO(9); }), "Object not found. Object id = 9");
    EXPECT_EQ(visibleIdsOf(t.root), (std::vector<unsigned int>{0, 1, 4}));

    // Id 2 is not among the root's own children. The root finds it in its index, and the removal
    // also has to clear Ch1's entry, as the ids below show.
    t.root.removeChildPO(2);
    EXPECT_EQ(take(t.log), "destroyed Gain, delete Gain, structure Gain");
    EXPECT_EQ(visibleIdsOf(*t.ch1), std::vector<unsigned int>{3});
    EXPECT_EQ(t.root.index().count(2), 0u);
}

TEST(ObjectTree, RemoveChildrenOnTheRootEmptiesBothMapsOwnEntryIncluded) {
    BuiltTree t;
    t.root.removeChildren();
    EXPECT_EQ(visibleIdsOf(t.root), std::vector<unsigned int>{});
    EXPECT_THROW(t.root.findChildObject("Ch2", Admin, false), BadObjectException);
    // There is no "destroyed Mixer": the root's own entry is dropped without a notice or a
    // deletion, so the root can still be destroyed normally with the fixture.
    EXPECT_EQ(take(t.log),
              "destroyed Gain, delete Gain, structure Gain, destroyed Trim, delete Trim, "
              "structure Trim, destroyed Ch1, delete Ch1, structure Ch1, destroyed Ch2, "
              "delete Ch2, structure Ch2");
}

TEST(ObjectTree, DeletingAnObjectDeletesItsChildrenThenItsStructure) {
    Log log;
    KivObject* parent = new TestObject(1, "P", log);
    parent->addChildPO(new TestObject(2, "C", log));
    delete parent;
    // "delete P" comes first because a derived destructor's body runs before the base class
    // destructor, which then deletes the child and the structure. No root stands above P, so no
    // notices are logged.
    EXPECT_EQ(take(log), "delete P, delete C, structure C, structure P");
}

TEST(ObjectTree, ATickReachesEveryDescendantOnce) {
    BuiltTree t;
    // The root is listed among its own children, so the walk has to skip that entry or it would
    // call itself without end. Parents log before their children because TestObject logs before it
    // calls the base.
    t.root.timerTick(1);
    EXPECT_EQ(take(t.log), "tick Ch1, tick Gain, tick Trim, tick Ch2");
}

// --- Renumbering and renaming ---

TEST(ObjectTree, RenumberingAndRenamingReKeyTheChildAndReportOnce) {
    BuiltTree t;
    t.gain->setObjectId(7);
    EXPECT_EQ(t.gain->getObjectId(), 7u);
    // Ids are listed in ascending order, so Gain moves behind Trim once 2 becomes 7.
    EXPECT_EQ(visibleIdsOf(*t.ch1), (std::vector<unsigned int>{3, 7}));
    EXPECT_EQ(t.root.findChildObject(7u, Admin), t.gain);
    t.gain->setObjectName("Level");
    EXPECT_EQ(t.ch1->findChildObject("Level", Admin, true), t.gain);
    EXPECT_THROW(t.ch1->findChildObject("Gain", Admin, true), BadObjectException);
    EXPECT_EQ(take(t.log), "renumbered 2 7, renamed Gain Level");
}

TEST(ObjectTree, RefusedRenumberingsAndRenamingsLeaveTheTreeAsItWas) {
    BuiltTree t;
    // Taken among the siblings.
    EXPECT_EQ(messageOf([&] { t.ch1->changeObjectId(2, 3); }), "Object not found. Object id = 3");
    EXPECT_EQ(messageOf([&] { t.ch1->changeObjectName("Gain", "Trim"); }),
              "Object not found. Object id = Trim");
    // Taken elsewhere in the tree: the root's index refuses after the parent re-keyed.
    EXPECT_EQ(messageOf([&] { t.gain->setObjectId(4); }), "Object not found. Object id = 4");
    // The parent had already moved Gain to 4 when the root threw, so it has to undo that step: the
    // object, the parent's map and the root's index must agree on 2 again.
    EXPECT_EQ(t.gain->getObjectId(), 2u);
    EXPECT_EQ(visibleIdsOf(*t.ch1), (std::vector<unsigned int>{2, 3}));
    EXPECT_EQ(t.root.findChildObject(2u, Admin), t.gain);
    EXPECT_EQ(t.root.findChildObject(4u, Admin), t.ch2);
    // The own entry is not renumbered.
    EXPECT_EQ(messageOf([&] { t.root.changeObjectId(0, 9); }), "Object not found. Object id = 0");
    // The root logs the notice before it tests the new id, so the refused change to 4 leaves an
    // entry. The sibling collisions and the attempt on id 0 were turned down before any notice
    // went up.
    EXPECT_EQ(take(t.log), "renumbered 2 4");

    // A deeper object renumbered through the root goes through its parent.
    t.root.changeObjectId(3, 8);
    EXPECT_EQ(visibleIdsOf(*t.ch1), (std::vector<unsigned int>{2, 8}));
}

// --- Lookups ---

TEST(ObjectTree, NamesAreFoundExactlyOrLoweredInMapOrder) {
    BuiltTree t;
    EXPECT_EQ(messageOf([&] { t.ch1->findChildObject("gain", Admin, true); }),
              "Object not found. Object id = gain");
    EXPECT_EQ(t.ch1->findChildObject("gain", Admin, false), t.gain);
    EXPECT_FALSE(t.ch1->hasProcessingObject("gain", Admin, true));
    EXPECT_TRUE(t.ch1->hasProcessingObject("gain", Admin, false));

    KivObject* upper = t.add(*t.ch1, 5, "GAIN");
    // Both names match when lowered. "GAIN" wins because 'A' sorts before 'a', so it comes first
    // in the map even though it was added last.
    EXPECT_EQ(t.ch1->findChildObject("gain", Admin, false), upper);
    EXPECT_EQ(t.ch1->findChildObject("Gain", Admin, true), t.gain);

    // Length decides first, so "b" precedes "aa"; equal lengths are compared by character. A key
    // must not be less than itself, or a map could not recognise equal keys.
    quickStringCompare less;
    EXPECT_TRUE(less("b", "aa"));
    EXPECT_FALSE(less("aa", "b"));
    EXPECT_TRUE(less("Ab", "ab"));
    EXPECT_FALSE(less("ab", "ab"));
}

// --- Paths, addresses and type names ---

TEST(ObjectTree, PathsAndAddressesFollowTheParentChain) {
    BuiltTree t;
    EXPECT_EQ(t.gain->getPath(), "\\\\Mixer\\Ch1\\Gain");
    // One call on the root refreshes the whole tree: Gain takes device 7 and VD 1 from it and adds
    // its own id, giving (7, 1, 2).
    t.root.updateMyAddress();
    for (KivObject* o : {t.ch1, t.gain, t.trim, t.ch2}) {
        EXPECT_EQ(o->getMyAddress(), NetObjectAddress(7, 1, o->getObjectId())) << o->getName();
        EXPECT_EQ(o->getLocalAddress(), LocalObjectAddress(1, o->getObjectId())) << o->getName();
    }
    EXPECT_EQ(t.gain->getDevice(), &t.root.device);
}

TEST(KivObjectTypeName, TheFirstNameOfTheClassInNameOrder) {
    // The map is shared by the whole process, hence the reference here and the erasing at the end,
    // which keeps the names out of other tests.
    auto& names = KivObjectFactory::getNameMap();
    names["Beta"] = 12;
    names["Alpha"] = 12;
    // "Beta" was entered first, yet the map's order decides and not the order of entry. Class 13
    // has no name and falls back to "Unknown".
    EXPECT_EQ(KivObject(12).getTypeName(), "Alpha");
    EXPECT_EQ(KivObject(13).getTypeName(), "Unknown");
    names.erase("Beta");
    names.erase("Alpha");
}
