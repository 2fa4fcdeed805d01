#include "wizard/FilterTable.h"

#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/WizardTableParts.h"

namespace {

constexpr float kFilterCaptionGap = 10.f;

}  // namespace

FilterTable* FilterTable::create(fw::CCSize size) {
    return fw::ccCreate<FilterTable>([&](FilterTable* made) { return made->init(size); });
}

bool FilterTable::init(fw::CCSize size) {
    if (!fw::CCNode::init()) return false;
    columns = Columns({static_cast<float>(static_cast<int>(size.width))});
    table = WizardTableParts::makeTable<FilterCell, FilterDefinitionBase>(*this, source, size, columns);
    return true;
}

void FilterTable::addItem(char const* name) {
    if (!headerCreated) {
        table->createHeader(FilterDefinitionBase("Brand"), WizardTableParts::ROW_HEIGHT,
                            nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
        headerCreated = true;
        table->setTableLabel("Filter by:", kFilterCaptionGap);
    }
    source.rows.push_back(new FilterDefinitionBase(name ? name : ""));
    source.dirty = true;
}

void FilterTable::clearItems() {
    WizardTableParts::emptyRows(source);
}

void FilterTable::fillBrands(std::set<std::string, CaseInsensitiveStringComparator> brands) {
    clearItems();
    addItem(EquipmentChooser::SHOW_ALL);
    for (char const* first : {"NRV", "Tavel"}) {
        auto found = brands.find(first);
        if (found == brands.end()) continue;
        addItem(first);
        brands.erase(found);
    }
    for (std::string const& brand : brands) addItem(brand.c_str());
}

std::string FilterTable::selectedBrand() {
    if (source.selectedIndex == TableDataSource::NO_INDEX || source.selectedIndex >= source.rows.size()) {
        source.selectDataElement(FilterDefinitionBase(EquipmentChooser::SHOW_ALL), false);
        return EquipmentChooser::SHOW_ALL;
    }
    return source.getAtSelected<FilterDefinitionBase>().name;
}

void FilterTable::update(float dt) {
    table->update(dt);
}
