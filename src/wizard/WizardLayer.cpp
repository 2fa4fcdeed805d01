// WizardLayer: the wizard screen's pages.
//
// Index:
//   Tables       - panels, bindings, equipment pages, button ids, texts, signal images
//   Lifecycle    - create, load, unload, buttons connected
//   Per tick     - texts, knob, signal lights
//   Buttons      - events, run modes, menus, choices, data-file operations, group actions
//   Choosers     - binding, selection, choices, brand filter
//   Tunings      - errors, progress, rebuild, action buttons, brand filter
#include "wizard/WizardLayer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include "controls/binding/ControlSVT.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "controls/panel/PanelLoader.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "core/OV4Exception.h"
#include "datafiles/FTPFileManager.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCDirector.h"
#include "graphs/PEQGraph.h"
#include "link/NetPath.h"
#include "shell/LabelFit.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/EquipmentDefinitionBase.h"
#include "wizard/FilterDefinitionBase.h"
#include "wizard/FilterTable.h"
#include "wizard/KnobAdjust.h"
#include "wizard/TuningsDefinitionBase.h"
#include "wizard/TuningsTable.h"

namespace {

// ============================================================================================
// Tables
// ============================================================================================

constexpr int kLastPage = MainScene::WIZARD_OPTIONS_MENU;
constexpr int kLastAutoEQPage = 46;
constexpr int kLastSetupPage = 88;
constexpr char const* kShowAll = EquipmentChooser::SHOW_ALL;
constexpr char const* kCustomGroup = "Custom.Custom";
constexpr int kResultPage = 44;

// The tunings page's notice, as wide as the header's rule (900 of the page's 1024 columns). A list
// of files sits on one line in the band between the tables (whose bottom edge is 130 of the page's
// 768 rows) and the buttons (whose top edge is 100); a failure's reason, shown while the tables are
// hidden, runs down in lines from under the message box's text, and at its longest (kNoticeBytes of
// the widest letters) still ends above the buttons.
constexpr char const* kNoticeFont = "Fonts/HelMid18pt.fnt";
constexpr float kNoticeRow = 115.f / 768.f;
constexpr float kReasonTop = 350.f / 768.f;
constexpr float kNoticeWidth = 900.f / 1024.f;
// The error page's reason: from under the page's title (whose bottom edge is 565 of 768 rows) down
// to above the buttons (top edge 100).
constexpr float kErrorTop = 470.f / 768.f;
constexpr float kErrorBottom = 110.f / 768.f;

/// The result page's curve buttons and the graph switch each one stands for.
struct CurveButton {
    char const* id;
    bool PEQGraph::*shown;
};
const CurveButton kCurveButtons[] = {{"RoomButton", &PEQGraph::showRoom},
                                     {"TargetButton", &PEQGraph::showTarget},
                                     {"ResponseButton", &PEQGraph::showResponse}};

constexpr char const* kWizardState = "Node;Wizard;WizardState";
constexpr char const* kWizardEvent = "Node;Wizard;WizardEvent";
constexpr char const* kWizardRunAll = "Node;Wizard;WizardRunAll";

/// The six output meters, High, Mid, Low left then right: the order of signalHold.
constexpr char const* kOutputMeters[6] = {"HighLeftOutput",  "MidLeftOutput",  "LowLeftOutput",
                                          "HighRightOutput", "MidRightOutput", "LowRightOutput"};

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

/// "VD;object;name" split in three; false unless there are exactly three non-empty names.
bool splitPath(std::string const& path, std::string parts[3]) {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? path.find(';', start) : path.size();
        if (end == std::string::npos) return false;
        parts[i] = path.substr(start, end - start);
        if (parts[i].empty()) return false;
        start = end + 1;
    }
    return path.find(';', parts[0].size() + parts[1].size() + 2) == std::string::npos;
}

/// A text binding of one state variable of the connected unit; a meter also asks for its first
/// reading at once.
OV4GuiSVString* _sv(WizardLayer::Binding const& b) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD(b.virtualDevice)
        .addObject(b.object)
        .setSV(b.stateVariable);
    OV4GuiSVString* binding =
        OV4GuiSVString::create(*ControlLayer::getCtrlMgr(), path, static_cast<std::string*>(nullptr),
                               b.meter ? CT_METER_ON_REQUEST : CT_SUBSCRIBE);
    if (b.meter)
        if (ControlSVT<std::string>* sv = binding->getTypedControlSV()) sv->requestMeterValue(true);
    return binding;
}

/// A decimal number at the start of text (blanks and a unit may follow); false for anything else.
bool readNumber(std::string const& text, double& value) {
    char const* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && (*end == '\0' || *end == ' ');
}

// ============================================================================================
// Buttons
// ============================================================================================

/// Completion of a write: the next write of a chain. File-level, so it outlives the page.
void _changeWizardState(std::string const&, std::string const&, std::string const& state) {
    SVHelper::setSV(kWizardState, state, {});
}

void _setWizardEvent(std::string const&, std::string const&, std::string const& event) {
    SVHelper::setSV(kWizardEvent, event, {});
}

/// The title of every state of a button.
void _buttonSetText(RZ4ControlButton& button, std::string const& text) {
    const fw::extension::CCControlState states[] = {1, 2, 4, 8};
    for (auto state : states)
        if (auto* label = dynamic_cast<fw::CCLabelProtocol*>(button.getTitleLabelForState(state)))
            label->setString(text.c_str());
    for (auto state : states) button.setTitleForState(fw::CCString::create(text), state);
}

FTPFileManager& files() {
    return *FTPFileManager::getInstance();
}

std::string percentText(char const* format, float fraction) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(fraction * 100.f));
    return buffer;
}

void _getListingsDone() {}
void _updateFromCloudDone() {}
void _applyChangesDone() {
    if (ScreenHost* scene = ScreenHost::current())
        if (scene->getRequestedWizardState() == MainScene::WIZARD_MANAGE_TUNINGS)
            scene->requestWizardState(MainScene::WIZARD_SETUP_MENU);
}
void _getListingsProgress(float fraction) {
    WizardLayer::setMessageText(percentText("Initializing... %d%%", fraction).c_str());
}
void _applyChangesProgress(float fraction) {
    WizardLayer::setMessageText(percentText("Applying Changes... %d%%", fraction).c_str());
}
void _updateFromCloudProgress(float fraction) {
    WizardLayer::setMessageText(percentText("Updating From Cloud... %d%%", fraction).c_str());
}
void _getListingsTimeout() {
    files().networkError = true;
}
void _applyChangesTimeout() {
    files().networkError = true;
}
void _updateFromCloudTimeout() {
    files().networkError = true;
}

/// The brand rows: "Show All", then NRV and Tavel when present (in any letter case), then the rest
/// without regard to case.
void fillBrandRows(FilterTable& filter, std::set<std::string, CaseInsensitiveStringComparator> brands) {
    filter.clearItems();
    filter.addItem(kShowAll);
    for (char const* first : {"NRV", "Tavel"}) {
        auto found = brands.find(first);
        if (found == brands.end()) continue;
        filter.addItem(first);
        brands.erase(found);
    }
    for (std::string const& brand : brands) filter.addItem(brand.c_str());
}

/// The filter row selected, "Show All" selected first when none is.
std::string selectedFilterRow(FilterTable& filter) {
    TableDataSource& rows = filter.source;
    if (rows.selectedIndex == TableDataSource::NO_INDEX || rows.selectedIndex >= rows.rows.size()) {
        rows.selectDataElement(FilterDefinitionBase(kShowAll), false);
        return kShowAll;
    }
    return rows.getAtSelected<FilterDefinitionBase>().name;
}

bool sameText(std::string const& a, std::string const& b) {
    const CaseInsensitiveStringComparator less;
    return !less(a, b) && !less(b, a);
}

}  // namespace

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
            if (ChooserPage const* page = chooserPage(subState)) {
                std::string parts[3];
                if (splitPath(page->path, parts)) out.push_back({parts[0], parts[1], parts[2], false});
            }
            break;
    }
    return out;
}

char const* WizardLayer::panelName(int subState) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> table(kLastPage + 1);
        for (int n = 1; n <= MainScene::WIZARD_LAST_UNIT_PAGE; ++n) {
            char const* step = MainScene::wizardStepName(n);
            char const* folder = n <= kLastAutoEQPage  ? "Wizard/EQ/"
                                 : n <= kLastSetupPage ? "Wizard/Setup/"
                                                       : "Wizard/ZRN/";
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

WizardLayer::ChooserPage const* WizardLayer::chooserPage(int subState) {
    for (ChooserPage const& page : kChooserPages)
        if (page.subState == subState) return &page;
    return nullptr;
}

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

bool WizardLayer::adjustText(std::string const& amount, std::string& out) {
    double value = 0.0;
    if (!readNumber(amount, value) || !std::isfinite(value)) return false;
    // The unit's text is not trusted to stay within what an int holds.
    const double magnitude = std::floor(std::fabs(value) + 0.5);
    if (magnitude > static_cast<double>(std::numeric_limits<int>::max())) return false;
    const bool down = !amount.empty() && amount[0] == '-';
    out =
        std::string(down ? "Turn down " : "Turn up ") + std::to_string(static_cast<int>(magnitude)) + " dB.";
    return true;
}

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

const char* WizardLayer::getDisplayName() {
    return "Wizard";
}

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

    pageState = ScreenHost::current() ? ScreenHost::current()->getCurrentWizardState() : 0;
    lastChoiceValue.clear();
    chooserPath.clear();
    chooserChoices.clear();
    selectedBrand.clear();
    selectedGroupName.clear();
    errorShown = false;
    firstMeterIndex = -1;
    for (int& hold : signalHold) hold = 0;

    if (ChooserPage const* page = chooserPage(pageState)) {
        initChooser(chooser, page->path, page->kind);
    } else {
        for (Binding const& b : pageBindings(pageState)) {
            if (b.meter && firstMeterIndex < 0) firstMeterIndex = static_cast<int>(boundSVs.size());
            boundSVs.emplace_back(_sv(b));
        }
    }

    if (pageState == kResultPage) {
        if (auto* graph = component<PEQGraph>("graph")) {
            for (CurveButton const& curve : kCurveButtons) {
                graph->*curve.shown = true;
                if (auto* button = component<RZ4ControlButton>(curve.id)) button->setSelected(true);
            }
        }
    }

    for (auto const& binding : boundSVs) binding->enable(true);
}

void WizardLayer::onUnload() {
    boundSVs.clear();
}

void WizardLayer::onShowPanel(int) {
    std::vector<char const*> const& ids = buttonIds();
    for (int tag = 0; tag < TAG_COUNT; ++tag)
        hookUpButton(ids[tag], tag, cccontrol_selector(WizardLayer::handleButton));
}

template <typename T>
T* WizardLayer::component(char const* id) const {
    if (!components) return nullptr;
    auto found = components->find(id);
    return found == components->end() ? nullptr : dynamic_cast<T*>(found->second);
}

bool WizardLayer::boundText(size_t i, std::string& out) const {
    if (i >= boundSVs.size()) return false;
    try {
        out = boundSVs[i]->getValue();
        return true;
    } catch (OV4::OV4Exception const&) {
        return false;
    }
}

void WizardLayer::setLabel(char const* id, std::string const& text) const {
    if (auto* label = component<fw::CCNode>(id))
        if (auto* protocol = dynamic_cast<fw::CCLabelProtocol*>(label)) protocol->setString(text.c_str());
}

std::string WizardLayer::setting(std::string const& name) const {
    auto found = pageSettings.find(name);
    return found == pageSettings.end() ? std::string() : found->second;
}

// ============================================================================================
// Per tick
// ============================================================================================

void WizardLayer::update(float dt) {
    // Nothing else drives the data-file queue: transfers move only while a wizard page shows.
    files().process();

    auto* chooser = component<EquipmentChooser>("Chooser");
    if (chooserPage(pageState)) {
        updateChooser(chooser, dt);
    } else if (pageState == MainScene::WIZARD_MANAGE_TUNINGS) {
        _updateManageTunings(dt);
    } else {
        updateTexts();
    }
    if (firstMeterIndex >= 0) updateSignalLights();
}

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
            if (auto* knob = component<KnobAdjust>("Knob"))
                if (boundText(0, main) && readNumber(main, level)) knob->set(static_cast<float>(level));
            break;
        }
        case 88:
            if (boundText(0, main)) showError(main);
            break;
        case kResultPage:
            if (auto* graph = component<PEQGraph>("graph"))
                for (CurveButton const& curve : kCurveButtons)
                    if (auto* button = component<RZ4ControlButton>(curve.id))
                        button->setSelected(graph->*curve.shown);
            break;
        default:
            break;
    }
}

void WizardLayer::updateSignalLights() {
    for (int i = 0; i < 6; ++i) {
        double level = kSilentLevel;
        const size_t index = static_cast<size_t>(firstMeterIndex + i);
        std::string text;
        if (boundText(index, text)) {
            if (!readNumber(text, level) || std::isnan(level)) level = kSilentLevel;
            if (ControlSVT<std::string>* sv = boundSVs[index]->getTypedControlSV())
                sv->requestMeterValue(true);
        }
        if (signalHold[i] > 0) --signalHold[i];
        if (level >= kSignalThreshold) signalHold[i] = kSignalHoldTicks;
    }
    auto bits = [this](int first) {
        return (signalHold[first] > 0 ? 4 : 0) | (signalHold[first + 1] > 0 ? 2 : 0) |
               (signalHold[first + 2] > 0 ? 1 : 0);
    };
    fw::CCTextureCache* cache = fw::CCTextureCache::sharedTextureCache();
    const std::pair<char const*, int> images[] = {{"Image1", 0}, {"Image2", 3}};
    for (auto const& image : images)
        if (auto* sprite = component<fw::CCSprite>(image.first))
            if (fw::CCTexture2D* texture = cache->addImage(signalImage(bits(image.second))))
                sprite->setTexture(texture);
}

// ============================================================================================
// Buttons
// ============================================================================================

void WizardLayer::hookUpButton(char const* id, int tag, fw::SEL_CCControlHandler handler) {
    auto* button = component<RZ4ControlButton>(id);
    if (!button) return;
    button->setTag(tag);
    button->addTargetWithActionForControlEvents(this, handler, fw::extension::CCControlEventTouchUpInside);
}

void WizardLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    ScreenHost* scene = ScreenHost::current();
    if (!node || !scene) return;
    const int tag = node->getTag();
    switch (tag) {
        case TAG_NEXT: {
            const std::string state = setting("nextState");
            if (!state.empty())
                scene->setWizardStateSV(state);
            else
                scene->setWizardEventNext();
            break;
        }
        case TAG_BACK: {
            const std::string state = setting("backState");
            if (!state.empty())
                scene->setWizardStateSV(state);
            else
                scene->setWizardEventPrevious();
            break;
        }
        case TAG_CANCEL:
            scene->setWizardEventCancel();
            break;
        case TAG_WIZARD_RUN_ALL:
            startWizard("Wizards", "StartSetupWizard");
            break;
        case TAG_WIZARD_SETUP:
            scene->requestWizardState(MainScene::WIZARD_SETUP_MENU);
            break;
        case TAG_WIZARD_AUTO_EQ:
            startWizard("None", "StartAutoEQ");
            break;
        case TAG_WIZARD_ZRN:
            startWizard("None", "StartZRN");
            break;
        case TAG_WIZARD_OPTIONS:
            scene->requestWizardState(MainScene::WIZARD_OPTIONS_MENU);
            break;
        case TAG_SETUP_RUN_ALL:
            startWizard("Setup", "StartSetupWizard");
            break;
        case TAG_SETUP_INPUT:
            startWizard("None", "StartInput");
            break;
        case TAG_SETUP_GEQ:
            startWizard("None", "StartGEQ");
            break;
        case TAG_SETUP_SPEAKER_AMP:
            startWizard("None", "StartSpeaker");
            break;
        case TAG_SETUP_MANAGE_TUNINGS:
            // A second tap before the page's next tick must not restart the running listing.
            if (files().busy) break;
            files().getListings(_getListingsDone, _getListingsProgress, _getListingsTimeout);
            scene->requestWizardState(MainScene::WIZARD_MANAGE_TUNINGS);
            break;
        case TAG_MENU_BACK:
            scene->requestWizardState(scene->getCurrentWizardState() == MainScene::WIZARD_MANAGE_TUNINGS
                                          ? MainScene::WIZARD_SETUP_MENU
                                          : MainScene::WIZARD_MAIN_MENU);
            break;
        case TAG_MENU_APPLY:
            if (!files().busy)
                files().applyChanges(_applyChangesDone, _applyChangesProgress, _applyChangesTimeout);
            break;
        case TAG_UPDATE_FROM_CLOUD:
            if (!files().busy)
                files().updateFromCloud(_updateFromCloudDone, _updateFromCloudProgress,
                                        _updateFromCloudTimeout);
            break;
        case TAG_ACTION1:
        case TAG_ACTION2:
            setGroupAction(tag - TAG_ACTION1);
            break;
        case TAG_ROOM:
        case TAG_TARGET:
        case TAG_RESPONSE:
            toggleCurve(*node, kCurveButtons[tag - TAG_ROOM].shown);
            break;
        default:
            // The chooser's own Next button has nothing to do, and tags past the table are nobody's.
            if (tag >= TAG_CHOICE1 && tag <= TAG_CHOICE4) chooseAnswer(tag - TAG_CHOICE1 + 1);
            break;
    }
}

void WizardLayer::toggleCurve(fw::CCNode& sender, bool PEQGraph::*shown) {
    auto* graph = component<PEQGraph>("graph");
    auto* button = dynamic_cast<RZ4ControlButton*>(&sender);
    if (!graph || !button) return;
    graph->*shown = !button->isSelected();
    button->setSelected(!button->isSelected());
}

void WizardLayer::startWizard(char const* runAll, char const* state) const {
    const std::string step = state;
    SVHelper::setSV(kWizardRunAll, runAll, [step](std::string const& key, std::string const& value) {
        _changeWizardState(key, value, step);
    });
}

void WizardLayer::chooseAnswer(int number) const {
    const std::string n = std::to_string(number);
    SVHelper::setSV(
        setting("choice" + n + "sv"), setting("choice" + n + "value"),
        [](std::string const& key, std::string const& value) { _setWizardEvent(key, value, "Next"); });
}

void WizardLayer::setGroupAction(int which) {
    const int value = actionValues[which];
    auto& groups = files().itemGroups;
    auto found = groups.find(selectedGroupName);
    if (selectedGroupName.empty() || found == groups.end() || !found->second || value < 0) return;
    found->second->resolution = static_cast<FTPFileManager::ItemGroup::Resolution>(value);
    selectedGroupName.clear();
    if (auto* tunings = component<TuningsTable>("TuningsTable")) tunings->makeDirty();
}

// ============================================================================================
// Choosers
// ============================================================================================

void WizardLayer::initChooser(EquipmentChooser* chooser, std::string const& path, int kind) {
    if (chooser) chooser->kind = kind;
    chooserPath = path;
    std::string parts[3];
    if (path.size() >= 256 || !splitPath(path, parts)) return;
    boundSVs.emplace_back(_sv({parts[0], parts[1], parts[2], false}));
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
        const std::string brand = selectedFilterRow(*filter);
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
        fillBrandRows(*filter, std::set<std::string, CaseInsensitiveStringComparator>(byteOrder.begin(),
                                                                                      byteOrder.end()));
    }
}

// ============================================================================================
// Tunings
// ============================================================================================

void WizardLayer::setMessageText(char const* text) {
    ScreenHost* scene = ScreenHost::current();
    if (!scene || !text) return;
    if (auto* page = dynamic_cast<WizardLayer*>(scene->getCurrentLayer())) page->pendingMessage = text;
}

void WizardLayer::setButtonVisible(char const* id, bool visible) const {
    if (auto* button = component<RZ4ControlButton>(id)) button->setVisible(visible);
}

void WizardLayer::_updateManageTunings(float dt) {
    FTPFileManager& manager = files();
    auto* tunings = component<TuningsTable>("TuningsTable");
    auto* filter = component<FilterTable>("FilterTable");

    if (manager.networkError) {
        std::string reason = manager.failureText;
        if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = char(reason[0] - 'a' + 'A');
        // A peer that refused for good is no network error: the refusal alone is said.
        const bool refused = manager.failureIsRefusal && !reason.empty();
        if (messageBox) {
            messageBox->displayMessage(refused ? reason : std::string("Network error..."),
                                       RZ4MessageBox::kStays | RZ4MessageBox::kTransparent);
            messageBox->setVisible(true);
        }
        // The box holds only the short text; the reason (a refused certificate, a local folder that
        // takes nothing, the store's answer) goes beneath it.
        showNotice(refused ? std::string() : reason, true);
        setButtonVisible("MenuBack", true);
        operationShown = true;
        manager.networkError = false;
        errorShown = true;
        return;
    }
    if (errorShown) return;

    if (!pendingMessage.empty()) {
        if (messageBox) messageBox->displayMessage(pendingMessage, RZ4MessageBox::kTransparent);
        pendingMessage.clear();
    }

    const bool busy = manager.busy;
    if (operationShown && !busy) {
        if (messageBox) messageBox->endMessage(false);
        operationShown = false;
        if (manager.operation == FTPFileManager::GET_LISTINGS ||
            manager.operation == FTPFileManager::UPDATE_FROM_CLOUD)
            rebuildTunings();
        // A listing names the unit's files it could not fetch, as an update names the store's.
        if (manager.operation == FTPFileManager::UPDATE_FROM_CLOUD || !manager.failedDownloads.empty())
            showNotice(notFetchedText(manager.failedDownloads), false);
    } else if (!operationShown && busy) {
        char const* text = manager.operation == FTPFileManager::GET_LISTINGS ? "Initializing... 0%"
                           : manager.operation == FTPFileManager::UPDATE_FROM_CLOUD
                               ? "Updating From Cloud... 0%"
                               : "Applying Changes... 0%";
        if (messageBox) messageBox->displayMessage(text, RZ4MessageBox::kTransparent);
        for (char const* id : {"MenuBack", "MenuApply", "UpdateFromCloud", "Action1", "Action2"})
            setButtonVisible(id, false);
        if (tunings) tunings->setVisible(false);
        if (filter) filter->setVisible(false);
        if (messageBox) messageBox->setVisible(true);
        showNotice("", false);
        operationShown = true;
    }

    if (tunings) updateTuningsActions(dt);
    if (filter) updateTuningsFilter(dt);
}

void WizardLayer::showNotice(std::string const& text, bool wrapped) {
    if (text.empty()) {
        if (notice) notice->setVisible(false);
        return;
    }
    if (!notice) {
        notice = fw::CCLabelBMFont::create("", kNoticeFont);
        if (!notice) return;
        notice->setColor(fw::ccColor3B{255, 200, 120});
        notice->setAlignment(fw::kCCTextAlignmentCenter);
        // A path has no spaces to break at.
        notice->setLineBreakWithoutSpace(true);
        addChild(notice);
    }
    std::string capped = text;
    if (capped.size() > kNoticeBytes) {
        capped.resize(kNoticeBytes + 1);
        capped.resize(LabelFit::withoutLastCharacter(capped));
    }
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    const float width = design.width * kNoticeWidth;
    if (wrapped) {
        notice->setWidth(width);
        notice->setString(capped.c_str());
        notice->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
        notice->setPosition(fw::CCPoint(design.width / 2.f, design.height * kReasonTop));
    } else {
        notice->setWidth(fw::kCCLabelAutomaticWidth);
        LabelFit::fitWidth(*notice, capped, width);
        notice->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
        notice->setPosition(fw::CCPoint(design.width / 2.f, design.height * kNoticeRow));
    }
    notice->setVisible(true);
}

void WizardLayer::showError(std::string const& text) {
    auto* label = component<fw::CCLabelBMFont>("ErrorMessage");
    if (!label || (text == errorText && !errorText.empty())) return;
    errorText = text;
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    label->setWidth(design.width * kNoticeWidth);
    label->setAlignment(fw::kCCTextAlignmentCenter);
    // A file name or path has no spaces to break at.
    label->setLineBreakWithoutSpace(true);
    label->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    label->setPosition(fw::CCPoint(design.width / 2.f, design.height * kErrorTop));
    const float room = design.height * (kErrorTop - kErrorBottom);
    auto fits = [&](std::string const& shown) {
        label->setString(shown.c_str());
        return label->getContentSize().height * label->getScaleY() <= room;
    };
    std::string capped = text;
    if (capped.size() > kNoticeBytes) {
        capped.resize(kNoticeBytes + 1);
        capped.resize(LabelFit::withoutLastCharacter(capped));
    }
    if (fits(capped)) return;
    // The longest start (whole characters) that fits with "..." after it, found by halving.
    std::vector<size_t> cuts;
    for (size_t at = 0; at < capped.size(); ++at)
        if ((static_cast<unsigned char>(capped[at]) & 0xC0) != 0x80) cuts.push_back(at);
    size_t low = 0, high = cuts.size();  // cuts[low] fits; cuts[high] (or the whole) does not
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        if (fits(capped.substr(0, cuts[middle]) + "..."))
            low = middle;
        else
            high = middle;
    }
    label->setString((capped.substr(0, cuts.empty() ? 0 : cuts[low]) + "...").c_str());
}

std::string WizardLayer::notFetchedText(std::vector<std::string> const& names) {
    if (names.empty()) return "";
    std::string text = "Not fetched:";
    for (std::string const& name : names) {
        text += (&name == &names.front() ? " " : ", ") + name;
        // The line shows far less than this; the rest need not be joined.
        if (text.size() > kNoticeBytes) break;
    }
    return text;
}

void WizardLayer::rebuildTunings() {
    auto* tunings = component<TuningsTable>("TuningsTable");
    auto* filter = component<FilterTable>("FilterTable");
    std::set<std::string, CaseInsensitiveStringComparator> names, brands;
    for (auto const& entry : files().itemGroups) {
        if (entry.first == kCustomGroup || !entry.second) continue;
        names.insert(entry.first);
        brands.insert(entry.second->brand);
    }
    if (tunings) {
        tunings->clearItems();
        for (std::string const& name : names) tunings->addItem(name.c_str());
        tunings->setVisible(true);
    }
    for (char const* id : {"MenuBack", "MenuApply", "UpdateFromCloud"}) setButtonVisible(id, true);
    if (filter) {
        fillBrandRows(*filter, brands);
        filter->setVisible(true);
    }
}

void WizardLayer::updateTuningsActions(float dt) {
    auto* tunings = component<TuningsTable>("TuningsTable");
    tunings->update(dt);
    std::string name;
    TableDataSource& rows = tunings->source;
    if (rows.selectedIndex != TableDataSource::NO_INDEX && rows.selectedIndex < rows.rows.size())
        name = rows.getAtSelected<TuningsDefinitionBase>().name;
    if (name == selectedGroupName) return;
    selectedGroupName = name;
    actionValues[0] = actionValues[1] = -1;

    char const* titles[2] = {"", ""};
    auto const& groups = files().itemGroups;
    auto found = groups.find(name);
    if (found != groups.end() && found->second) {
        using Group = FTPFileManager::ItemGroup;
        auto offer = [&](int which, char const* title, int value) {
            titles[which] = title;
            actionValues[which] = value;
        };
        const int resolution = found->second->resolution;
        switch (found->second->state) {
            case Group::HAS_UPDATE:
                if (resolution == Group::LOAD)
                    offer(0, "Don't Change", Group::NO_CHANGE);
                else
                    offer(0, "Update", Group::LOAD);
                if (resolution == Group::REMOVE)
                    offer(1, "Don't Change", Group::NO_CHANGE);
                else
                    offer(1, "Remove", Group::REMOVE);
                break;
            case Group::LOADED:
                if (resolution == Group::REMOVE)
                    offer(0, "Don't Change", Group::NO_CHANGE);
                else
                    offer(0, "Remove", Group::REMOVE);
                break;
            case Group::NOT_LOADED:
                if (resolution == Group::LOAD)
                    offer(0, "Don't Change", Group::NO_CHANGE);
                else
                    offer(0, "Load", Group::LOAD);
                break;
            default:
                break;
        }
    }
    char const* ids[2] = {"Action1", "Action2"};
    for (int i = 0; i < 2; ++i) {
        if (auto* button = component<RZ4ControlButton>(ids[i])) {
            button->setVisible(actionValues[i] != -1);
            _buttonSetText(*button, titles[i]);
        }
    }
}

void WizardLayer::updateTuningsFilter(float dt) {
    auto* filter = component<FilterTable>("FilterTable");
    filter->update(dt);
    const std::string brand = selectedFilterRow(*filter);
    if (brand == selectedBrand) return;
    selectedBrand = brand;
    auto* tunings = component<TuningsTable>("TuningsTable");
    if (!tunings) return;
    tunings->clearItems();
    std::set<std::string, CaseInsensitiveStringComparator> names;
    for (auto const& entry : files().itemGroups) {
        if (entry.first == kCustomGroup || !entry.second) continue;
        // The brand rows merge brands that differ only in case, so a row stands for all of them.
        if (brand == kShowAll || sameText(entry.second->brand, brand)) names.insert(entry.first);
    }
    for (std::string const& name : names) tunings->addItem(name.c_str());
}
