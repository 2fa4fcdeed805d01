#include "WizardWidgets.h"

#include <string>

#include "EquipmentChooser.h"
#include "FilterTable.h"
#include "KnobAdjust.h"
#include "MicMap.h"
#include "PanelAttributes.h"
#include "PanelElementRegistry.h"
#include "TuningsTable.h"

void WizardWidgets::registerFactories() {
    PanelElementRegistry::registerWidget("EquipmentChooser", [](TiXmlElement const&, fw::CCSize frame) {
        return EquipmentChooser::create(frame);
    });
    PanelElementRegistry::registerWidget(
        "FilterTable", [](TiXmlElement const&, fw::CCSize frame) { return FilterTable::create(frame); });
    PanelElementRegistry::registerWidget(
        "TuningsTable", [](TiXmlElement const&, fw::CCSize frame) { return TuningsTable::create(frame); });
    PanelElementRegistry::registerWidget("MicMap", [](TiXmlElement const& element, fw::CCSize) {
        return MicMap::create(PanelAttributes::text(&element, "forcePos1") == "yes");
    });
    PanelElementRegistry::registerWidget(
        "KnobAdjust", [](TiXmlElement const&, fw::CCSize) { return KnobAdjust::create(); });
}
