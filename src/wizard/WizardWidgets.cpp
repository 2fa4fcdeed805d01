#include "wizard/WizardWidgets.h"

#include <string>

#include "controls/panel/PanelAttributes.h"
#include "controls/panel/PanelElementRegistry.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/FilterTable.h"
#include "wizard/KnobAdjust.h"
#include "wizard/MicMap.h"
#include "wizard/TuningsTable.h"

void WizardWidgets::registerFactories() {
    PanelElementRegistry::registerWidget("EquipmentChooser", [](TiXmlElement const&, fw::CCSize frame) {
        return EquipmentChooser::create(frame);
    });
    PanelElementRegistry::registerWidget(
        "FilterTable", [](TiXmlElement const&, fw::CCSize frame) { return FilterTable::create(frame); });
    PanelElementRegistry::registerWidget(
        "TuningsTable", [](TiXmlElement const&, fw::CCSize frame) { return TuningsTable::create(frame); });
    // "scale" shrinks the whole map where a page has less room than the map's natural size.
    PanelElementRegistry::registerWidget("MicMap", [](TiXmlElement const& element, fw::CCSize) {
        MicMap* map = MicMap::create(PanelAttributes::text(&element, "forcePos1") == "yes");
        const float scale = PanelAttributes::number(&element, "scale", 1.f);
        if (scale > 0.f) map->setScale(scale);
        return map;
    });
    PanelElementRegistry::registerWidget(
        "KnobAdjust", [](TiXmlElement const&, fw::CCSize) { return KnobAdjust::create(); });
}
