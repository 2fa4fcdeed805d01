// What install() plugs in: the panel elements of the wizard.
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "controls/panel/PanelElementRegistry.h"

namespace {

TEST(AppServices, InstallHandsThePanelLoaderTheWizardsWidgets) {
    const char* const widgets[] = {"EquipmentChooser", "FilterTable", "TuningsTable", "MicMap", "KnobAdjust"};
    for (const char* name : widgets) PanelElementRegistry::unregisterElement(name);
    AppServices::install();
    for (const char* name : widgets) EXPECT_NE(PanelElementRegistry::find(name), nullptr) << name;
}

}  // namespace
