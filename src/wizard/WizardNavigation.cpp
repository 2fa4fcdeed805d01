// WizardLayer's buttons: connected when the page's panel shows, each press handled by its tag. They
// move the unit's wizard on (events, step names, run modes, answers), open the application's own
// menu pages, start the data-file operations of the manage-tunings page, set a tunings group's
// action and switch the result graph's curves. Nothing here waits: the unit's next step replaces
// the page.
#include <cstdio>
#include <string>

#include "controls/binding/SVHelper.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "datafiles/FTPFileManager.h"
#include "graphs/PEQGraph.h"
#include "shell/MainScene.h"
#include "wizard/TuningsTable.h"
#include "wizard/WizardLayer.h"

namespace {

constexpr char const* kWizardState = "Node;Wizard;WizardState";
constexpr char const* kWizardEvent = "Node;Wizard;WizardEvent";
constexpr char const* kWizardRunAll = "Node;Wizard;WizardRunAll";

/// Completion of a write: the next write of a chain. File-level, so it outlives the page.
void _changeWizardState(std::string const&, std::string const&, std::string const& state) {
    SVHelper::setSV(kWizardState, state, {});
}

void _setWizardEvent(std::string const&, std::string const&, std::string const& event) {
    SVHelper::setSV(kWizardEvent, event, {});
}

std::string progressPercentText(char const* format, float fraction) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(fraction * 100.f));
    return buffer;
}

void _getListingsDone() {}
void _updateFromCloudDone() {}
void _applyChangesDone() {
    WizardLayer::noteChangesApplied();
    if (ScreenHost* scene = ScreenHost::current())
        if (scene->getRequestedWizardState() == MainScene::WIZARD_MANAGE_TUNINGS)
            scene->requestWizardState(MainScene::WIZARD_SETUP_MENU);
}
void _getListingsProgress(float fraction) {
    WizardLayer::setMessageText(progressPercentText("Initializing... %d%%", fraction).c_str());
}
void _applyChangesProgress(float fraction) {
    WizardLayer::setMessageText(progressPercentText("Applying Changes... %d%%", fraction).c_str());
}
void _updateFromCloudProgress(float fraction) {
    WizardLayer::setMessageText(progressPercentText("Updating From Cloud... %d%%", fraction).c_str());
}
// Whichever operation timed out, the page shows the network error and freezes.
void _operationTimedOut() {
    FTPFileManager::getInstance()->networkError = true;
}

}  // namespace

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
            if (dataFiles().busy) break;
            dataFiles().getListings(_getListingsDone, _getListingsProgress, _operationTimedOut);
            scene->requestWizardState(MainScene::WIZARD_MANAGE_TUNINGS);
            break;
        case TAG_MENU_BACK:
            scene->requestWizardState(scene->getCurrentWizardState() == MainScene::WIZARD_MANAGE_TUNINGS
                                          ? MainScene::WIZARD_SETUP_MENU
                                          : MainScene::WIZARD_MAIN_MENU);
            break;
        case TAG_MENU_APPLY:
            if (!dataFiles().busy)
                dataFiles().applyChanges(_applyChangesDone, _applyChangesProgress, _operationTimedOut);
            break;
        case TAG_UPDATE_FROM_CLOUD:
            if (!dataFiles().busy)
                dataFiles().updateFromCloud(_updateFromCloudDone, _updateFromCloudProgress,
                                            _operationTimedOut);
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
    auto& groups = dataFiles().itemGroups;
    auto found = groups.find(selectedGroupName);
    if (selectedGroupName.empty() || found == groups.end() || !found->second || value < 0) return;
    found->second->resolution = static_cast<FTPFileManager::ItemGroup::Resolution>(value);
    selectedGroupName.clear();
    if (auto* tunings = component<TuningsTable>("TuningsTable")) tunings->makeDirty();
}
