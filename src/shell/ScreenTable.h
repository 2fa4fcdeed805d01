// ScreenTable: how the main scene makes its screens and reaches the screens above the shell.
//
// The screens of ids 1 to 20 belong to several subsystems, most of them above the shell. The
// executable fills this table at start-up with one creator per screen id; the scene asks it for a
// new screen at every switch, and an id without a creator makes nothing, exactly like an id outside
// 1 to 20. The same table carries the two entries of higher screens that the scene calls: the home
// screen's rebuild of its on/off bindings and the preset screen's reset of its selections. All
// state is static; GUI thread only.
#pragma once

#include <functional>

class ControlLayer;  // the base of every screen

class ScreenTable {
public:
    static constexpr int kFirstScreen = 1;
    static constexpr int kLastScreen = 20;

    /// Makes a new, initialised, autoreleased screen (the screen class's create()); null when its
    /// initialisation fails.
    using Creator = std::function<ControlLayer*()>;
    /// Called with the home screen that is shown.
    using ScreenHook = std::function<void(ControlLayer&)>;
    using Hook = std::function<void()>;

    // --- Screens ---
    /// Registers the creator of one screen id, replacing the one before; an empty creator removes
    /// it. Ids outside 1 to 20 are ignored.
    static void setCreator(int screenId, Creator creator);
    /// A new screen for the id, or null when the id has no creator. Failures of the creator pass
    /// through.
    static ControlLayer* create(int screenId);
    static bool hasCreator(int screenId);

    // --- Entries of higher screens ---
    /// The home screen's rebuild of its on/off bindings (clears its list, then binds again).
    static void setOnOffRebuild(ScreenHook hook);
    /// Runs it on the home screen shown; nothing when none is registered.
    static void rebuildOnOff(ControlLayer& home);
    /// The preset screen's reset: its unit-slot and local-file selections become none.
    static void setPresetReset(Hook hook);
    /// Runs it; nothing when none is registered.
    static void resetPresets();

    /// Forgets every creator and entry (tests).
    static void clear();
};
