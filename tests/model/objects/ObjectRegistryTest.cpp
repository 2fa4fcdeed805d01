/*
 * Exercises what an object registers and looks up: SVs, aliases, attributes, properties and script
 * variables, then its paths, scene output and teardown. RegistryObject logs read notices and
 * attribute changes, and its NamingStructure answers for names and properties the object does not
 * hold itself. SVMaker and attribute() build members as unique_ptrs, so a test can see whether a
 * refused registration left ownership with the caller. Tests that compare the log empty it first
 * where setup may have written to it, since take(log) is matched against the exact sequence of
 * entries.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/objects/Scene.h"
#include "model/sv/Attribute.h"
#include "model/sv/BadSVException.h"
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

/// A structure copy that knows dynamic SV names ("Dyn<n>" is SV n) and has properties.
class NamingStructure : public objtest::FakeStructure {
public:
    NamingStructure(Log& log, std::map<KivString, KivValue> properties)
        : FakeStructure(log, "naming"), _log(log), _properties(std::move(properties)) {}

    // The clone gets its own copy of the properties but shares the log by reference. It must not
    // lean on the source instance, because RegistryObject passes its structure as a temporary.
    KivObjectStructureBase* cloneStructure() const override { return new NamingStructure(_log, _properties); }
    void generateSVName(unsigned short svId, KivString& name) override {
        name = "Dyn" + std::to_string(svId);
    }
    // The hasSV test comes first because substr(3) and stoi need text after the prefix. "Dyn12"
    // leaves "12" and gives 12.
    unsigned short findSV(KivString const& name) override {
        if (!hasSV(name)) throw BadSVException(name);
        return static_cast<unsigned short>(std::stoi(name.substr(3)));
    }
    // The prefix is case-sensitive, and "Dyn" alone does not count as a name.
    bool hasSV(KivString const& name) override { return name.rfind("Dyn", 0) == 0 && name.size() > 3; }
    KivValue getProperty(KivString const& name, KivValue const& fallback) const override {
        auto it = _properties.find(name);
        return it == _properties.end() ? fallback : it->second;
    }
    // Assigns the whole map, so whatever the caller had in it is replaced, not merged.
    void getProperties(std::map<KivString, KivValue>& out) const override { out = _properties; }

private:
    Log& _log;
    std::map<KivString, KivValue> _properties;
};

/// Logs SV read notices ("read <id>") and attribute changes ("attribute <id> <user>").
class RegistryObject : public KivObject {
public:
    RegistryObject(unsigned int id, KivString const& name, Log& log, std::map<KivString, KivValue> props = {})
        : KivObject(id, 12, name, NamingStructure(log, std::move(props))), _log(log) {}
    // Builds an object with no structure, so lookups have nothing to fall back on beyond what the
    // object itself holds.
    explicit RegistryObject(Log& log) : KivObject(12), _log(log) {}

    void onSVRead(unsigned short id, SVBase const&) override { _log.push_back("read " + std::to_string(id)); }
    void onAttributeChange(unsigned short id, AttributeBase&, GlobalAddress const& who) override {
        _log.push_back("attribute " + std::to_string(id) + " " + std::to_string(svtest::userOf(who)));
    }

private:
    Log& _log;
};

/// SVs of one float definition owned by `owner`; the definition outlives every SV made from it.
struct SVMaker {
    explicit SVMaker(KivObject& owner) : definition(0.f, 10.f, 1.f) { definition.owner = &owner; }
    // Sets the value before registration and hands back ownership, which the caller keeps until
    // addSV accepts the SV.
    std::unique_ptr<SVBase> make(unsigned short id, float value = 1.f) {
        auto sv = std::make_unique<SV<float>>(id, definition);
        sv->setValueFromKivValue(KivValue(value), Admin, false);
        return sv;
    }
    svtest::FakeDefinition<float> definition;
};

// The fixed range -100 to 100 matters to the tests: a larger value is cut to 100 when set.
std::unique_ptr<AttributeBase> attribute(unsigned short id, const char* name, long value = 0) {
    return std::make_unique<Attribute<int>>(id, name, -100, 100, static_cast<int>(value), nullptr);
}

std::vector<unsigned short> svIdsOf(KivObject const& object, GlobalAddress const& requester) {
    // Starts with a bogus 999 so that a getSVIds that appended instead of replacing the contents
    // would be noticed.
    std::vector<unsigned short> ids{999};
    object.getSVIds(ids, requester);
    return ids;
}

}  // namespace

// --- State variables ---

TEST(ObjectRegistry, TakenIdsNamesAndAliasesAreRefusedAndTheSVStaysWithTheCaller) {
    Log log;
    RegistryObject object(1, "Ch", log);
    SVMaker maker(object);
    object.addSV(maker.make(3), "Gain");
    object.addSV(maker.make(4), "Level");
    object.addSVAlias(object.findSV(4, Admin), "Lvl");

    auto sameName = maker.make(9);
    // std::move is only a cast here. The pointer is emptied only if addSV takes the SV over, so a
    // refusal must happen before that point.
    EXPECT_EQ(messageOf([&] { object.addSV(std::move(sameName), "Gain"); }),
              "SV already exists. SV name = Gain");
    ASSERT_NE(sameName, nullptr);  // refused: still the caller's, freed by its pointer
    // The id was free and only the name clashed, so this shows that a refused SV is not left half
    // registered under its id.
    EXPECT_FALSE(object.hasSV(9, Admin));

    auto sameId = maker.make(3);
    EXPECT_EQ(messageOf([&] { object.addSV(std::move(sameId), "Other"); }), "SV already exists. SV id = 3");
    EXPECT_EQ(messageOf([&] { object.addSV(std::move(sameId)); }), "SV already exists. SV id = 3");
    ASSERT_NE(sameId, nullptr);
    // The reverse check: a clash of ids must not leave the new name behind.
    EXPECT_FALSE(object.hasSV("Other", Admin, true));

    EXPECT_EQ(messageOf([&] { object.addSVAlias(object.findSV(3, Admin), "Lvl"); }),
              "SV already exists. SV name = Lvl");
    // Lookup by name yields the SV's id, not the SV. The last argument selects exact case, so
    // "lvl" finds the alias only with false.
    EXPECT_EQ(object.findSV("Lvl", Admin, true), 4);
    EXPECT_EQ(object.findSV("lvl", Admin, false), 4);
    EXPECT_TRUE(object.hasSV("Lvl", Admin, true));
}

TEST(ObjectRegistry, HiddenSVsAreReportedAsMissing) {
    Log log;
    RegistryObject object(1, "Ch", log);
    SVMaker maker(object);
    object.addSV(maker.make(3), "LEVEL");
    object.addSV(maker.make(4), "Level");
    object.addSV(maker.make(7), "Mute");
    object.getSecurity().setSVUserPermissions(2, 4, 0x10000);
    object.getSecurity().setSVUserPermissions(2, 7, 0x20000);  // set without read is still hidden

    // A hidden SV and one that does not exist give the same wording, so the message does not
    // reveal to user 2 that SV 3 is there.
    EXPECT_EQ(messageOf([&] { object.findSV(3, user2); }), "SV not found. SV id = 3");
    EXPECT_EQ(messageOf([&] { object.findSV(8, user2); }), "SV not found. SV id = 8");
    EXPECT_FALSE(object.hasSV(3, user2));
    EXPECT_TRUE(object.hasSV(4, user2));
    EXPECT_EQ(object.findSV(4, user2)->getId(), 4);

    // "LEVEL" comes first in name order but user 2 may not read it.
    EXPECT_EQ(object.findSV("level", Admin, false), 3);
    // The search must go on past a match the requester may not read. Stopping at "LEVEL" would
    // report nothing, although "Level" is readable for user 2.
    EXPECT_EQ(object.findSV("level", user2, false), 4);
    EXPECT_FALSE(object.hasSV("LEVEL", user2, true));
    EXPECT_FALSE(object.hasSV("mute", user2, false));
    EXPECT_EQ(messageOf([&] { object.findSV("level", Admin, true); }), "SV not found. SV name = level");

    EXPECT_EQ(svIdsOf(object, user2), (std::vector<unsigned short>{4}));
    EXPECT_EQ(svIdsOf(object, Admin), (std::vector<unsigned short>{3, 4, 7}));
}

TEST(ObjectRegistry, TheLookupCacheFollowsInsertionsAndMisses) {
    Log log;
    RegistryObject object(1, "Ch", log);
    SVMaker maker(object);
    EXPECT_FALSE(object.hasSV(5, Admin));  // a miss is cached too
    object.addSV(maker.make(5));
    // Fails if the miss remembered for id 5 survives the insertion.
    EXPECT_TRUE(object.hasSV(5, Admin));
    object.addSV(maker.make(6));
    // Alternating between 5 and 6 makes the lookup switch ids each time, so an answer kept from
    // the previous id would show as a wrong getId.
    EXPECT_EQ(object.findSV(5, Admin)->getId(), 5);
    EXPECT_EQ(object.findSV(6, Admin)->getId(), 6);
    EXPECT_EQ(object.findSV(5, Admin)->getId(), 5);
}

TEST(ObjectRegistry, NamesTheObjectDoesNotHoldGoToTheStructure) {
    Log log;
    RegistryObject object(1, "Ch", log, {{"Colour", KivValue(3)}});
    EXPECT_EQ(object.findSV("Dyn12", Admin, true), 12);
    // User 2 has no record on this object, yet the name is found: names supplied by the structure
    // are not filtered by SV permissions here.
    EXPECT_TRUE(object.hasSV("Dyn12", user2, true));
    EXPECT_EQ(messageOf([&] { object.findSV("Nope", Admin, true); }), "SV not found. SV name = Nope");
    KivString name = "kept";
    object.getSVName(12, name);
    EXPECT_EQ(name, "Dyn12");

    // Made from its class id, before a stream gave it a structure.
    RegistryObject unread(log);
    EXPECT_EQ(messageOf([&] { unread.findSV("Dyn12", Admin, true); }), "SV not found. SV name = Dyn12");
    EXPECT_FALSE(unread.hasSV("Dyn12", Admin, true));
    // The assignment yields name itself, so it is reset and passed in one step. With no structure
    // to ask, the call must leave the text as it was.
    unread.getSVName(12, name = "kept");
    EXPECT_EQ(name, "kept");
    unread.setInstanceProperty("Mine", KivValue(1));
    EXPECT_EQ(unread.getProperty("Colour", KivValue(9)), KivValue(9));
    // The stale entry proves that the map is emptied even when there is no structure to fill it,
    // leaving just the instance property.
    std::map<KivString, KivValue> properties{{"stale", KivValue(0)}};
    unread.getProperties(properties);
    EXPECT_EQ(properties, (std::map<KivString, KivValue>{{"Mine", KivValue(1)}}));
}

// --- Attributes ---

TEST(ObjectRegistry, AttributesAreRegisteredOnceByIdAndName) {
    Log log;
    RegistryObject object(1, "Ch", log);
    object.addAttribute(attribute(5, "Mode"));
    auto sameId = attribute(5, "Other");
    auto sameName = attribute(6, "Mode");
    // The message carries the id of the attribute being offered, not of the one already held. That
    // is why the name clash below reports 6 although "Mode" belongs to 5.
    EXPECT_EQ(messageOf([&] { object.addAttribute(std::move(sameId)); }),
              "Duplicate attribute found. Attrib id = 5");
    EXPECT_EQ(messageOf([&] { object.addAttribute(std::move(sameName)); }),
              "Duplicate attribute found. Attrib id = 6");
    ASSERT_NE(sameId, nullptr);
    ASSERT_NE(sameName, nullptr);
    // Neither refusal may leave a trace, whether the free half was the name "Other" or the id 6.
    EXPECT_FALSE(object.hasAttribute("Other"));
    EXPECT_FALSE(object.hasAttribute(6));

    EXPECT_EQ(object.findAttribute("Mode"), 5);
    EXPECT_EQ(object.findAttribute(5)->getName(), "Mode");
    // A failed lookup by name has no id to report, so the message shows 0.
    EXPECT_EQ(messageOf([&] { object.findAttribute("Nope"); }), "Attribute not found. Attrib id = 0");
    EXPECT_EQ(messageOf([&] { object.findAttribute(9); }), "Attribute not found. Attrib id = 9");

    object.addAttribute(attribute(2, "Colour"));
    std::vector<unsigned short> ids{42};
    object.getAttributeIds(ids, user2);
    EXPECT_EQ(ids, (std::vector<unsigned short>{42}));  // no see permission: untouched
    object.getSecurity().setUserPermissions(2, 0x1);
    object.getAttributeIds(ids, user2);
    // Once seeing is allowed, the 42 is replaced, and the ids come sorted although 5 was added
    // before 2.
    EXPECT_EQ(ids, (std::vector<unsigned short>{2, 5}));
}

TEST(ObjectRegistry, SettingAnAttributeNeedsBitTwoAndIsReported) {
    Log log;
    RegistryObject object(1, "Ch", log);
    object.addAttribute(attribute(5, "Mode", 1));
    // 0x1 only lets user 2 see the object. Changing an attribute needs 0x2 as well, which the mask
    // 0x3 further down adds.
    object.getSecurity().setUserPermissions(2, 0x1);
    EXPECT_EQ(messageOf([&] { object.setAttributeValueFromDouble(5, 7, user2); }),
              "Security exception : User cannot change attribute");
    EXPECT_EQ(messageOf([&] { object.setAttributeValueFromString(5, "7", user2); }),
              "Security exception : User cannot change attribute");
    EXPECT_EQ(object.findAttribute(5)->getValueAsDouble(), 1);
    // A refused change must not be reported either, so the log is still empty.
    EXPECT_EQ(take(log), "");

    object.getSecurity().setUserPermissions(2, 0x3);
    object.setAttributeValueFromDouble(5, 7, user2);
    EXPECT_EQ(object.findAttribute(5)->getValueAsDouble(), 7);
    object.setAttributeValueFromString(5, "8", user2);
    // 500 lies above the attribute's upper limit and is stored as 100. Admin needs no record on
    // the object.
    object.setAttributeValueFromKivValue(5, KivValue(500), Admin);
    EXPECT_EQ(object.findAttribute(5)->getValueAsDouble(), 100);
    EXPECT_EQ(take(log), "attribute 5 2, attribute 5 2, attribute 5 1");

    // The permission is tested before the lookup.
    EXPECT_EQ(messageOf([&] { object.setAttributeValueFromDouble(9, 1, user2); }),
              "Attribute not found. Attrib id = 9");
    object.getSecurity().setUserPermissions(2, 0x1);
    EXPECT_EQ(messageOf([&] { object.setAttributeValueFromDouble(9, 1, user2); }),
              "Security exception : User cannot change attribute");
}

// --- Properties and script variables ---

TEST(ObjectRegistry, InstancePropertiesHideStructurePropertiesOnlyForGetProperty) {
    Log log;
    RegistryObject object(1, "Ch", log, {{"Colour", KivValue(3)}, {"Size", KivValue(4)}});
    object.setInstanceProperty("Colour", KivValue(30));
    object.setInstanceProperty("Mine", KivValue(1));
    EXPECT_EQ(object.getProperty("Colour", KivValue(0)), KivValue(30));
    EXPECT_EQ(object.getProperty("Size", KivValue(0)), KivValue(4));
    EXPECT_EQ(object.getProperty("None", KivValue(0)), KivValue(0));
    std::map<KivString, KivValue> properties;
    object.getProperties(properties);
    // Colour is 30 through getProperty but 3 here: in the merged map the structure's value wins
    // over the instance's, while Mine, known only to the instance, is still included.
    EXPECT_EQ(properties, (std::map<KivString, KivValue>{
                              {"Colour", KivValue(3)}, {"Mine", KivValue(1)}, {"Size", KivValue(4)}}));
}

TEST(ObjectRegistry, ScriptVariablesAreAttributesFirstThenSVs) {
    Log log;
    TestRoot root("VD", log);
    auto* parent = new RegistryObject(1, "Parent", log);
    root.addChildPO(parent);
    auto* child = new RegistryObject(2, "Child", log);
    parent->addChildPO(child);
    SVMaker maker(*child);
    child->addSV(maker.make(3, 2.5f), "Gain");
    child->addSV(maker.make(4, 4.f), "Both");
    child->addAttribute(attribute(1, "Both", 9));
    parent->addAttribute(attribute(1, "Mode", 6));
    // Drops whatever building the tree logged, so that the next take sees only the reads.
    log.clear();

    EXPECT_EQ(child->getVariable("Both"), KivValue(9));
    EXPECT_EQ(child->getVariable("Gain"), KivValue(2.5f));
    // One entry proves two things: reading an SV as a variable sends a notice, and answering
    // "Both" from the attribute did not touch SV 4.
    EXPECT_EQ(take(log), "read 3");
    // getVariable does not climb to the parent, where Mode exists, and reports a miss as a string
    // value instead of throwing.
    EXPECT_EQ(child->getVariable("Mode"), KivValue(KivString("Variable Not Found!")));
    EXPECT_TRUE(child->hasVariable("Gain"));
    EXPECT_FALSE(child->hasVariable("gain"));

    // Climbing is left to the caller: each step asks one context and then moves to its parent. A
    // null context ends the loop, and the assertion then fails before anything is dereferenced.
    ScriptVariableContext* context = child;
    while (context && !context->hasVariable("Mode")) context = context->getParentContext();
    ASSERT_EQ(context, parent);
    EXPECT_EQ(context->getVariable("Mode"), KivValue(6));
}

// --- Paths, scenes and teardown ---

TEST(ObjectRegistry, SVAndAttributePathsFollowTheObjectPath) {
    Log log;
    TestRoot root("Mixer", log);
    auto* ch1 = new TestObject(1, "Ch1", log);
    root.addChildPO(ch1);
    auto* gain = new RegistryObject(2, "Gain", log);
    ch1->addChildPO(gain);
    SVMaker maker(*gain);
    auto level = maker.make(4);
    level->setName("Level");
    gain->addSV(std::move(level), "Level");
    gain->addAttribute(attribute(6, "Mode"));
    // Without C++ escaping this reads \\Mixer\Ch1\Gain\SV\Level: the object names from the root
    // down, a marker for the kind of member, then its name. Attributes use AT as the marker.
    EXPECT_EQ(gain->getSVPath(4), "\\\\Mixer\\Ch1\\Gain\\SV\\Level");
    EXPECT_EQ(gain->getAttributePath(6), "\\\\Mixer\\Ch1\\Gain\\AT\\Mode");
    EXPECT_EQ(messageOf([&] { gain->getSVPath(5); }), "SV not found. SV id = 5");
}

TEST(ObjectRegistry, AScenesTakesOwnSVsInIdOrderThenChildren) {
    Log log;
    TestRoot root("Mixer", log);
    auto* ch = new RegistryObject(1, "Ch", log);
    root.addChildPO(ch);
    auto* inner = new RegistryObject(2, "Inner", log);
    ch->addChildPO(inner);
    root.updateMyAddress();
    SVMaker chSVs(*ch);
    SVMaker innerSVs(*inner);
    // Added as 9 before 3, so the expected order can only come from sorting by id, not from
    // insertion.
    ch->addSV(chSVs.make(9, 9.f));
    ch->addSV(chSVs.make(3, 3.f));
    inner->addSV(innerSVs.make(1, 7.f));
    log.clear();

    // A scene that records the order in which it is handed the SVs.
    struct OrderScene : Scene {
        void add(SVBase& sv) override {
            // Packs object and SV id into one number: object 1 with SV 3 gives 103, and object 2
            // with SV 1 gives 201.
            order.push_back(sv.getLocalSVAddress().object.objectId * 100 + sv.getId());
            // The base call is still needed, because getValues below is filled through it.
            Scene::add(sv);
        }
        std::vector<unsigned int> order;
    } scene;
    root.addToScene(scene);
    EXPECT_EQ(scene.order, (std::vector<unsigned int>{103, 109, 201}));
    EXPECT_EQ(scene.getValues(), (Scene::Values{{LocalSVAddress(1, 1, 3), KivValue(3.f)},
                                                {LocalSVAddress(1, 1, 9), KivValue(9.f)},
                                                {LocalSVAddress(1, 2, 1), KivValue(7.f)}}));
    EXPECT_EQ(take(log), "");  // read without notices
}

TEST(ObjectRegistry, TheDestructorDeletesSVsThenChildrenThenAttributes) {
    Log log;
    // Members that log their deletion.
    struct LoggingSV : SV<float> {
        LoggingSV(unsigned short id, ISVDefinition<float> const& d, Log& log) : SV<float>(id, d), log(log) {}
        // The destructor body runs before the SV base is destroyed, so getId is still valid here.
        ~LoggingSV() override { log.push_back("sv " + std::to_string(getId())); }
        Log& log;
    };
    struct LoggingAttribute : Attribute<int> {
        LoggingAttribute(unsigned short id, Log& log)
            : Attribute<int>(id, "A" + std::to_string(id), 0, 1, 0, nullptr), log(log) {}
        ~LoggingAttribute() override { log.push_back("attribute " + std::to_string(getId())); }
        Log& log;
    };
    // Declared outside the inner block so that it is still alive while the deleted object destroys
    // the SVs that refer to it.
    svtest::FakeDefinition<float> definition(0.f, 1.f, 0.f);
    {
        auto* object = new TestObject(1, "Ch", log);
        definition.owner = object;
        // The members are added in an order unlike the expected teardown: the attribute first, SV
        // 5 before SV 4, and the child between them. Plain insertion or reverse order would
        // therefore fail.
        object->addAttribute(std::make_unique<LoggingAttribute>(2, log));
        object->addSV(std::make_unique<LoggingSV>(5, definition, log));
        object->addChildPO(new TestObject(3, "Inner", log));
        object->addSV(std::make_unique<LoggingSV>(4, definition, log));
        log.clear();
        delete object;
    }
    // Reads as a nested trace: Ch announces itself, its SVs go by ascending id, then Inner is
    // deleted completely with its structure, then attribute 2, and the structure of Ch goes last.
    EXPECT_EQ(take(log), "delete Ch, sv 4, sv 5, delete Inner, structure Inner, attribute 2, structure Ch");
}
