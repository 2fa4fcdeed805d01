// WizardLayer: the wizard screen's tables, its life as a page and its periodic work (texts, knob,
// signal lights). The buttons are in WizardNavigation.cpp, the equipment choosers in
// WizardChooserPage.cpp, the manage-tunings page in WizardManageTunings.cpp and the error page's
// reason in WizardErrorPage.cpp.
//
// Index:
//   Tables       - panels, bindings, equipment pages, button ids, texts, signal images
//   Lifecycle    - create, load, unload, buttons connected
//   Per tick     - texts, knob, signal lights
#include "wizard/WizardLayer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "controls/binding/ControlSVT.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/panel/PanelLoader.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "core/OV4Exception.h"
#include "datafiles/FTPFileManager.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCDirector.h"
#include "graphs/PEQGraph.h"
#include "link/NetPath.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/KnobAdjust.h"

namespace {

// ============================================================================================
// Tables
// ============================================================================================

constexpr int kLastPage = MainScene::WIZARD_OPTIONS_MENU;
// These two limits choose the panel folder in panelName: pages up to 46 are under EQ, 47 to 88
// under Setup and later unit pages under ZRN.
constexpr int kLastAutoEQPage = 46;
constexpr int kLastSetupPage = 88;

/// The six output meters, High, Mid, Low left then right: the order of signalHold.
constexpr char const* kOutputMeters[6] = {"HighLeftOutput",  "MidLeftOutput",  "LowLeftOutput",
                                          "HighRightOutput", "MidRightOutput", "LowRightOutput"};

// The pages on which the user picks from a list the unit offers. Each path is split by
// Binding::fromText and must have exactly three parts. Pages 66, 71 and 77 are absent because they
// show a knob and get their level through pageBindings.
const WizardLayer::ChooserPage kChooserPages[] = {
    {58, "Node;SetupWizardCurrentChoices;MainSpeaker", EquipmentChooser::SPEAKERS},
    {61, "Node;SetupWizardCurrentChoices;SubSpeaker", EquipmentChooser::SPEAKERS},
    {63, "Node;SetupWizardCurrentChoices;HighAmplifier", EquipmentChooser::AMPLIFIERS},
    {64, "Node;SetupWizardCurrentChoices;HighAmplifier", EquipmentChooser::AMPLIFIERS},
    {65, "Node;SetupWizardCurrentChoices;HighAmplifierSensitivity", EquipmentChooser::PLAIN},
    {67, "Node;SetupWizardCurrentChoices;HighAmplifierSensitivity", EquipmentChooser::PLAIN},
    {68, "Node;SetupWizardCurrentChoices;HighAmplifierLevel", EquipmentChooser::PLAIN},
    {69, "Node;SetupWizardCurrentChoices;MidAmplifier", EquipmentChooser::AMPLIFIERS},
    {70, "Node;SetupWizardCurrentChoices;MidAmplifierSensitivity", EquipmentChooser::PLAIN},
    {72, "Node;SetupWizardCurrentChoices;MidAmplifierSensitivity", EquipmentChooser::PLAIN},
    {73, "Node;SetupWizardCurrentChoices;MidAmplifierLevel", EquipmentChooser::PLAIN},
    {74, "Node;SetupWizardCurrentChoices;LowAmplifier", EquipmentChooser::AMPLIFIERS},
    {75, "Node;SetupWizardCurrentChoices;LowAmplifier", EquipmentChooser::AMPLIFIERS},
    {76, "Node;SetupWizardCurrentChoices;LowAmplifierSensitivity", EquipmentChooser::PLAIN},
    {78, "Node;SetupWizardCurrentChoices;LowAmplifierSensitivity", EquipmentChooser::PLAIN},
    {79, "Node;SetupWizardCurrentChoices;LowAmplifierLevel", EquipmentChooser::PLAIN},
};

/// A decimal number at the start of text (blanks and a unit may follow); false for anything else.
bool readLeadingDecimal(std::string const& text, double& value) {
    // "12.5 dB" gives 12.5, while "12dB" and an empty text fail. strtod also reads "inf" and
    // "nan", so callers that need a finite number check for themselves. value is overwritten even
    // when the result is false.
    char const* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && (*end == '\0' || *end == ' ');
}

}  // namespace

// The order of the result is a contract: updateTexts reads the page's texts at index 0 and 1, and
// updateSignalLights expects the six meters in one unbroken run in the order of kOutputMeters. A
// new binding must therefore not go in front of the texts or between the meters.
std::vector<WizardLayer::Binding> WizardLayer::pageBindings(int subState) {
    std::vector<Binding> out;
    auto meters = [&out] {
        for (char const* meter : kOutputMeters) out.push_back({"Preset", "OutputMeters", meter, true});
    };
    const Binding levelOutput{"Node", "Wizard", "LevelAssistOutput", false};
    switch (subState) {
        case 9:
        case 34:
            meters();
            break;
        // The output's name is at index 0 and the meters fill 1 to 6, so onLoad finds 1 as
        // firstMeterIndex; on pages 9 and 34 it finds 0.
        case 16:
        case 24:
            out.push_back(levelOutput);
            meters();
            break;
        case 23:
            out.push_back(levelOutput);
            out.push_back({"Preset", "LevelAssist", "SingleSpeakerAdjustAmountMeter", false});
            break;
        case 31:
            out.push_back(levelOutput);
            out.push_back({"Preset", "LevelAssist", "AdjustAmountMeter", false});
            break;
        case 33:
            out.push_back({"Node", "Wizard", "CurrentMicPosition", false});
            meters();
            break;
        case 66:
            out.push_back({"Node", "SetupWizardCurrentChoices", "HighAmplifierLevel", false});
            break;
        case 71:
            out.push_back({"Node", "SetupWizardCurrentChoices", "MidAmplifierLevel", false});
            break;
        case 77:
            out.push_back({"Node", "SetupWizardCurrentChoices", "LowAmplifierLevel", false});
            break;
        case 88:
            out.push_back({"Node", "Wizard", "LastLoadStatus", false});
            break;
        default:
            // onLoad binds chooser pages through initChooser and does not come here for them; this
            // branch gives the same single choice binding to a caller that asks by page number. A
            // page in neither list gives an empty result.
            if (ChooserPage const* page = chooserPage(subState)) {
                Binding choice;
                if (Binding::fromText(page->path, choice)) out.push_back(choice);
            }
            break;
    }
    return out;
}

// Splits "Node;Wizard;LastLoadStatus" into virtual device, object and state variable. Missing or
// empty parts and a fourth part are refused, and out is written only on success. The result is
// never a meter.
bool WizardLayer::Binding::fromText(std::string const& text, Binding& out) {
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The third part runs to the end of the text, so a further semicolon would end up inside
        // it; the check after the loop catches that.
        const size_t end = i < 2 ? text.find(';', start) : text.size();
        if (end == std::string::npos) return false;
        parts[i] = text.substr(start, end - start);
        if (parts[i].empty()) return false;
        start = end + 1;
    }
    // The search starts at the third part: the lengths of the first two plus their two separators,
    // which is 4 + 6 + 2 = 12 for "Node;Wizard;LastLoadStatus".
    if (text.find(';', parts[0].size() + parts[1].size() + 2) != std::string::npos) return false;
    out = {parts[0], parts[1], parts[2], false};
    return true;
}

// Pairs each button with the graph flag it shows, as a pointer to member, so onLoad and
// updateTexts can treat the three curves in one loop.
const WizardLayer::CurveButton WizardLayer::kCurveButtons[3] = {{"RoomButton", &PEQGraph::showRoom},
                                                                {"TargetButton", &PEQGraph::showTarget},
                                                                {"ResponseButton", &PEQGraph::showResponse}};

// The names are built once, on the first call, and indexed by page number. Since the table is
// static and constant, the returned pointer stays valid after the call. Null is returned only for
// numbers outside 1 to kLastPage, and getPanelName turns that into an exception.
char const* WizardLayer::panelName(int subState) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> table(kLastPage + 1);
        for (int n = 1; n <= MainScene::WIZARD_LAST_UNIT_PAGE; ++n) {
            char const* step = MainScene::wizardStepName(n);
            char const* folder = n <= kLastAutoEQPage  ? "Wizard/EQ/"
                                 : n <= kLastSetupPage ? "Wizard/Setup/"
                                                       : "Wizard/ZRN/";
            // A page without a step name gets the folder alone, because a std::string must not be
            // built from null.
            table[n] = std::string(folder) + (step ? step : "");
        }
        table[MainScene::WIZARD_MANAGE_TUNINGS] = "Wizard/ManageTunings";
        table[MainScene::WIZARD_MAIN_MENU] = "Wizard/MenuMain";
        table[MainScene::WIZARD_SETUP_MENU] = "Wizard/MenuSetup";
        table[MainScene::WIZARD_OPTIONS_MENU] = "Wizard/MenuOptions";
        return table;
    }();
    if (subState < 1 || subState > kLastPage) return nullptr;
    return names[subState].c_str();
}

// A null result also serves as the test for "not a chooser page" in onLoad and update.
WizardLayer::ChooserPage const* WizardLayer::chooserPage(int subState) {
    for (ChooserPage const& page : kChooserPages)
        if (page.subState == subState) return &page;
    return nullptr;
}

// The position in this list is the button's tag: onShowPanel connects ids[tag] for each tag below
// TAG_COUNT. The list needs at least that many entries, and moving one gives its button another
// tag.
std::vector<char const*> const& WizardLayer::buttonIds() {
    static const std::vector<char const*> ids = {"NextButton",
                                                 "BackButton",
                                                 "CancelButton",
                                                 "ChooserNextButton",
                                                 "WizardSelectRunAll",
                                                 "WizardSelectSetup",
                                                 "WizardSelectAutoEQ",
                                                 "WizardSelectZRN",
                                                 "WizardSelectOptions",
                                                 "SetupSelectRunAll",
                                                 "SetupSelectInput",
                                                 "SetupSelectGEQ",
                                                 "SetupSelectSpeakerAmp",
                                                 "SetupManageTunings",
                                                 "MenuBack",
                                                 "MenuApply",
                                                 "UpdateFromCloud",
                                                 "Action1",
                                                 "Action2",
                                                 "Choice1",
                                                 "Choice2",
                                                 "Choice3",
                                                 "Choice4",
                                                 "RoomButton",
                                                 "TargetButton",
                                                 "ResponseButton"};
    return ids;
}

// The word goes into the middle of a sentence: "HighLeft" gives "left high" and so "Checking left
// high level...". An unlisted output reads "unknown", whereas micPositionWord passes an unlisted
// text through unchanged.
std::string WizardLayer::speakerWord(std::string const& output) {
    static const std::pair<char const*, char const*> words[] = {
        {"MidLeft", "left mid"},   {"MidRight", "right mid"},
        {"HighLeft", "left high"}, {"HighRight", "right high"},
        {"LowLeft", "left low"},   {"LowRight", "right low"},
        {"LowSub", "sub"}};
    for (auto const& word : words)
        if (output == word.first) return word.second;
    return "unknown";
}

std::string WizardLayer::micPositionWord(std::string const& position) {
    static const std::pair<char const*, char const*> words[] = {
        {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"}};
    for (auto const& word : words)
        if (position == word.first) return word.second;
    return position;
}

// Rounds the size to the nearest whole decibel, halves upward: "-3.6 dB" gives floor(3.6 + 0.5) =
// 4 and "Turn down 4 dB.", and "2.5" gives "Turn up 3 dB.". On failure out is untouched and
// updateTexts leaves the label as it was.
bool WizardLayer::adjustText(std::string const& amount, std::string& out) {
    double value = 0.0;
    if (!readLeadingDecimal(amount, value) || !std::isfinite(value)) return false;
    // The unit's text is not trusted to stay within what an int holds.
    const double magnitude = std::floor(std::fabs(value) + 0.5);
    if (magnitude > static_cast<double>(std::numeric_limits<int>::max())) return false;
    // The magnitude has lost its sign, so the direction comes from the text's first character.
    const bool down = !amount.empty() && amount[0] == '-';
    out =
        std::string(down ? "Turn down " : "Turn up ") + std::to_string(static_cast<int>(magnitude)) + " dB.";
    return true;
}

// Bit 4 stands for high, 2 for mid and 1 for low, matching what updateSignalLights packs; 5 is
// high and low together. The mask keeps any number within the eight images.
char const* WizardLayer::signalImage(int bits) {
    static char const* const images[8] = {
        "Wizard/Auto-Levels_2spk_Off.png",       "Wizard/Auto-Levels_2spk_LowON.png",
        "Wizard/Auto-Levels_2spk_MidON.png",     "Wizard/Auto-Levels_2spk_MidLowON.png",
        "Wizard/Auto-Levels_2spk_HighON.png",    "Wizard/Auto-Levels_2spk_HighLowON.png",
        "Wizard/Auto-Levels_2spk_HighMidON.png", "Wizard/Auto-Levels_2spk_AllON.png"};
    return images[bits & 7];
}

// ============================================================================================
// Lifecycle
// ============================================================================================

WizardLayer* WizardLayer::create() {
    return fw::ccCreate<WizardLayer>();
}

WizardLayer::~WizardLayer() = default;

FTPFileManager& WizardLayer::dataFiles() {
    return *FTPFileManager::getInstance();
}

// Returns a new binding that the callers hand straight to boundSVs. The typed null selects the
// overload with a string target instead of the callback one: the pages poll the value through
// boundText.
OV4GuiSVString* WizardLayer::createTextBinding(Binding const& b) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD(b.virtualDevice)
        .addObject(b.object)
        .setSV(b.stateVariable);
    OV4GuiSVString* binding =
        OV4GuiSVString::create(*ControlLayer::getCtrlMgr(), path, static_cast<std::string*>(nullptr),
                               b.meter ? CT_METER_ON_REQUEST : CT_SUBSCRIBE);
    // A meter binding is created in on-request mode, so a first value is asked for here;
    // updateSignalLights asks again as it reads.
    if (b.meter)
        if (ControlSVT<std::string>* sv = binding->getTypedControlSV()) sv->requestMeterValue(true);
    return binding;
}

const char* WizardLayer::getDisplayName() {
    return "Wizard";
}

// Without a current host the page number is 0, which has no panel and so throws as well.
const char* WizardLayer::getPanelName() {
    const int subState = ScreenHost::current() ? ScreenHost::current()->getCurrentWizardState() : 0;
    char const* name = panelName(subState);
    // The scene loads this screen with a page number only; another number is the scene's fault,
    // and failing the load sends the user home instead of ending the program.
    if (!name) throw OV4::OV4Exception("Unknown wizard sub state " + std::to_string(subState));
    return name;
}

std::string WizardLayer::getContext() const {
    return "RoomEQ";
}

// Prepares the page in a fixed order: message box, page number, cleared per-page state, bindings,
// and last the first texts. The state has to be cleared before the bindings are made, because
// firstMeterIndex is worked out while they are added.
void WizardLayer::onLoad() {
    pageSettings = PanelLoader::getInstance()->settings;

    messageBox = RZ4MessageBox::create("");
    if (messageBox) {
        const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
        messageBox->setPosition(design.width / 2.f, design.height / 2.f);
        addChild(messageBox);
        messageBox->setTouchPriority(1000);
        messageBox->setVisible(false);
    }
    operationShown = false;

    auto* chooser = component<EquipmentChooser>("Chooser");

    // update and updateTexts branch on this stored number and do not ask the host again, so the
    // page's bindings and its periodic work always agree.
    pageState = ScreenHost::current() ? ScreenHost::current()->getCurrentWizardState() : 0;
    // An apply returns to the set-up menu: that page says what the apply did, and only the page
    // shown next, never a later one.
    if (appliedNotice && messageBox && pageState == MainScene::WIZARD_SETUP_MENU) {
        // An apply that changed nothing did not apply anything: it says so alone.
        if (appliedNotice->none())
            messageBox->displayMessage(kNothingChangedText, RZ4MessageBox::kUntilDismissed);
        else
            messageBox->displayMessage(kAppliedText, RZ4MessageBox::kUntilDismissed,
                                       changesDoneText(appliedNotice->loaded, appliedNotice->removed));
    }
    appliedNotice.reset();
    // The empty chooserChoices makes the unit's first non-empty list count as a change, which
    // fills the chooser. The empty lastChoiceValue lets the first row the user selects differ from
    // it and be written to the unit.
    lastChoiceValue.clear();
    chooserPath.clear();
    chooserChoices.clear();
    selectedBrand.clear();
    selectedGroupName.clear();
    errorShown = false;
    // -1 means the page has no meters, and update then skips the signal lights.
    firstMeterIndex = -1;
    for (int& hold : signalHold) hold = 0;

    if (ChooserPage const* page = chooserPage(pageState)) {
        initChooser(chooser, page->path, page->kind);
    } else {
        for (Binding const& b : pageBindings(pageState)) {
            // Taken before the binding is added, so the current size is the index this meter is
            // about to get.
            if (b.meter && firstMeterIndex < 0) firstMeterIndex = static_cast<int>(boundSVs.size());
            boundSVs.emplace_back(createTextBinding(b));
        }
    }

    // All three curves start out shown with their buttons pressed to match; from then on
    // updateTexts copies the graph's flags to the buttons.
    if (pageState == kResultPage) {
        if (auto* graph = component<PEQGraph>("graph")) {
            for (CurveButton const& curve : kCurveButtons) {
                graph->*curve.shown = true;
                if (auto* button = component<RZ4ControlButton>(curve.id)) button->setSelected(true);
            }
        }
    }

    for (auto const& binding : boundSVs) binding->enable(true);
    // What the unit has already said shows from the page's first frame, not a tick later: the error
    // page's reason above all, which must never be missing under its title.
    if (!chooserPage(pageState) && pageState != MainScene::WIZARD_MANAGE_TUNINGS) updateTexts();
}

// With the list empty, boundText fails for any index, so a later tick finds no text to show and
// counts the meters as silent.
void WizardLayer::onUnload() {
    boundSVs.clear();
}

void WizardLayer::onShowPanel(int) {
    std::vector<char const*> const& ids = buttonIds();
    for (int tag = 0; tag < TAG_COUNT; ++tag)
        hookUpButton(ids[tag], tag, cccontrol_selector(WizardLayer::handleButton));
}

// False covers both an index the page has not bound and a binding whose getValue throws. In either
// case out keeps its content, and the callers in updateTexts leave the widget as it is.
bool WizardLayer::boundText(size_t i, std::string& out) const {
    if (i >= boundSVs.size()) return false;
    try {
        out = boundSVs[i]->getValue();
        return true;
    } catch (OV4::OV4Exception const&) {
        return false;
    }
}

// Does nothing when the panel has no such component or when it is no label. The cast goes to the
// label interface, so it works for any node class that implements it.
void WizardLayer::setLabel(char const* id, std::string const& text) const {
    if (auto* label = component<fw::CCNode>(id))
        if (auto* protocol = dynamic_cast<fw::CCLabelProtocol*>(label)) protocol->setString(text.c_str());
}

// A missing setting and one set to an empty text look the same to the caller.
std::string WizardLayer::setting(std::string const& name) const {
    auto found = pageSettings.find(name);
    return found == pageSettings.end() ? std::string() : found->second;
}

// ============================================================================================
// Per tick
// ============================================================================================

void WizardLayer::update(float dt) {
    // Nothing else drives the data-file queue: transfers move only while a wizard page shows.
    dataFiles().processSteps();

    auto* chooser = component<EquipmentChooser>("Chooser");
    if (chooserPage(pageState)) {
        // chooser may be null here; updateChooser checks it and still runs the brand filter.
        updateChooser(chooser, dt);
    } else if (pageState == MainScene::WIZARD_MANAGE_TUNINGS) {
        _updateManageTunings(dt);
    } else {
        updateTexts();
    }
    if (firstMeterIndex >= 0) updateSignalLights();
}

// Runs once at the end of onLoad and then every tick on pages that are neither choosers nor
// manage-tunings. Indices 0 and 1 follow the order pageBindings gives for the same page, so the
// two switches must change together.
void WizardLayer::updateTexts() {
    std::string main;
    switch (pageState) {
        case 16:
        case 24:
            if (boundText(0, main)) setLabel("Text1", "Checking " + speakerWord(main) + " level...");
            break;
        case 23:
        case 31: {
            std::string amount, text;
            // The two labels are independent: an amount that cannot be read leaves Text2 alone
            // while Text1 still follows the speaker.
            if (boundText(0, main)) setLabel("Text1", "Adjust your " + speakerWord(main) + " amp level.");
            if (boundText(1, amount) && adjustText(amount, text)) setLabel("Text2", text);
            break;
        }
        case 33:
            if (boundText(0, main))
                setLabel("Text1", "Start measurement for mic position " + micPositionWord(main) + ".");
            break;
        case 66:
        case 71:
        case 77: {
            double level = 0.0;
            // A text of "42.7 %" passes 42.7 to the knob, which shows "42%". Infinite or NaN
            // levels need no check here, since KnobAdjust::set ignores them.
            if (auto* knob = component<KnobAdjust>("Knob"))
                if (boundText(0, main) && readLeadingDecimal(main, level))
                    knob->set(static_cast<float>(level));
            break;
        }
        case 88:
            // Calling this every tick is fine because showError returns early while a non-empty
            // reason stays the same.
            if (boundText(0, main)) showError(main);
            break;
        case kResultPage:
            // The graph's flags are the source and the buttons only mirror them, so a flag changed
            // elsewhere shows on its button at the next tick.
            if (auto* graph = component<PEQGraph>("graph"))
                for (CurveButton const& curve : kCurveButtons)
                    if (auto* button = component<RZ4ControlButton>(curve.id))
                        button->setSelected(graph->*curve.shown);
            break;
        default:
            break;
    }
}

// Reads the six meters, stretches each loud moment over several ticks so that short peaks stay
// visible, and picks one image per side from the result. signalHold keeps the remaining ticks per
// meter between calls.
void WizardLayer::updateSignalLights() {
    for (int i = 0; i < 6; ++i) {
        // Starts out silent, so a meter whose text cannot be fetched counts as no signal.
        double level = kSilentLevel;
        const size_t index = static_cast<size_t>(firstMeterIndex + i);
        std::string text;
        if (boundText(index, text)) {
            // A failed read has already overwritten level, so the silent value must be put back;
            // NaN is treated the same way.
            if (!readLeadingDecimal(text, level) || std::isnan(level)) level = kSilentLevel;
            if (ControlSVT<std::string>* sv = boundSVs[index]->getTypedControlSV())
                sv->requestMeterValue(true);
        }
        // Counting down comes before the threshold test, so a loud tick ends with the full count.
        // With a count of 3, the light would stay on for the loud tick and two quiet ones and go
        // dark on the third.
        if (signalHold[i] > 0) --signalHold[i];
        if (level >= kSignalThreshold) signalHold[i] = kSignalHoldTicks;
    }
    // Packs three neighbouring meters, high, mid and low from first on, into signalImage's bits.
    // Holds of 5, 0 and 2 give 4 | 0 | 1 = 5, the high and low image.
    auto bits = [this](int first) {
        return (signalHold[first] > 0 ? 4 : 0) | (signalHold[first + 1] > 0 ? 2 : 0) |
               (signalHold[first + 2] > 0 ? 1 : 0);
    };
    fw::CCTextureCache* cache = fw::CCTextureCache::sharedTextureCache();
    // Image1 takes the left side, meters 0 to 2, and Image2 the right side, meters 3 to 5. If a
    // texture cannot be loaded, the sprite keeps the one it has.
    const std::pair<char const*, int> images[] = {{"Image1", 0}, {"Image2", 3}};
    for (auto const& image : images)
        if (auto* sprite = component<fw::CCSprite>(image.first))
            if (fw::CCTexture2D* texture = cache->addImage(signalImage(bits(image.second))))
                sprite->setTexture(texture);
}
