// WizardLayer: screen 20, the wizard screen: one page of the unit's wizards (sub-states 1 to 101) or
// of the application's own (102 manage tunings, 103 to 105 the menus).
//
// Each page is a fresh screen object: the main scene replaces it whenever the wizard sub-state
// changes, and the page reads the sub-state once, in onLoad. The page binds the unit's texts it shows
// (level words, adjust amounts, microphone position, amplifier level, load status, the six output
// meters, a chooser's choice) and refreshes its labels, signal lights, knob, chooser and tunings
// tables every 0.1 s, when it also runs one step of the data-file transfer queue. Its buttons write
// the unit's wizard events, state, run mode and choices through the scene and SVHelper, and never
// wait: the unit's next WizardState report replaces the page. Made by the scene's switcher (create),
// owned by the scene graph. GUI thread only.
//
// Its member functions live in files by role: WizardLayer.cpp (tables, life as a page, texts and
// signal lights), WizardNavigation.cpp (buttons), WizardChooserPage.cpp (equipment choosers),
// WizardManageTunings.cpp (the manage-tunings page) and WizardErrorPage.cpp (the error page).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccCreate.h"
#include "shell/ControlLayer.h"

class EquipmentChooser;  // the choice table of the equipment pages
class FTPFileManager;    // the data-file manager the tunings pages drive
class OV4GuiSVString;    // a text binding of a state variable
class PEQGraph;          // the room-measurement result graph
class RZ4ControlButton;  // a panel button
class RZ4MessageBox;     // the page's busy and error texts

namespace fw {
class CCLabelBMFont;
class CCNode;
class CCObject;
}  // namespace fw

class WizardLayer : public ControlLayer {
public:
    /// Button tags: the position of the button's id in buttonIds().
    enum Tag : int {
        TAG_NEXT = 0,
        TAG_BACK = 1,
        TAG_CANCEL = 2,
        TAG_CHOOSER_NEXT = 3,
        TAG_WIZARD_RUN_ALL = 4,
        TAG_WIZARD_SETUP = 5,
        TAG_WIZARD_AUTO_EQ = 6,
        TAG_WIZARD_ZRN = 7,
        TAG_WIZARD_OPTIONS = 8,
        TAG_SETUP_RUN_ALL = 9,
        TAG_SETUP_INPUT = 10,
        TAG_SETUP_GEQ = 11,
        TAG_SETUP_SPEAKER_AMP = 12,
        TAG_SETUP_MANAGE_TUNINGS = 13,
        TAG_MENU_BACK = 14,
        TAG_MENU_APPLY = 15,
        TAG_UPDATE_FROM_CLOUD = 16,
        TAG_ACTION1 = 17,
        TAG_ACTION2 = 18,
        TAG_CHOICE1 = 19,
        TAG_CHOICE4 = 22,
        TAG_ROOM = 23,
        TAG_TARGET = 24,
        TAG_RESPONSE = 25,
        TAG_COUNT = 26,
    };

    /// One state variable a page binds: virtual device, object, name, and whether it is a meter.
    struct Binding {
        std::string virtualDevice;
        std::string object;
        std::string stateVariable;
        bool meter;

        /// "VD;object;name" as a binding that is no meter; false (and `out` untouched) unless the
        /// text holds exactly three non-empty names.
        static bool fromText(std::string const& text, Binding& out);
    };

    /// One equipment page: the state variable of its choice ("VD;object;name") and chooser kind.
    struct ChooserPage {
        int subState;
        char const* path;
        int kind;
    };

    static constexpr float kUpdateInterval = 0.1f;
    float updateInterval() const override { return kUpdateInterval; }
    /// A meter at or above this level lights its output's signal light.
    static constexpr double kSignalThreshold = -60.0;
    /// Ticks a light stays on after a loud reading (that tick included).
    static constexpr int kSignalHoldTicks = 3;
    /// The level of a meter whose value cannot be read.
    static constexpr double kSilentLevel = -120.0;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static WizardLayer* create();
    ~WizardLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "Wizard"
    /// The panel of the scene's current wizard sub-state; a sub-state outside 1 to 105 is a fault
    /// of the scene and ends the program.
    const char* getPanelName() override;
    std::string getContext() const override;  ///< "RoomEQ"

    // --- Tables ---
    /// The panel file of a sub-state ("Wizard/EQ/...", "Wizard/Setup/...", "Wizard/ZRN/...", then
    /// the four application pages); null outside 1 to 105.
    static char const* panelName(int subState);
    /// What a page binds, in order (the chooser's choice on the equipment pages).
    static std::vector<Binding> pageBindings(int subState);
    /// The equipment page of a sub-state; null for the others.
    static ChooserPage const* chooserPage(int subState);
    /// The 26 button ids, in tag order.
    static std::vector<char const*> const& buttonIds();

    // --- Texts ---
    /// "MidLeft" -> "left mid" ... "LowSub" -> "sub"; anything else "unknown".
    static std::string speakerWord(std::string const& output);
    /// "One" to "Four" -> "1" to "4"; anything else unchanged.
    static std::string micPositionWord(std::string const& position);
    /// "Turn down N dB." or "Turn up N dB." for an adjust amount in dB, N its magnitude rounded half
    /// up; false (and `out` untouched) for a text that is not a finite number whose rounded
    /// magnitude fits an int.
    static bool adjustText(std::string const& amount, std::string& out);
    /// The signal-light image of three bits: 4 High, 2 Mid, 1 Low.
    static char const* signalImage(int bits);

    // --- Per tick ---
    /// One data-file transfer step, then the page's texts, chooser, knob, tunings and lights.
    void update(float dt) override;

    // --- Buttons ---
    /// When `id` names an RZ4ControlButton: gives it the tag and adds `handler` for touch up inside.
    void hookUpButton(char const* id, int tag, fw::SEL_CCControlHandler handler);
    /// Every button's action, by the sender's tag.
    void handleButton(fw::CCObject* sender, unsigned int event);

    // --- Equipment choosers ---
    /// Sets the chooser's kind, binds the choice's state variable and asks the unit for its list.
    void initChooser(EquipmentChooser* chooser, std::string const& path, int kind);
    /// Follows the user's selection, the unit's answer and the unit's list of choices, then the
    /// brand filter.
    void updateChooser(EquipmentChooser* chooser, float dt);

    // --- Manage tunings ---
    /// The tunings page's tick: errors, progress, the end of an operation, action buttons, filter.
    void _updateManageTunings(float dt);
    /// Hands a progress text to the page shown, when that is a wizard page.
    static void setMessageText(char const* text);
    /// What an apply that ended well did: the files it loaded onto the unit and removed from it.
    struct AppliedChanges {
        int loaded = 0;
        int removed = 0;
        bool none() const { return loaded == 0 && removed == 0; }
    };
    /// What an apply that ended well did, counted from the manager's groups as it left them.
    static AppliedChanges appliedChanges(FTPFileManager const& manager);
    /// The words for that many files loaded onto and removed from the unit: "N file(s) loaded onto
    /// the unit", ", M removed from it" after it, or "M file(s) removed from the unit" alone; empty
    /// for none, which kNothingChangedText says.
    static std::string changesDoneText(int loaded, int removed);
    /// An apply ended well: the set-up menu it returns to says so, kAppliedText over
    /// changesDoneText (kNothingChangedText alone when it changed nothing), until the user acts
    /// (the next page only, and only that page).
    static void noteChangesApplied();
    static constexpr char const* kAppliedText = "Changes applied";
    static constexpr char const* kNothingChangedText = "Nothing needed changing on the unit";
    /// What the box says of an operation the unit refused: the unit's reason goes under it.
    static constexpr char const* kRefusedText = "The unit refused";
    /// What it says of a listing with more names than it takes: the count goes under it.
    static constexpr char const* kListingCapText = "Too many files listed";
    static constexpr char const* kNetworkErrorText = "Network error...";
    /// The tunings page's notice of what the message box cannot hold. `wrapped`: the files a
    /// failed operation left unchanged, in lines from under the box down to above the buttons
    /// while the tables are hidden, at most kNoticeBytes of it and cut with "..." past those
    /// lines; otherwise one line between the tables and the buttons, cut to its width (and
    /// kNoticeBytes) with "...". Empty hides the notice.
    void showNotice(std::string const& text, bool wrapped);
    /// The operation ended on a failure: the box says its kind (kRefusedText, kListingCapText or
    /// kNetworkErrorText) over what went wrong, whole, and the notice the files it left unchanged.
    void showFailure(FTPFileManager const& manager);
    /// The files an operation could not fetch or change, each "NAME (CAUSE)", on the notice's line:
    /// "Not fetched (3): NAME (CAUSE), and 2 more", as many whole entries as the line holds after
    /// their count. When even one entry is longer than the line, the line cuts it and the message
    /// box says them all whole under "Not fetched (3)", until the user dismisses it. Hidden when
    /// both are empty.
    void showFileList(std::vector<std::string> const& notFetched, std::vector<std::string> const& notChanged);
    /// "HEADING: NAME, NAME, ..." joined up to about kNoticeBytes; empty for no names.
    static std::string failedFilesText(char const* heading, std::vector<std::string> const& names);
    /// What the notice takes of a text before fitting it: names and reasons come from outside.
    static constexpr size_t kNoticeBytes = 512;
    /// The error page's reason in lines as wide as the page's rule, from under its title down to
    /// above the buttons; a reason that would run further, or is longer than kNoticeBytes, is cut
    /// on a whole character and ends in "...".
    void showError(std::string const& text);

    // --- State (read by tests) ---
    int pageState = 0;  ///< the sub-state this page was loaded for
    /// The page's bindings in onLoad's order; entry 0 is its main one.
    std::vector<std::unique_ptr<OV4GuiSVString>> boundSVs;
    int firstMeterIndex = -1;  ///< position of the first output meter in boundSVs; -1 without
    /// Per output (High, Mid, Low left; High, Mid, Low right): ticks its light stays on.
    int signalHold[6] = {0, 0, 0, 0, 0, 0};
    RZ4MessageBox* messageBox = nullptr;  ///< a child
    fw::CCLabelBMFont* notice = nullptr;  ///< a child on the tunings page, hidden when empty
    std::string chooserPath;              ///< the choice's state variable as "VD;object;name"
    /// The choice texts last put into the chooser, so a changed list of the same length still
    /// rebuilds it.
    std::vector<std::string> chooserChoices;
    int enumCount = 0;
    std::string lastChoiceValue;  ///< the choice text last written
    std::string selectedBrand;    ///< the brand filter last applied
    std::string selectedGroupName;
    int actionValues[2] = {-1, -1};  ///< what Action1 and Action2 set; -1 hidden
    bool operationShown = false;     ///< a data-file operation's texts are shown
    bool errorShown = false;         ///< the network error is shown; the page is frozen
    std::string pendingMessage;      ///< the latest progress text, shown at the next tick
    std::string errorText;           ///< the error page's reason as the unit last gave it
    /// What the last apply did, said by the next page that loads when it is the set-up menu, and
    /// emptied by it either way.
    static std::optional<AppliedChanges> appliedNotice;
    /// The page file's "Settings", kept at load (other panels loaded later replace the loader's).
    std::map<std::string, std::string> pageSettings;

protected:
    /// Message box, bindings, chooser, then enables the bindings.
    void onLoad() override;
    /// Deletes the bindings.
    void onUnload() override;
    /// Connects the 26 buttons.
    void onShowPanel(int i) override;

private:
    /// The room-measurement result page, whose graph the curve buttons switch.
    static constexpr int kResultPage = 44;
    /// The width of the tunings page's notice and of the error page's reason: the header's rule,
    /// 900 of the page's 1024 columns.
    static constexpr float kReasonWidth = 900.f / 1024.f;
    /// A curve button of the result page and the graph switch it stands for.
    struct CurveButton {
        char const* id;
        bool PEQGraph::*shown;
    };
    /// Room, target and response, in the order of their tags.
    static const CurveButton kCurveButtons[3];

    WizardLayer() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it

    /// The component with that id when it is a T; null otherwise.
    template <typename T>
    T* component(char const* id) const {
        if (!components) return nullptr;
        auto found = components->find(id);
        return found == components->end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    /// The one data-file manager.
    static FTPFileManager& dataFiles();
    /// A new text binding of one state variable of the connected unit; a meter also asks for its
    /// first reading at once. The caller owns it.
    static OV4GuiSVString* createTextBinding(Binding const& b);
    /// The value of boundSVs[i]; false when there is none or it cannot be read.
    bool boundText(size_t i, std::string& out) const;
    void setLabel(char const* id, std::string const& text) const;
    void updateTexts();
    void updateSignalLights();
    /// The page's "Settings" attribute; empty when absent.
    std::string setting(std::string const& name) const;
    void startWizard(char const* runAll, char const* state) const;
    void chooseAnswer(int number) const;
    /// A curve button: the graph's switch follows the button's new state.
    void toggleCurve(fw::CCNode& sender, bool PEQGraph::*shown);
    void setGroupAction(int which);
    void updateChooserSelection(EquipmentChooser& chooser);
    void updateChooserChoices(EquipmentChooser& chooser);
    void rebuildTunings();
    void updateTuningsActions(float dt);
    void updateTuningsFilter(float dt);
    void setButtonVisible(char const* id, bool visible) const;
};
