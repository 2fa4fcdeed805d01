// The requesting side of a selection transfer, fed with what an owner answers: a whole text, Latin-1
// after a refused UTF-8 request, INCR parts joined until the empty one, the byte bound cutting a long
// text (whole or in parts) at exactly its length or before a character it would split, and an owner
// that breaks the protocol giving no text at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/SelectionTransfer.h"

namespace {

using fw::SelectionTransfer;
using State = SelectionTransfer::State;

constexpr unsigned long kUtf8 = 300, kString = 31, kIncr = 301, kCompound = 302;

/// One thing the owner does: refuse the request, answer it, or store an INCR part.
struct Step {
    enum Kind { Refuse, Answer, Part } kind;
    unsigned long type = 0;
    int format = 8;
    std::string bytes;
    unsigned long after = 0;
};

Step refuse() {
    return {Step::Refuse, 0, 8, "", 0};
}
Step answer(unsigned long type, std::string bytes, int format = 8, unsigned long after = 0) {
    return {Step::Answer, type, format, std::move(bytes), after};
}
Step incr() {
    return {Step::Answer, kIncr, 32, "\x10\x00\x00\x00", 0};
}
Step part(std::string bytes, unsigned long type = kUtf8, int format = 8) {
    return {Step::Part, type, format, std::move(bytes), 0};
}

TEST(SelectionTransfer, JoinsWhatTheOwnerHandsOverAndCutsItAtTheBound) {
    struct Case {
        const char* name;
        size_t longest;
        std::vector<Step> steps;
        State state;
        std::string text;
        bool cut;
        std::vector<unsigned long> targets;  // asked for, in order
    };
    const std::string ten = "0123456789";
    const Case cases[] = {
        {"a whole UTF-8 answer",
         100,
         {answer(kUtf8,
                 "a\xC3\xA9"
                 "b")},
         State::Text,
         "a\xC3\xA9"
         "b",
         false,
         {kUtf8}},
        {"Latin-1 once UTF-8 is refused, made UTF-8",
         100,
         {refuse(), answer(kString,
                           "a\xE9"
                           "b")},
         State::Text,
         "a\xC3\xA9"
         "b",
         false,
         {kUtf8, kString}},
        {"an answer in another form is none in that target",
         100,
         {answer(kCompound, "x"), answer(kString, "x")},
         State::Text,
         "x",
         false,
         {kUtf8, kString}},
        {"an answer that names a property it never stored is none",
         100,
         {answer(0, ""), refuse()},
         State::NoText,
         "",
         false,
         {kUtf8, kString}},
        {"both refused: no text", 100, {refuse(), refuse()}, State::NoText, "", false, {kUtf8, kString}},
        {"an empty text", 100, {answer(kUtf8, "")}, State::Text, "", false, {kUtf8}},
        {"INCR parts joined until the empty one",
         100,
         {incr(), part("abc"), part("d\xC3"), part("\xA9"), part("")},
         State::Text,
         "abcd\xC3\xA9",
         false,
         {kUtf8}},
        {"INCR parts of Latin-1",
         100,
         {refuse(), incr(), part("\xE9", kString), part("", kString)},
         State::Text,
         "\xC3\xA9",
         false,
         {kUtf8, kString}},
        {"a whole text of exactly the bound", 10, {answer(kUtf8, ten)}, State::Text, ten, false, {kUtf8}},
        {"a whole text past the bound is cut there",
         10,
         {answer(kUtf8, ten + "a", 8, 3)},
         State::Text,
         ten,
         true,
         {kUtf8}},
        {"parts up to exactly the bound",
         10,
         {incr(), part("01234"), part("56789"), part("")},
         State::Text,
         ten,
         false,
         {kUtf8}},
        {"parts past the bound end the transfer there, cut",
         10,
         {incr(), part("0123"), part("4567"), part("89ab"), part("never read")},
         State::Text,
         ten,
         true,
         {kUtf8}},
        // A cut never splits a character: the text ends before one it would split, also one that
        // began in an earlier part. Latin-1 bytes are each a character.
        {"a cut inside a character ends before it",
         4,
         {answer(kUtf8, "ab\xE2\x82\xAC")},
         State::Text,
         "ab",
         true,
         {kUtf8}},
        {"a cut inside a character begun in the part before",
         4,
         {incr(), part("ab\xE2"),
          part("\x82\xAC"
               "cd")},
         State::Text,
         "ab",
         true,
         {kUtf8}},
        {"a cut in Latin-1 keeps every byte",
         3,
         {refuse(), answer(kString, "ab\xE9\xE9")},
         State::Text,
         "ab\xC3\xA9",
         true,
         {kUtf8, kString}},
        {"a part of another type breaks it",
         100,
         {incr(), part("ab"), part("cd", kString)},
         State::Broken,
         "ab",
         false,
         {kUtf8}},
        {"a part that is no text breaks it",
         100,
         {incr(), part("ab", kUtf8, 32)},
         State::Broken,
         "",
         false,
         {kUtf8}},
        {"a marker that is no size breaks it",
         100,
         {answer(kIncr, "x", 8)},
         State::Broken,
         "",
         false,
         {kUtf8}},
        {"nothing changes once ended",
         100,
         {answer(kUtf8, "ab"), part("cd"), refuse()},
         State::Text,
         "ab",
         false,
         {kUtf8}},
    };
    for (const Case& c : cases) {
        SelectionTransfer transfer({kUtf8, kString, kIncr}, c.longest);
        std::vector<unsigned long> targets;
        for (const Step& step : c.steps) {
            if (transfer.state() == State::Requesting) targets.push_back(transfer.target());
            SelectionTransfer::Property property{step.type, step.format, step.bytes, step.after};
            // A reader asks for what is wanted; the owner's bytes beyond that stay in the property.
            if (property.bytes.size() > transfer.wanted()) {
                property.bytesAfter += property.bytes.size() - transfer.wanted();
                property.bytes.resize(transfer.wanted());
            }
            switch (step.kind) {
                case Step::Refuse:
                    transfer.refused();
                    break;
                case Step::Answer:
                    transfer.answered(property);
                    break;
                case Step::Part:
                    transfer.partArrived(property);
                    break;
            }
        }
        EXPECT_EQ(transfer.state(), c.state) << c.name;
        EXPECT_EQ(transfer.ended(), c.state != State::Requesting && c.state != State::Receiving) << c.name;
        if (c.state == State::Text || c.state == State::Broken) EXPECT_EQ(transfer.text(), c.text) << c.name;
        EXPECT_EQ(transfer.cut(), c.cut) << c.name;
        EXPECT_EQ(targets, c.targets) << c.name;
    }
}

}  // namespace
