// The brand filter table (caption, header, rows, selection by name) and the case-insensitive order
// the wizard lists brands in.
#include <set>
#include <string>
#include <vector>

#include "tests/wizard/WizardTestSupport.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/FilterTable.h"

namespace {

using wizardtest::rowShown;

class FilterTableTest : public wizardtest::WizardStageTest {
protected:
    FilterTable* add(fw::CCSize size) {
        FilterTable* filter = FilterTable::create(size);
        EXPECT_NE(filter, nullptr);
        scene->addChild(filter);
        return filter;
    }
    /// The table's captions: its bitmap-font labels outside the header.
    static std::vector<fw::CCLabelBMFont*> captions(FilterTable* filter) {
        std::vector<fw::CCLabelBMFont*> out;
        fw::CCArray* children = filter->table->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(children->objectAtIndex(i)))
                out.push_back(label);
        return out;
    }
};

TEST_F(FilterTableTest, TheCaptionSitsTenAboveTheBrandHeaderAndBothOutliveClearing) {
    FilterTable* filter = add(fw::CCSize(200.5f, 400.f));
    EXPECT_FLOAT_EQ(filter->table->getWidth(), 200.f);
    EXPECT_EQ(filter->table->getHeader(), nullptr) << "no rows, no header";
    EXPECT_TRUE(captions(filter).empty()) << "no rows, no caption";

    filter->addItem("Show All");
    filter->addItem("Acme");
    fw::CCLayer* header = filter->table->getHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(wizardtest::labelsOf(header, 1), std::vector<std::string>{"Brand"});
    EXPECT_FLOAT_EQ(header->getContentSize().height, 35.f);
    ASSERT_EQ(captions(filter).size(), 1u);
    fw::CCLabelBMFont* caption = captions(filter)[0];
    EXPECT_STREQ(caption->getString(), "Filter by:");
    EXPECT_FLOAT_EQ(caption->getPositionY() - (header->getPositionY() + 35.f), 10.f);
    EXPECT_FLOAT_EQ(filter->table->getPositionY() + header->getPositionY() + 35.f, 200.f)
        << "the header's top edge is the frame's top";

    filter->update(0.f);
    ASSERT_TRUE(filter->source.selectDataElementByIndex(1));
    filter->clearItems();
    EXPECT_EQ(filter->source.selectedIndex, TableDataSource::NO_INDEX);
    filter->addItem("Show All");
    filter->addItem("Tavel");
    filter->update(0.f);
    EXPECT_EQ(filter->table->getHeader(), header);
    EXPECT_EQ(captions(filter).size(), 1u);
    EXPECT_EQ(rowShown(filter->table, 1, 1), std::vector<std::string>{"Tavel"});
    EXPECT_FALSE(filter->source.rows[1]->selected);
}

TEST_F(FilterTableTest, ANameAddedTwiceGivesTwoRowsAndSelectingItPicksTheFirst) {
    FilterTable* filter = add(fw::CCSize(200.f, 400.f));
    for (char const* name : {"Show All", "Acme", "Bolt", "Acme"}) filter->addItem(name);
    EXPECT_EQ(filter->source.rows.size(), 4u);
    EXPECT_TRUE(filter->source.selectDataElement(FilterDefinitionBase("Acme"), false));
    EXPECT_EQ(filter->source.selectedIndex, 1u);
    EXPECT_EQ(filter->source.getAtSelected<FilterDefinitionBase>().name, "Acme");
    EXPECT_FALSE(filter->source.selectDataElement(FilterDefinitionBase("acme"), false)) << "keys are exact";
}

TEST(CaseInsensitiveStringComparator, OrdersByUpperCaseBytesAsUnsignedValues) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"apple", "Banana", true},
        {"Banana", "apple", false},
        {"acme", "ACME", false},
        {"ACME", "acme", false},
        {"ab", "ABC", true},
        {"ABC", "ab", false},
        {"", "a", true},
        {"a", "", false},
        {"Zed", "\xC3\x89lan", true},  // bytes above 127 sort after ASCII
        {"\xC3\x89lan", "Zed", false},
        {"\xC3\x89", "\xE9", true},
        {"\xE9", "\xC3\x89", false},
        {"\xFF", "\xFF", false},
    };
    const CaseInsensitiveStringComparator less;
    for (const auto& c : cases) EXPECT_EQ(less(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';

    const std::set<std::string, CaseInsensitiveStringComparator> brands{"NRV", "acme", "Tavel", "Acme",
                                                                        "nrv"};
    EXPECT_EQ(std::vector<std::string>(brands.begin(), brands.end()),
              (std::vector<std::string>{"acme", "NRV", "Tavel"}))
        << "a brand differing only in case is kept once, as first inserted";
}

}  // namespace
