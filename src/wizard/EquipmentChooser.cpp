#include "wizard/EquipmentChooser.h"

#include <tinyxml.h>

#include "controls/widgets/nsGuiSpecification.h"
#include "formats/datafiles/RecordXml.h"
#include "framework/model/base/ccCreate.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/WizardTableParts.h"

namespace {

constexpr float kChooserHeaderHeight = 40.f;

std::string equipmentAttribute(TiXmlElement const* element, char const* name) {
    char const* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

}  // namespace

// --- Creation ---

EquipmentChooser* EquipmentChooser::create(fw::CCSize size) {
    return fw::ccCreate<EquipmentChooser>([&](EquipmentChooser* made) { return made->init(size); });
}

bool EquipmentChooser::init(fw::CCSize size) {
    if (!fw::CCNode::init()) return false;
    const float third = static_cast<float>(static_cast<int>(size.width) / 3);
    columns = Columns({third, third, third});
    table =
        WizardTableParts::makeTable<EquipmentCell, EquipmentDefinitionBase>(*this, shownItems, size, columns);
    return true;
}

// --- Choices ---

void EquipmentChooser::addItem(char const* text) {
    const std::string itemText = text ? text : "";
    if (kind == PLAIN) {
        for (TableDataSource* list : {&shownItems, &allItems}) {
            auto* row = new EquipmentDefinitionBase(itemText, "", "", itemText);
            row->wholeText = true;
            list->rows.push_back(row);
        }
        shownItems.dirty = true;
        return;
    }
    if (kind != SPEAKERS && kind != AMPLIFIERS) return;
    if (!headerCreated) {
        table->createHeader(EquipmentDefinitionBase("Brand", "Series", "Model", ""), kChooserHeaderHeight,
                            nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
        headerCreated = true;
    }
    // The unit's text goes through the data files' bounded reader, which refuses deep nesting (the
    // XML reader recurses per level) and never reads past a text cut inside a UTF-8 sequence; a
    // refused text leaves the three columns empty.
    DataFiles::XmlDocument document(itemText);
    TiXmlElement const* element = document.firstElement();
    std::string brand = equipmentAttribute(element, "Brand");
    std::string series = equipmentAttribute(element, "Series");
    std::string model = equipmentAttribute(element, "Model");
    if (brand == "Custom" && series == "Custom") {
        shownItems.rows.insert(shownItems.rows.begin(),
                               new EquipmentDefinitionBase(NOT_LISTED, "", "", itemText));
        allItems.rows.insert(allItems.rows.begin(),
                             new EquipmentDefinitionBase(NOT_LISTED, "", "", itemText));
    } else {
        shownItems.rows.push_back(new EquipmentDefinitionBase(brand, series, model, itemText));
        allItems.rows.push_back(new EquipmentDefinitionBase(brand, series, model, itemText));
    }
    shownItems.dirty = true;
}

void EquipmentChooser::clearItems() {
    WizardTableParts::emptyRows(shownItems);
}

void EquipmentChooser::resetItems() {
    WizardTableParts::emptyRows(shownItems);
    WizardTableParts::emptyRows(allItems);
}

std::set<std::string> EquipmentChooser::getBrands() const {
    std::set<std::string> brands;
    for (DefinitionBase const* row : allItems.rows) {
        std::string const& brand = static_cast<EquipmentDefinitionBase const*>(row)->brand;
        if (brand != NOT_LISTED) brands.insert(brand);
    }
    return brands;
}

void EquipmentChooser::applyFilter(char const* brand) {
    const std::string wanted = brand ? brand : "";
    const bool showAll = wanted == SHOW_ALL;
    const CaseInsensitiveStringComparator less;
    clearItems();
    for (DefinitionBase const* added : allItems.rows) {
        auto const& choice = static_cast<EquipmentDefinitionBase const&>(*added);
        const bool sameBrand = !less(choice.brand, wanted) && !less(wanted, choice.brand);
        if (!showAll && !sameBrand && choice.brand != NOT_LISTED) continue;
        auto* shown = new EquipmentDefinitionBase(choice.brand, choice.series, choice.model, choice.itemText);
        shown->wholeText = choice.wholeText;
        shownItems.rows.push_back(shown);
    }
}

// --- Frame ---

void EquipmentChooser::update(float dt) {
    table->update(dt);
}
