/*
 * Checks how object settings store and return what is added to them: SV and attribute values,
 * plain properties, DA properties and user permissions. Values and SV masks can be filed under a
 * number or a name, so the ordering of that mixed key is tested first and the later lookups build
 * on it. Each test fills its own settings object and reads it back, which keeps the tests
 * independent of order. Much of the interest lies in what a second add under the same key does,
 * since this differs between the kinds of setting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/objects/KivObjectSettings.h"

using namespace OV4;

namespace {

KivValue textValue(const char* s) {
    return KivValue(KivString(s));
}

// Prints only the half of the key that byName selects, for example "name Gain" or "id 10", so a
// failed comparison shows which kind each side was.
std::string describe(KivValueKey const& key) {
    return key.byName ? "name " + key.name : "id " + std::to_string(key.id);
}

/// The SV and the attribute forms of the value store, so one table covers both.
struct ValueStore {
    const char* what;
    std::function<void(KivObjectSettings&, unsigned short, KivValue const&)> addById;
    std::function<void(KivObjectSettings&, KivString const&, KivValue const&)> addByName;
    std::function<bool(KivObjectSettings const&, unsigned short, KivValue&)> findById;
    std::function<bool(KivObjectSettings const&, KivString const&, KivValue&)> findByName;
};

// The lambdas capture nothing and take the settings as an argument, so the table carries no state
// between runs. Their parameter types also pick the id or the name overload.
const ValueStore stores[] = {
    {"SV values", [](KivObjectSettings& s, unsigned short id, KivValue const& v) { s.addSVValue(id, v); },
     [](KivObjectSettings& s, KivString const& name, KivValue const& v) { s.addSVValue(name, v); },
     [](KivObjectSettings const& s, unsigned short id, KivValue& out) { return s.findSVValue(id, out); },
     [](KivObjectSettings const& s, KivString const& name, KivValue& out) {
         return s.findSVValue(name, out);
     }},
    {"attribute values",
     [](KivObjectSettings& s, unsigned short id, KivValue const& v) { s.addAttributeValue(id, v); },
     [](KivObjectSettings& s, KivString const& name, KivValue const& v) { s.addAttributeValue(name, v); },
     [](KivObjectSettings const& s, unsigned short id, KivValue& out) {
         return s.findAttributeValue(id, out);
     },
     [](KivObjectSettings const& s, KivString const& name, KivValue& out) {
         return s.findAttributeValue(name, out);
     }},
};

}  // namespace

// The kind of key decides first, so "zzz" sorts before id 0. Names compare case-sensitively,
// "Gain" before "gain", and ids as numbers, 2 before 10, where text order would give the reverse.
TEST(KivValueKey, NameKeysComeFirstThenNamesByTextAndIdsByNumber) {
    struct Case {
        KivValueKey a;
        KivValueKey b;
        bool less;
    };
    // Pairs are tried in both directions and against themselves. An ordered map takes two keys as
    // the same when neither is less, so equal keys must give false.
    const Case cases[] = {
        {KivValueKey(KivString("zzz")), KivValueKey(0), true},
        {KivValueKey(0), KivValueKey(KivString("")), false},
        {KivValueKey(KivString("Gain")), KivValueKey(KivString("gain")), true},
        {KivValueKey(KivString("gain")), KivValueKey(KivString("Gain")), false},
        {KivValueKey(KivString("Gain")), KivValueKey(KivString("Gain")), false},
        {KivValueKey(2), KivValueKey(10), true},
        {KivValueKey(10), KivValueKey(2), false},
        {KivValueKey(2), KivValueKey(2), false},
    };
    for (auto const& c : cases) EXPECT_EQ(c.a < c.b, c.less) << describe(c.a) << " < " << describe(c.b);
}

TEST(KivObjectSettings, ValuesAreStoredByIdOrByNameAndAddingReplaces) {
    for (auto const& store : stores) {
        SCOPED_TRACE(store.what);
        // A new object for each store, so entries from the SV round cannot satisfy the attribute
        // lookups.
        KivObjectSettings settings;
        store.addById(settings, 2, KivValue(1.5f));
        store.addById(settings, 2, KivValue(2.5f));
        store.addByName(settings, "Gain", textValue("by name"));
        store.addByName(settings, "Gain", textValue("replaced"));

        KivValue out;
        // Stops here on a miss, because out would then hold no stored value worth comparing.
        ASSERT_TRUE(store.findById(settings, 2, out));
        EXPECT_EQ(out, KivValue(2.5f));
        ASSERT_TRUE(store.findByName(settings, "Gain", out));
        EXPECT_EQ(out, textValue("replaced"));

        // A name key never finds an id entry, names are exact, and a miss leaves `out` alone.
        out = textValue("untouched");
        EXPECT_FALSE(store.findByName(settings, "2", out));
        EXPECT_FALSE(store.findByName(settings, "gain", out));
        EXPECT_FALSE(store.findById(settings, 10, out));
        EXPECT_EQ(out, textValue("untouched"));
    }
}

TEST(KivObjectSettings, SVAndAttributeValuesAreKeptApart) {
    KivObjectSettings settings;
    settings.addSVValue(1, KivValue(1.f));
    KivValue out = textValue("untouched");
    EXPECT_FALSE(settings.findAttributeValue(1, out));
    EXPECT_EQ(out, textValue("untouched"));
}

// The single add overwrites, turning blue into green, while the bulk add only fills gaps: red is
// ignored and Size is taken.
TEST(KivObjectSettings, AddPropertiesKeepsNamesAlreadyPresent) {
    KivObjectSettings settings;
    settings.addProperty("Colour", textValue("blue"));
    settings.addProperty("Colour", textValue("green"));
    settings.addProperties({{"Colour", textValue("red")}, {"Size", KivValue(3)}});
    KivObjectSettings::Properties const expected{{"Colour", textValue("green")}, {"Size", KivValue(3)}};
    EXPECT_EQ(settings.getProperties(), expected);
}

// Here the whole map under a name is replaced, not merged: after the second add bands is 8 and
// mode is gone.
TEST(KivObjectSettings, DAPropertiesAreReplacedPerNameAndAnUnknownNameGivesTheSharedEmptyMap) {
    KivObjectSettings settings;
    settings.addDAProperties("EQ", {{"bands", KivValue(4)}, {"mode", textValue("x")}});
    settings.addDAProperties("EQ", {{"bands", KivValue(8)}});
    KivObjectSettings::Properties const expected{{"bands", KivValue(8)}};
    EXPECT_EQ(settings.getDAProperties("EQ"), expected);

    KivObjectSettings other;
    EXPECT_TRUE(settings.getDAProperties("eq").empty());
    // Comparing addresses shows that a miss yields one map common to all settings objects,
    // whichever name was asked for.
    EXPECT_EQ(&settings.getDAProperties("eq"), &other.getDAProperties("Delay"));
}

// The calls for "op" mix both kinds of mask to show that they gather in one user entry and that
// neither kind erases the other.
TEST(KivObjectSettings, UserPermissionsByObjectMaskAndBySVIdOrName) {
    KivObjectSettings settings;
    settings.addSVUserPermissions("op", 7, 0x10000);
    settings.addUserPermissions("op", 0x1);
    settings.addSVUserPermissions("op", "Level", 0x20000);
    settings.addSVUserPermissions("op", 7, 0x30000);
    settings.addUserPermissions("admin", 0x3);
    settings.addSVUserPermissions("guest", "Level", 0x10000);

    auto const& users = settings.getUserPermissions();
    ASSERT_EQ(users.size(), 3u);
    ObjectSecurityUserInstance const& op = users.at("op");
    EXPECT_EQ(op.permissions, 0x1u);
    ASSERT_EQ(op.svPermissions.size(), 2u);
    // The name key leads although id 7 was added first, because the map follows key order and not
    // insertion order.
    EXPECT_TRUE(op.svPermissions.begin()->first.byName);
    EXPECT_EQ(op.svPermissions.at(KivValueKey(7)), 0x30000u);
    EXPECT_EQ(op.svPermissions.at(KivValueKey(KivString("Level"))), 0x20000u);
    EXPECT_EQ(users.at("admin").permissions, 0x3u);
    EXPECT_TRUE(users.at("admin").svPermissions.empty());
    // An entry made by an SV mask alone grants nothing object-wide.
    EXPECT_EQ(users.at("guest").permissions, 0u);
    EXPECT_EQ(users.at("guest").svPermissions.size(), 1u);
}
