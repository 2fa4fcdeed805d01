// WizardWidgets: hands the panel loader the factories of the set-up wizard's five panel elements,
// "EquipmentChooser", "FilterTable" and "TuningsTable" (sized to the component's frame), "MicMap"
// (static when its "forcePos1" attribute is "yes") and "KnobAdjust".
//
// Called once at start-up, before any panel is loaded (the executable's services and the tests);
// calling it again replaces the same factories. GUI thread only.
#pragma once

class WizardWidgets {
public:
    /// Registers the five factories with PanelElementRegistry.
    static void registerFactories();
};
