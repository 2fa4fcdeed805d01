// The equipment chooser: its layout in the component's frame, how choice texts become rows (the
// "Custom" choice, plain lists, texts that are not XML), the brand filter, the brand list and refills.
#include <set>
#include <string>
#include <vector>

#include "controls/table/CellBase.h"
#include "controls/table/RZ4Table.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/EquipmentChooser.h"

namespace {

using wizardtest::rowShown;
using wizardtest::thrownText;

std::string item(std::string const& brand, std::string const& series, std::string const& model) {
    return "<Item Brand=\"" + brand + "\" Series=\"" + series + "\" Model=\"" + model + "\"/>";
}

const std::string kCustom1 = "<Speaker Brand=\"Custom\" Series=\"Custom\" Model=\"First\"/>";
const std::string kCustom2 = "<Speaker Brand=\"Custom\" Series=\"Custom\" Model=\"Second\"/>";

class ChooserTest : public wizardtest::WizardStageTest {
protected:
    EquipmentChooser* add(fw::CCSize size, int kind) {
        EquipmentChooser* chooser = EquipmentChooser::create(size);
        EXPECT_NE(chooser, nullptr);
        chooser->kind = kind;
        chooser->setPosition(512.f, 384.f);
        scene->addChild(chooser);
        return chooser;
    }
    /// brand / series / model of every row of a list.
    static std::vector<std::string> rows(TableDataSource const& list) {
        std::vector<std::string> out;
        for (unsigned int i = 0; i < list.rows.size(); ++i) {
            auto const& row = list.getAtIndex<EquipmentDefinitionBase>(i);
            out.push_back(row.brand + "|" + row.series + "|" + row.model);
        }
        return out;
    }
};

TEST_F(ChooserTest, ThreeEqualColumnsAndSevenRowsUnderAHeaderAtTheFramesTop) {
    EquipmentChooser* chooser = add(fw::CCSize(700.f, 300.f), EquipmentChooser::SPEAKERS);
    for (unsigned long i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(chooser->columns.getColumnWidth(i), 233.f);
    EXPECT_FLOAT_EQ(chooser->table->getWidth(), 699.f);
    EXPECT_FLOAT_EQ(chooser->table->getViewHeight(), 7 * 35.f) << "300 / 35 - 1 rows";
    EXPECT_EQ(chooser->table->getHeader(), nullptr);

    chooser->addItem(item("Acme", "Line", "L1").c_str());
    fw::CCLayer* header = chooser->table->getHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_FLOAT_EQ(header->getContentSize().height, 40.f);
    EXPECT_FLOAT_EQ(chooser->table->getPositionY() + header->getPositionY() + 40.f, 150.f)
        << "the header's top edge is the frame's top";
    EXPECT_FLOAT_EQ(chooser->table->getPositionX(), -349.5f);
    EXPECT_EQ(wizardtest::labelsOf(header, 3), (std::vector<std::string>{"Brand", "Series", "Model"}));

    chooser->update(0.f);
    EXPECT_EQ(rowShown(chooser->table, 0, 3), (std::vector<std::string>{"Acme", "Line", "L1"}));
}

TEST_F(ChooserTest, AFrameUnderSeventyPointsHighStillShowsOneRow) {
    const struct {
        float height;
        int rows;
    } cases[] = {{300.f, 7}, {105.f, 2}, {70.f, 1}, {69.f, 1}, {35.f, 1}, {20.f, 1}};
    for (const auto& c : cases) {
        EquipmentChooser* chooser = add(fw::CCSize(300.f, c.height), EquipmentChooser::PLAIN);
        EXPECT_FLOAT_EQ(chooser->table->getViewHeight(), 35.f * c.rows) << c.height;
    }
}

TEST_F(ChooserTest, CustomChoicesComeFirstAsNotListedTheLaterOneFirst) {
    EquipmentChooser* chooser = add(fw::CCSize(700.f, 300.f), EquipmentChooser::AMPLIFIERS);
    for (std::string const& text : {item("Acme", "Line", "L1"), kCustom1, item("Bolt", "X", "X2"), kCustom2})
        chooser->addItem(text.c_str());
    const std::vector<std::string> expected{"Not Listed???||", "Not Listed???||", "Acme|Line|L1",
                                            "Bolt|X|X2"};
    EXPECT_EQ(rows(chooser->shownItems), expected);
    EXPECT_EQ(rows(chooser->allItems), expected);
    EXPECT_EQ(chooser->shownItems.getAtIndex<EquipmentDefinitionBase>(0).itemText, kCustom2);
    EXPECT_EQ(chooser->shownItems.getAtIndex<EquipmentDefinitionBase>(1).itemText, kCustom1);
    EXPECT_NE(chooser->shownItems.rows[0], chooser->allItems.rows[0]) << "each list owns its own rows";

    chooser->update(0.f);
    EXPECT_EQ(rowShown(chooser->table, 0, 3), (std::vector<std::string>{"Not Listed???", "", ""}));
}

TEST_F(ChooserTest, APlainListShowsEachTextWholeWithoutHeader) {
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::PLAIN);
    for (char const* text : {"+4 dBu", "<Item Brand=\"Acme\"/>"}) chooser->addItem(text);
    chooser->update(0.f);
    EXPECT_EQ(chooser->table->getHeader(), nullptr);
    EXPECT_EQ(rowShown(chooser->table, 0, 3), (std::vector<std::string>{"+4 dBu", "", ""}));
    EXPECT_EQ(rowShown(chooser->table, 1, 3), (std::vector<std::string>{"<Item Brand=\"Acme\"/>", "", ""}));
    EXPECT_EQ(chooser->allItems.rows.size(), 2u);

    chooser->kind = 3;
    chooser->addItem("dropped");
    EXPECT_EQ(chooser->shownItems.rows.size(), 2u) << "a kind other than 0, 1 or 2 adds nothing";
}

// A name longer than its column shows its start and its end on one line, within the column less
// its insets (and, in the last column, the scroll bar): two models that differ only at the end look
// different. A plain list's text has the whole row's room.
TEST_F(ChooserTest, ALongNameKeepsItsStartAndEndWithinTheRoomItsColumnLeaves) {
    const std::string model = "Concert Series Line Array Element Left Hang";
    EquipmentChooser* speakers = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (char const* end : {" 01", " 02"}) speakers->addItem(item("Acme", "Line", model + end).c_str());
    speakers->update(0.f);
    const float column = speakers->columns.getColumnWidth(2);
    std::vector<std::string> shown;
    for (unsigned int i = 0; i < 2; ++i) {
        fw::CCNode* cell = speakers->table->getView()->cellAtIndex(i);
        auto* label = cell ? dynamic_cast<fw::CCLabelBMFont*>(cell->getChildByTag(2)) : nullptr;
        ASSERT_NE(label, nullptr) << i;
        shown.push_back(label->getString());
        const size_t cut = shown[i].find("...");
        ASSERT_NE(cut, std::string::npos) << shown[i];
        EXPECT_EQ(model.compare(0, cut, shown[i], 0, cut), 0) << shown[i];
        EXPECT_EQ(shown[i].substr(shown[i].size() - 3), i == 0 ? " 01" : " 02") << shown[i];
        EXPECT_LE(label->getContentSize().width, column - 2.f * 20.f - RZ4TableLook::SCROLL_BAR_WIDTH)
            << shown[i];
        EXPECT_LT(label->getContentSize().height, 35.f) << "one line: " << shown[i];
    }
    EXPECT_NE(shown[0], shown[1]);

    // Wider than a third of the row, narrower than the row: whole.
    EquipmentChooser* plain = add(fw::CCSize(600.f, 200.f), EquipmentChooser::PLAIN);
    plain->addItem(model.c_str());
    plain->update(0.f);
    EXPECT_EQ(rowShown(plain->table, 0, 1), std::vector<std::string>{model});
}

// A row draws the lines between the columns it has: two for brand, series and model, none for a
// plain list's text, filtered or not.
TEST_F(ChooserTest, OnlyRowsOfSeveralColumnsDrawTheLinesBetweenThem) {
    auto lines = [](EquipmentChooser* chooser, unsigned int i) {
        std::vector<bool> drawn;
        fw::CCNode* cell = chooser->table->getView()->cellAtIndex(i);
        for (int column = 0; column < 4; ++column)
            drawn.push_back(cell && cell->getChildByTag(CellBase::TAG_COLUMN_LINE + column) != nullptr);
        return drawn;
    };
    const std::vector<bool> between{false, true, true, false}, none{false, false, false, false};

    EquipmentChooser* speakers = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (std::string const& text : {kCustom1, item("Acme", "Line", "L1")}) speakers->addItem(text.c_str());
    speakers->update(0.f);
    EXPECT_EQ(lines(speakers, 0), between) << "Not Listed???";
    EXPECT_EQ(lines(speakers, 1), between);

    EquipmentChooser* plain = add(fw::CCSize(600.f, 200.f), EquipmentChooser::PLAIN);
    for (char const* text : {"+4 dBu", "0.775 V", "1.4 V"}) plain->addItem(text);
    plain->update(0.f);
    for (unsigned int i = 0; i < 3; ++i) EXPECT_EQ(lines(plain, i), none) << i;
    plain->applyFilter(EquipmentChooser::SHOW_ALL);
    plain->update(0.f);
    EXPECT_EQ(lines(plain, 2), none) << "after the filter";
}

TEST_F(ChooserTest, ATextThatIsNotAReadableElementGivesEmptyCellsAndKeepsItsText) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text", "Acme L1", "//"},
        {"no attributes", "<Item/>", "//"},
        {"some attributes", "<Item Brand=\"Acme\" Model=\"L1\"/>", "Acme//L1"},
        {"first element only", "<A Brand=\"One\"/><B Brand=\"Two\"/>", "One//"},
        {"unterminated", "<Item Brand=\"Acme\"", "//"},
        {"deep nesting", deep, "//"},
        {"cut inside a UTF-8 sequence", "<Item Brand=\"Caf\xC3", "//"},
        {"cut after a lead byte", "<\xE2", "//"},
    };
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (const auto& c : cases) chooser->addItem(c.text.c_str());
    ASSERT_EQ(chooser->shownItems.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto const& row = chooser->shownItems.getAtIndex<EquipmentDefinitionBase>(static_cast<unsigned>(i));
        EXPECT_EQ(row.brand + "/" + row.series + "/" + row.model, cases[i].shown) << cases[i].what;
        EXPECT_EQ(row.itemText, cases[i].text) << cases[i].what;
    }
}

TEST_F(ChooserTest, TheFilterKeepsOneBrandInAnyLetterCaseAndTheNotListedRow) {
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (std::string const& text : {item("Acme", "A", "1"), item("nrv", "N", "2"), kCustom1,
                                    item("acme", "B", "3"), item("Tavel", "T", "4"), item("NRV", "M", "5")})
        chooser->addItem(text.c_str());
    const struct {
        const char* brand;
        std::vector<std::string> shown;
    } cases[] = {
        {"Show All", {"Not Listed???", "Acme", "nrv", "acme", "Tavel", "NRV"}},
        {"Acme", {"Not Listed???", "Acme", "acme"}},
        {"NRV", {"Not Listed???", "nrv", "NRV"}},
        {"tavel", {"Not Listed???", "Tavel"}},
        {"Nobody", {"Not Listed???"}},
    };
    for (const auto& c : cases) {
        chooser->shownItems.selectDataElementByIndex(0);
        chooser->applyFilter(c.brand);
        std::vector<std::string> brands;
        for (DefinitionBase* row : chooser->shownItems.rows)
            brands.push_back(static_cast<EquipmentDefinitionBase*>(row)->brand);
        EXPECT_EQ(brands, c.shown) << c.brand;
        EXPECT_EQ(chooser->shownItems.selectedIndex, TableDataSource::NO_INDEX) << c.brand;
        EXPECT_TRUE(chooser->shownItems.dirty) << c.brand;
        chooser->update(0.f);
    }
    EXPECT_EQ(chooser->allItems.rows.size(), 6u);
}

TEST_F(ChooserTest, BrandsAreListedOnceInByteOrderWithoutNotListed) {
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (std::string const& text : {item("acme", "", ""), item("\xC3\x89lan", "", ""), kCustom1,
                                    item("Zed", "", ""), item("Acme", "", ""), item("acme", "", "")})
        chooser->addItem(text.c_str());
    const std::set<std::string> brands = chooser->getBrands();
    const std::vector<std::string> order(brands.begin(), brands.end());
    EXPECT_EQ(order, (std::vector<std::string>{"Acme", "Zed", "acme", "\xC3\x89lan"}));
}

TEST_F(ChooserTest, ClearingDropsTheSelectionAndARefillAfterResetHoldsOnlyTheNewChoices) {
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (std::string const& text : {item("Acme", "A", "1"), item("Bolt", "B", "2")})
        chooser->addItem(text.c_str());
    chooser->update(0.f);
    ASSERT_TRUE(chooser->shownItems.selectDataElementByIndex(1));
    EXPECT_EQ(chooser->shownItems.getAtSelected<EquipmentDefinitionBase>().brand, "Bolt");

    chooser->clearItems();
    EXPECT_TRUE(chooser->shownItems.rows.empty());
    EXPECT_EQ(chooser->allItems.rows.size(), 2u) << "the filter rebuilds from every choice";
    EXPECT_EQ(thrownText([&] { chooser->shownItems.getAtSelected<EquipmentDefinitionBase>(); }),
              "Invalid call to RZ4Table (no selection active)");

    chooser->resetItems();
    for (std::string const& text : {item("Cobalt", "C", "3")}) chooser->addItem(text.c_str());
    EXPECT_EQ(rows(chooser->allItems), (std::vector<std::string>{"Cobalt|C|3"}));
    EXPECT_EQ(chooser->getBrands(), (std::set<std::string>{"Cobalt"}));
    chooser->applyFilter("Show All");
    EXPECT_EQ(rows(chooser->shownItems), (std::vector<std::string>{"Cobalt|C|3"}));
    chooser->update(0.f);
    EXPECT_EQ(rowShown(chooser->table, 0, 3), (std::vector<std::string>{"Cobalt", "C", "3"}));
    EXPECT_EQ(chooser->table->getChildrenCount(), 5u) << "view, bar, knob, background and one header";
}

TEST_F(ChooserTest, TheSelectedRowIsRedWithBlackTextAndFoundByItsChoiceText) {
    EquipmentChooser* chooser = add(fw::CCSize(600.f, 200.f), EquipmentChooser::SPEAKERS);
    for (std::string const& text : {item("Acme", "A", "1"), item("Bolt", "B", "2")})
        chooser->addItem(text.c_str());
    chooser->update(0.f);
    EXPECT_TRUE(chooser->shownItems.selectDataElement(
        EquipmentDefinitionBase("", "", "", item("Bolt", "B", "2")), false));
    EXPECT_EQ(chooser->shownItems.selectedIndex, 1u);
    chooser->update(0.f);
    fw::extension::CCTableViewCell* cell = chooser->table->getView()->cellAtIndex(1);
    ASSERT_NE(cell, nullptr);
    auto* background = dynamic_cast<fw::CCLayerColor*>(cell->getChildByTag(CellBase::TAG_BACKGROUND));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getColor(), fw::ccc3(166, 13, 13));
    auto* brand = dynamic_cast<fw::CCLabelBMFont*>(cell->getChildByTag(0));
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->getColor(), fw::ccc3(0, 0, 0));
    EXPECT_FLOAT_EQ(brand->getPositionX(), 20.f);
    EXPECT_FLOAT_EQ(brand->getPositionY(), 17.f);
}

}  // namespace
