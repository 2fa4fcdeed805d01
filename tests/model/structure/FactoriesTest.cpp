// The object and virtual-device factories: which object each creation form makes for a class that
// is unknown, has a structure, has a creator, or has a null creator entry; class names, registered
// structures and what shutdown deletes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Startup.h"
#include "model/objects/KivObject.h"
#include "model/objects/VD.h"
#include "model/structure/BadProcessingObjectTypeException.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/VDFactory.h"
#include "tests/support/ExceptionText.h"

using OV4::KivObject;
using OV4::KivObjectFactory;
using OV4::KivObjectStructure;
using OV4::KivString;
using OV4::KivValue;
using OV4::VDFactory;
using testsupport::messageOf;

namespace {

/// A structure carrying the property "from", so an object tells which structure it was built on.
std::unique_ptr<KivObjectStructure> structureFrom(char const* origin) {
    // The text goes into a property under the key "from", so it can be read back both from a
    // structure and from an object built on one. The caller owns the result.
    auto structure = std::make_unique<KivObjectStructure>();
    structure->addProperty("from", KivValue(KivString(origin)));
    return structure;
}

// The fallback "none" is what a structure without the property answers. A test that sees "none"
// therefore knows the structure was a plain one, neither the caller's nor a registered one marked
// by structureFrom.
std::string originOf(KivObjectStructure const& structure) {
    return structure.getProperty("from", KivValue(KivString("none"))).toString();
}

/// A structure that counts its live copies, so that replacing and deleting them shows.
class CountedStructure : public KivObjectStructure {
public:
    // The counter is held by reference and shared by the original and its clones, so the int must
    // outlive each of them, including the copies a factory still holds.
    explicit CountedStructure(int& live) : _live(live) { ++_live; }
    ~CountedStructure() override { --_live; }
    // Goes through the counting constructor on the same counter, so a clone adds one and its
    // destruction takes that one away. The implicit copy constructor would not add one while the
    // destructor still subtracts, so copies have to be made through clone for the count to
    // balance.
    KivObjectStructure* clone() const override { return new CountedStructure(_live); }

private:
    int& _live;
};

/// The creator's own class.
class CreatedObject : public KivObject {
public:
    using KivObject::KivObject;
};

/// Makes CreatedObjects and structures from "creator"; or nothing at all; counts its deletions.
class TestCreator : public KivObjectFactory {
public:
    // With the defaults the creator is not flagged for deletion at shutdown, reports to no counter
    // and makes real objects. A flagged one has to be allocated with new, because the factory's
    // shutdown deletes it.
    explicit TestCreator(bool deleteAtShutdown = false, int* deletions = nullptr, bool makesNothing = false)
        : KivObjectFactory(deleteAtShutdown), _deletions(deletions), _makesNothing(makesNothing) {}
    // Runs for a local creator leaving its scope as well as for one deleted by shutdown, so a test
    // has to read the counter before its locals go.
    ~TestCreator() override {
        if (_deletions != nullptr) ++*_deletions;
    }

    // Passes the structure it is given on to the object, so the object's "from" property shows
    // what the factory handed to the creator.
    KivObject* newProcessingObject(unsigned int objectId, unsigned short classId, KivString const& name,
                                   KivObjectStructure const& structure) override {
        return _makesNothing ? nullptr : new CreatedObject(objectId, classId, name, structure);
    }
    // Has no structure to pass on, so such an object reports id 0, an empty name and "none" as its
    // origin.
    KivObject* newEmptyProcessingObject(unsigned short classId) override {
        return _makesNothing ? nullptr : new CreatedObject(classId);
    }
    // Gives up ownership with release, since the interface returns a raw pointer; the test takes
    // the result back into a unique_ptr.
    KivObjectStructure* newStructure() override {
        return _makesNothing ? nullptr : structureFrom("creator").release();
    }

private:
    int* _deletions;
    bool _makesNothing;
};

// Answers null in both forms, standing for a creator that is registered but cannot make the class.
// The factory is expected to turn that into an exception rather than hand the null on.
class TestVDCreator : public VDFactory {
public:
    OV4::VD* newVD(unsigned char, unsigned short, KivString const&, KivObjectStructure const&) override {
        return nullptr;
    }
    OV4::VD* newEmptyVD(unsigned short) override { return nullptr; }
};

/// The VD creator's own class.
class CreatedVD : public OV4::VD {
public:
    using OV4::VD::VD;
};

// Counterpart of TestVDCreator that does make devices, of a class the test can recognise by a
// cast.
class MakingVDCreator : public VDFactory {
public:
    OV4::VD* newVD(unsigned char vdId, unsigned short classId, KivString const& name,
                   KivObjectStructure const& structure) override {
        return new CreatedVD(vdId, classId, name, structure);
    }
    OV4::VD* newEmptyVD(unsigned short classId) override { return new CreatedVD(classId); }
};

/// "generic" or "creator", the object id, name and class, and the origin of its structure.
std::string describe(KivObject const& object) {
    // The cast tells who made the object: only TestCreator makes CreatedObjects, so anything else
    // came from the factory itself. For id 5, name "Eq", class 7 and the caller's structure, a
    // creator's object reads "creator 5 'Eq' class 7 from caller".
    std::string kind = dynamic_cast<CreatedObject const*>(&object) != nullptr ? "creator" : "generic";
    return kind + " " + std::to_string(object.getObjectId()) + " '" + object.getName() + "' class " +
           std::to_string(object.getClassId()) + " from " +
           object.getProperty("from", KivValue(KivString("none"))).toString();
}

// The creator, structure and name maps are static and so shared by all tests in the process. The
// fixture empties them after each test, so that an entry left in one test cannot change the
// outcome of the next.
class FactoriesTest : public ::testing::Test {
protected:
    // The name maps are cleared separately because shutdown leaves them filled. Shutdown still
    // looks at registered creators, so a test that registers local ones must take them out of the
    // map before it returns.
    void TearDown() override {
        KivObjectFactory::shutdown();
        VDFactory::shutdown();
        KivObjectFactory::getNameMap().clear();
        VDFactory::getNameMap().clear();
    }
};

// Each row of the table is one state of class 7 in the registry, and each column one creation
// form. A refusal is compared as the exception's text, so results and failures fit in the same
// table.
TEST_F(FactoriesTest, EachCreationFormAnswersForEachKindOfClassEntry) {
    enum Entry { NOTHING, STRUCTURE, CREATOR, NULL_ENTRY, CREATOR_OF_NOTHING };
    struct Case {
        Entry entry;
        char const* withStructure;  // createProcessingObject (5, 7, "Eq", a structure from "caller")
        char const* mayLack;        // createProcessingObject (5, 7, "Eq", false)
        char const* mustExist;      // createProcessingObject (5, 7, "Eq", true)
        char const* empty;          // createProcessingObject (7)
        char const* structure;      // createStructure (7): the origin of the structure
    };
    // The table keeps c_str pointers into this string, so it has to stay alive and unchanged for
    // as long as the cases are used.
    std::string const refused = "Unknown processing object type = 7";
    // Some cells are easy to get wrong. A creator alone does not satisfy the form that requires a
    // structure, so that cell is refused. The registered structure reaches an object only through
    // the forms with an id and a name: the class-only form and createStructure still answer "none"
    // for STRUCTURE. A null entry differs from no entry: without an entry the factory makes a
    // generic object, with a null one each form is refused, just as when the creator returns null.
    Case const cases[] = {
        {NOTHING, "generic 5 'Eq' class 7 from caller", "generic 5 'Eq' class 7 from none", refused.c_str(),
         "generic 0 '' class 7 from none", "none"},
        {STRUCTURE, "generic 5 'Eq' class 7 from caller", "generic 5 'Eq' class 7 from registry",
         "generic 5 'Eq' class 7 from registry", "generic 0 '' class 7 from none", "none"},
        {CREATOR, "creator 5 'Eq' class 7 from caller", "creator 5 'Eq' class 7 from none", refused.c_str(),
         "creator 0 '' class 7 from none", "creator"},
        {NULL_ENTRY, refused.c_str(), refused.c_str(), refused.c_str(), refused.c_str(), refused.c_str()},
        {CREATOR_OF_NOTHING, refused.c_str(), refused.c_str(), refused.c_str(), refused.c_str(),
         refused.c_str()},
    };
    // Both creators are locals and not flagged for deletion, so the factory only borrows them.
    TestCreator creator;
    TestCreator creatorOfNothing(false, nullptr, true);
    auto caller = structureFrom("caller");

    for (Case const& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case starts from a class 7 with neither creator nor structure. Removing the
        // structure also takes the name "Eq" away, which only the STRUCTURE case registers.
        KivObjectFactory::getCreatorsMap().clear();
        KivObjectFactory::removeStructure(7);
        // The temporary structure is gone after this statement; the factory works from its own
        // copy.
        if (c.entry == STRUCTURE) KivObjectFactory::addStructure(7, "Eq", *structureFrom("registry"));
        if (c.entry == CREATOR) KivObjectFactory::getCreatorsMap()[7] = &creator;
        if (c.entry == NULL_ENTRY) KivObjectFactory::getCreatorsMap()[7] = nullptr;
        if (c.entry == CREATOR_OF_NOTHING) KivObjectFactory::getCreatorsMap()[7] = &creatorOfNothing;

        // The unique_ptr takes over the raw pointer the factory returns, so each object is deleted
        // as soon as it has been described. It also means a null result would be dereferenced
        // here, so the factory has to throw instead of returning null.
        auto made = [](auto create) {
            try {
                return describe(*std::unique_ptr<KivObject>(create()));
            } catch (OV4::BadProcessingObjectTypeException const& e) {
                return std::string(e.what());
            }
        };
        EXPECT_EQ(made([&] { return KivObjectFactory::createProcessingObject(5, 7, "Eq", *caller); }),
                  c.withStructure);
        EXPECT_EQ(made([] { return KivObjectFactory::createProcessingObject(5, 7, "Eq", false); }),
                  c.mayLack);
        EXPECT_EQ(made([] { return KivObjectFactory::createProcessingObject(5, 7, "Eq", true); }),
                  c.mustExist);
        EXPECT_EQ(made([] { return KivObjectFactory::createProcessingObject(7); }), c.empty);
        // createStructure gives a structure and not an object, so describe does not apply and only
        // its origin is compared.
        std::string structure;
        try {
            structure = originOf(*std::unique_ptr<KivObjectStructure>(KivObjectFactory::createStructure(7)));
        } catch (OV4::BadProcessingObjectTypeException const& e) {
            structure = e.what();
        }
        EXPECT_EQ(structure, c.structure);
    }
    // The creators die when this function returns, before TearDown calls shutdown. Left in the
    // map, they would be dangling pointers by then.
    KivObjectFactory::getCreatorsMap().clear();
}

// Same registry states as for objects, but with three forms. None of them insists on a registered
// structure: for an unknown class the form without a structure still makes a generic device.
TEST_F(FactoriesTest, EachVDCreationFormAnswersForEachKindOfClassEntry) {
    enum Entry { NOTHING, STRUCTURE, CREATOR, NULL_ENTRY, CREATOR_OF_NOTHING };
    struct Case {
        Entry entry;
        char const* withStructure;  // createVD (4, 7, "Mixer", a structure from "caller")
        char const* registered;     // createVD (4, 7, "Mixer")
        char const* empty;          // createVD (7)
    };
    // Must outlive the table, which holds pointers into it.
    std::string const refused = "Unknown processing object type = 7";
    Case const cases[] = {
        {NOTHING, "generic 4 'Mixer' class 7 from caller", "generic 4 'Mixer' class 7 from none",
         "generic 0 '' class 7 from none"},
        {STRUCTURE, "generic 4 'Mixer' class 7 from caller", "generic 4 'Mixer' class 7 from registry",
         "generic 0 '' class 7 from none"},
        {CREATOR, "creator 4 'Mixer' class 7 from caller", "creator 4 'Mixer' class 7 from none",
         "creator 0 '' class 7 from none"},
        {NULL_ENTRY, refused.c_str(), refused.c_str(), refused.c_str()},
        {CREATOR_OF_NOTHING, refused.c_str(), refused.c_str(), refused.c_str()},
    };
    // Borrowed by the factory through its map, so they have to be taken out again before the end
    // of the test.
    MakingVDCreator creator;
    TestVDCreator creatorOfNothing;
    auto caller = structureFrom("caller");

    for (Case const& c : cases) {
        SCOPED_TRACE(c.entry);
        VDFactory::getCreatorsMap().clear();
        VDFactory::removeStructure(7);
        if (c.entry == STRUCTURE) VDFactory::addStructure(7, "Mixer", *structureFrom("registry"));
        if (c.entry == CREATOR) VDFactory::getCreatorsMap()[7] = &creator;
        if (c.entry == NULL_ENTRY) VDFactory::getCreatorsMap()[7] = nullptr;
        if (c.entry == CREATOR_OF_NOTHING) VDFactory::getCreatorsMap()[7] = &creatorOfNothing;

        // Does the work of describe for devices, with the device id in place of the object id and
        // CreatedVD as the mark of the creator. Device 4 from the creator on the caller's
        // structure gives "creator 4 'Mixer' class 7 from caller".
        auto made = [](auto create) {
            try {
                std::unique_ptr<OV4::VD> vd(create());
                std::string kind =
                    dynamic_cast<CreatedVD const*>(vd.get()) != nullptr ? "creator" : "generic";
                // to_string prints the id as a number, "4", where appending an unsigned char
                // directly would add the character with that code.
                return kind + " " + std::to_string(vd->getVDId()) + " '" + vd->getName() + "' class " +
                       std::to_string(vd->getClassId()) + " from " +
                       vd->getProperty("from", KivValue(KivString("none"))).toString();
            } catch (OV4::BadProcessingObjectTypeException const& e) {
                return std::string(e.what());
            }
        };
        EXPECT_EQ(made([&] { return VDFactory::createVD(4, 7, "Mixer", *caller); }), c.withStructure);
        EXPECT_EQ(made([] { return VDFactory::createVD(4, 7, "Mixer"); }), c.registered);
        EXPECT_EQ(made([] { return VDFactory::createVD(7); }), c.empty);
    }
    // Both creators are about to go out of scope, and shutdown in TearDown must not meet them.
    VDFactory::getCreatorsMap().clear();
}

TEST_F(FactoriesTest, StructuresAreCopiedReplacedAndRemovedWithTheirClassName) {
    int live = 0;
    {
        CountedStructure mine(live);
        // Registering clones the structure, so live goes from 1 to 2.
        KivObjectFactory::addStructure(7, "Eq", mine);
        EXPECT_EQ(KivObjectFactory::getClassID("Eq"), 7);
        // Registering the same class again makes a third copy and deletes the one it replaces, so
        // the count ends at 2 again. A leaked first copy would show as 3.
        KivObjectFactory::addStructure(7, "Eq", mine);
        EXPECT_EQ(live, 2);  // the caller's and one registered copy: the first copy is gone
    }
    EXPECT_EQ(live, 1);  // the registry does not depend on the caller's structure
    ASSERT_EQ(KivObjectFactory::getStructuresMap().count(7), 1u);

    // Deletes the last copy and drops the class name with it, so looking up "Eq" fails from here
    // on.
    KivObjectFactory::removeStructure(7);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(KivObjectFactory::getStructuresMap().empty());
    EXPECT_EQ(messageOf([] { KivObjectFactory::getClassID("Eq"); }), "Unknown processing object type = Eq");
    KivObjectFactory::removeStructure(7);  // nothing left: nothing happens

    // Only the class's first name in name order goes, with or without a structure.
    KivObjectFactory::getNameMap() = {{"B", 7}, {"A", 7}, {"C", 8}};
    // Class 7 has no structure at this point, yet a name still goes. "A" sorts before "B", so "A"
    // is removed, "B" keeps pointing to 7, and "C" is untouched because it belongs to class 8.
    KivObjectFactory::removeStructure(7);
    EXPECT_EQ(KivObjectFactory::getNameMap(), (KivObjectFactory::Names{{"B", 7}, {"C", 8}}));
}

TEST_F(FactoriesTest, TheTypeNameIsTheClasssFirstNameInNameOrder) {
    KivObjectFactory::addStructure(7, "Zed", KivObjectStructure());
    KivObjectFactory::addStructure(9, "Eq", KivObjectStructure());
    // The name belonged to class 9, so this assignment moves it and leaves 9 without a name. Class
    // 7 now has "Eq" and "Zed", and "Eq" wins by order although "Zed" was registered first.
    KivObjectFactory::getNameMap()["Eq"] = 7;  // a second name for class 7, now first in order
    std::unique_ptr<KivObject> named(KivObjectFactory::createProcessingObject(1, 7, "a", true));
    // Class 8 has no entry and no name, but the class-only form still makes an object, whose type
    // name then falls back to "Unknown".
    std::unique_ptr<KivObject> unnamed(KivObjectFactory::createProcessingObject(8));
    EXPECT_EQ(named->getTypeName(), "Eq");
    EXPECT_EQ(unnamed->getTypeName(), "Unknown");
}

TEST_F(FactoriesTest, ShutdownDeletesEachFlaggedCreatorOnceAndEveryStructureButKeepsTheNames) {
    int deletions = 0;
    int kept = 0;
    int live = 0;
    // Allocated with new because shutdown deletes it. It is registered under both 3 and 5, so
    // deleting once per entry would free it twice; the counter has to end at 1.
    auto* shared = new TestCreator(true, &deletions);
    TestCreator notFlagged(false, &kept);
    TestVDCreator vdCreator;
    // The null entry under 6 checks that shutdown passes over it.
    KivObjectFactory::getCreatorsMap() = {{3, shared}, {4, &notFlagged}, {5, shared}, {6, nullptr}};
    // This creator is a local registered under two ids, so shutdown must drop the entries without
    // deleting it.
    VDFactory::getCreatorsMap() = {{1, &vdCreator}, {2, &vdCreator}};
    // The temporary dies at the end of the statement, so the 2 checked below counts just the two
    // registered copies, one in each factory.
    KivObjectFactory::addStructure(7, "Eq", CountedStructure(live));
    VDFactory::addStructure(3, "Mixer", CountedStructure(live));
    EXPECT_EQ(live, 2);

    KivObjectFactory::shutdown();
    VDFactory::shutdown();

    EXPECT_EQ(deletions, 1);
    // Read while notFlagged is still in scope; its own destructor raises this counter later, when
    // the test returns.
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(KivObjectFactory::getCreatorsMap().empty());
    EXPECT_TRUE(KivObjectFactory::getStructuresMap().empty());
    EXPECT_TRUE(VDFactory::getCreatorsMap().empty());
    EXPECT_TRUE(VDFactory::getStructuresMap().empty());
    // Names outlive shutdown, so a class id can still be looked up although its structure is gone.
    // This is why the fixture clears the name maps itself.
    EXPECT_EQ(KivObjectFactory::getClassID("Eq"), 7);
    EXPECT_EQ(VDFactory::getClassID("Mixer"), 3);
}

TEST_F(FactoriesTest, TheVirtualDeviceFactoryKeepsItsOwnClasses) {
    // Both factories use id 7 here, with different names. If they shared a map, the second
    // registration would replace the first and "none" below would read "vd".
    KivObjectFactory::addStructure(7, "Eq", KivObjectStructure());
    VDFactory::addStructure(7, "Mixer", *structureFrom("vd"));
    EXPECT_EQ(originOf(*VDFactory::getStructuresMap().at(7)), "vd");
    EXPECT_EQ(originOf(*KivObjectFactory::getStructuresMap().at(7)), "none");
    EXPECT_EQ(messageOf([] { VDFactory::getClassID("Eq"); }), "Unknown processing object type = Eq");

    // Removes only the device class: the object factory still resolves "Eq" to the same id.
    VDFactory::removeStructure(7);
    EXPECT_TRUE(VDFactory::getNameMap().empty());
    EXPECT_EQ(KivObjectFactory::getClassID("Eq"), 7);
}

TEST_F(FactoriesTest, TheModelsShutdownStopsBothFactories) {
    int deletions = 0;
    OV4::startup();
    // Handed over to the factory by the flag, so the model's shutdown has to delete it; the
    // counter proves that it reached the creators and not only the structures.
    KivObjectFactory::getCreatorsMap()[3] = new TestCreator(true, &deletions);
    KivObjectFactory::addStructure(7, "Eq", KivObjectStructure());
    VDFactory::addStructure(3, "Mixer", KivObjectStructure());
    OV4::shutdown();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(KivObjectFactory::getStructuresMap().empty());
    EXPECT_TRUE(VDFactory::getStructuresMap().empty());
}

}  // namespace
