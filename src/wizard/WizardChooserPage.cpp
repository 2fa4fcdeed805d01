// WizardLayer's equipment pages: the chooser follows the unit's list of choices and its answer,
// writes the row the user selects, and the brand filter narrows the rows.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "core/OV4Exception.h"
#include "link/GuiSV.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/EquipmentDefinitionBase.h"
#include "wizard/FilterTable.h"
#include "wizard/WizardLayer.h"

void WizardLayer::initChooser(EquipmentChooser* chooser, std::string const& path, int kind) {
    if (chooser) chooser->kind = kind;
    chooserPath = path;
    Binding choice;
    if (path.size() >= 256 || !Binding::fromText(path, choice)) return;
    boundSVs.emplace_back(createTextBinding(choice));
    enumCount = 0;
    if (ControlSV* sv = boundSVs.back()->getControlSV())
        if (Tarnhollow::GuiSV* mirror = sv->getAtSV()) mirror->requestValue(Tarnhollow::SV_ASPECT_ENUMS);
}

void WizardLayer::updateChooser(EquipmentChooser* chooser, float dt) {
    if (chooser) {
        chooser->update(dt);
        try {
            updateChooserSelection(*chooser);
        } catch (OV4::OV4Exception const&) {
            // A selection that vanished under us is looked at again next tick.
        }
        updateChooserChoices(*chooser);
    }
    if (auto* filter = component<FilterTable>("FilterTable")) {
        filter->update(dt);
        const std::string brand = filter->selectedBrand();
        if (brand != selectedBrand) {
            selectedBrand = brand;
            if (chooser) chooser->applyFilter(selectedBrand.c_str());
        }
    }
}

void WizardLayer::updateChooserSelection(EquipmentChooser& chooser) {
    std::string unitValue;
    if (!boundText(0, unitValue)) return;
    TableDataSource& rows = chooser.shownItems;
    if (rows.selectedIndex != TableDataSource::NO_INDEX) {
        auto const& row = rows.getAtSelected<EquipmentDefinitionBase>();
        if (row.itemText != lastChoiceValue) {
            const std::string choice = row.itemText;
            SVHelper::setSV(chooserPath, choice, {});
            lastChoiceValue = choice;
            return;
        }
        if (unitValue == row.itemText) return;
    }
    rows.deselect();
    if (rows.selectDataElement(EquipmentDefinitionBase("", "", "", unitValue), false) && chooser.table)
        chooser.table->jumpToSelected();
}

void WizardLayer::updateChooserChoices(EquipmentChooser& chooser) {
    if (boundSVs.empty()) return;
    std::vector<OV4::KivString> enums;
    boundSVs[0]->getSVEnums(enums);
    std::vector<std::string> texts(enums.begin(), enums.end());
    // The texts, not only their number: a list replaced by another of the same length must not keep
    // rows whose choices the unit no longer offers.
    if (texts == chooserChoices) return;
    chooserChoices = std::move(texts);
    enumCount = static_cast<int>(chooserChoices.size());
    chooser.resetItems();
    for (std::string const& text : chooserChoices) chooser.addItem(text.c_str());
    if (auto* filter = component<FilterTable>("FilterTable")) {
        std::set<std::string> const byteOrder = chooser.getBrands();
        filter->fillBrands(
            std::set<std::string, CaseInsensitiveStringComparator>(byteOrder.begin(), byteOrder.end()));
    }
}
