// WizardLayer's manage-tunings page: the data-file manager's operations shown as they run (progress,
// errors and what could not be fetched), the tunings rows rebuilt when a listing ends, the action
// buttons that fit the selected group and the brand filter.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/widgets/RZ4ControlButton.h"
#include "datafiles/FTPFileManager.h"
#include "framework/model/base/CCString.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/FilterTable.h"
#include "wizard/TuningsDefinitionBase.h"
#include "wizard/TuningsTable.h"
#include "wizard/WizardLayer.h"

namespace {

constexpr char const* kCustomGroup = "Custom.Custom";

// The notice, as wide as the header's rule. A list of files sits on one line in the band between
// the tables (whose bottom edge is 130 of the page's 768 rows) and the buttons (whose top edge is
// 100), as many whole entries as it holds after their count; the files a failed operation left
// unchanged, shown while the tables are hidden, run down in lines from under the message box and
// its cause to above the buttons.
constexpr char const* kNoticeFont = "Fonts/HelMid18pt.fnt";
constexpr float kNoticeRow = 115.f / 768.f;
constexpr float kNoticeReasonTop = 350.f / 768.f;
constexpr float kButtonsTop = 100.f / 768.f;
constexpr float kNoticeGap = 8.f;

/// The title of every state of a button.
void _buttonSetText(RZ4ControlButton& button, std::string const& text) {
    const fw::extension::CCControlState states[] = {1, 2, 4, 8};
    for (auto state : states)
        if (auto* label = dynamic_cast<fw::CCLabelProtocol*>(button.getTitleLabelForState(state)))
            label->setString(text.c_str());
    for (auto state : states) button.setTitleForState(fw::CCString::create(text), state);
}

bool sameBrandIgnoringCase(std::string const& a, std::string const& b) {
    const CaseInsensitiveStringComparator less;
    return !less(a, b) && !less(b, a);
}

}  // namespace

void WizardLayer::setMessageText(char const* text) {
    ScreenHost* scene = ScreenHost::current();
    if (!scene || !text) return;
    if (auto* page = dynamic_cast<WizardLayer*>(scene->getCurrentLayer())) page->pendingMessage = text;
}

std::optional<WizardLayer::AppliedChanges> WizardLayer::appliedNotice;

WizardLayer::AppliedChanges WizardLayer::appliedChanges(FTPFileManager const& manager) {
    // What applyChanges asked for: an upload of each item to load (an older unit copy then gives
    // way to it), a removal of each unit copy of a group to remove. An apply that ended well had
    // every one of them taken.
    using Group = FTPFileManager::ItemGroup;
    using Info = FTPFileManager::ItemInfo;
    AppliedChanges changes;
    for (auto const& entry : manager.itemGroups) {
        if (!entry.second) continue;
        for (Info const* info : entry.second->items) {
            if (!info) continue;
            if (entry.second->resolution == Group::REMOVE && info->unit) ++changes.removed;
            if (entry.second->resolution == Group::LOAD && info->local &&
                (info->state == Info::OLDER_ON_UNIT || info->state == Info::NOT_ON_UNIT))
                ++changes.loaded;
        }
    }
    return changes;
}

std::string WizardLayer::changesDoneText(int loaded, int removed) {
    auto files = [](int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    if (loaded == 0 && removed == 0) return "";
    if (loaded == 0) return files(removed) + " removed from the unit";
    std::string text = files(loaded) + " loaded onto the unit";
    if (removed > 0) text += ", " + std::to_string(removed) + " removed from it";
    return text;
}

void WizardLayer::noteChangesApplied() {
    appliedNotice = appliedChanges(dataFiles());
}

void WizardLayer::setButtonVisible(char const* id, bool visible) const {
    if (auto* button = component<RZ4ControlButton>(id)) button->setVisible(visible);
}

void WizardLayer::_updateManageTunings(float dt) {
    FTPFileManager& manager = dataFiles();
    auto* tunings = component<TuningsTable>("TuningsTable");
    auto* filter = component<FilterTable>("FilterTable");

    if (manager.networkError) {
        showFailure(manager);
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
        // A listing names the unit's files it could not fetch (or remove), as an update names the
        // store's.
        if (manager.operation == FTPFileManager::UPDATE_FROM_CLOUD || !manager.failedDownloads.empty() ||
            !manager.failedChanges.empty())
            showFileList(manager.failedDownloads, manager.failedChanges);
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

void WizardLayer::showFailure(FTPFileManager const& manager) {
    // The box's one line says what kind of failure it was, fitted as every title is; what went
    // wrong goes whole under it, in as many lines as it takes. The unit that answered no, and a
    // listing longer than it takes, are no network errors.
    std::string cause = manager.failureText;
    const std::string refusal = "the unit refused: ";
    char const* title = kNetworkErrorText;
    if (manager.failureIsRefusal) {
        title = kRefusedText;
        if (cause.compare(0, refusal.size(), refusal) == 0) cause.erase(0, refusal.size());
    } else if (manager.failureIsListingCap) {
        title = kListingCapText;
    }
    if (!cause.empty() && cause[0] >= 'a' && cause[0] <= 'z') cause[0] = char(cause[0] - 'a' + 'A');
    if (messageBox) {
        messageBox->displayMessage(title, RZ4MessageBox::kStays | RZ4MessageBox::kTransparent, cause);
        messageBox->setVisible(true);
    }
    // Beneath the box, the files the unit refused to take or remove when the others went on.
    showNotice(failedFilesText("Not changed", manager.failedChanges), true);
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
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    const float width = design.width * kReasonWidth;
    if (wrapped) {
        // Under the message box, which grows with the lines of its cause, and above the buttons.
        float top = design.height * kNoticeReasonTop;
        if (messageBox && messageBox->isVisible())
            top = std::min(top, messageBox->convertToWorldSpace(fw::CCPointZero).y - kNoticeGap);
        const float bottom = design.height * kButtonsTop + kNoticeGap;
        notice->setWidth(width);
        LabelFit::fitHeight(*notice, text, std::max(top - bottom, 0.f), kNoticeBytes);
        notice->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
        notice->setPosition(fw::CCPoint(design.width / 2.f, top));
    } else {
        notice->setWidth(fw::kCCLabelAutomaticWidth);
        LabelFit::fitWidth(*notice, text, width, kNoticeBytes);
        notice->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
        notice->setPosition(fw::CCPoint(design.width / 2.f, design.height * kNoticeRow));
    }
    notice->setVisible(true);
}

void WizardLayer::showFileList(std::vector<std::string> const& notFetched,
                               std::vector<std::string> const& notChanged) {
    std::vector<std::string> entries = notFetched;
    entries.insert(entries.end(), notChanged.begin(), notChanged.end());
    if (entries.empty()) {
        showNotice("", false);
        return;
    }
    const char* heading = notChanged.empty()   ? "Not fetched"
                          : notFetched.empty() ? "Not changed"
                                               : "Not fetched or changed";
    const size_t count = entries.size();
    // "HEADING (COUNT): FIRST, SECOND, and N more": the count first, so that a cut never hides it.
    auto withFirst = [&](size_t shown) {
        std::string text = heading;
        if (count > 1) text += " (" + std::to_string(count) + ")";
        text += ":";
        for (size_t i = 0; i < shown; ++i) text += (i == 0 ? " " : ", ") + entries[i];
        if (shown < count) text += ", and " + std::to_string(count - shown) + " more";
        return text;
    };
    showNotice(withFirst(1), false);
    if (!notice) return;
    if (notice->getString() != withFirst(1)) {
        // Even one entry is wider than the line, which cuts its cause: the message box says them
        // all whole, until the user has read them.
        std::string all;
        for (std::string const& entry : entries) all += (all.empty() ? "" : ", ") + entry;
        std::string title = heading;
        if (count > 1) title += " (" + std::to_string(count) + ")";
        if (messageBox) messageBox->displayMessage(title, RZ4MessageBox::kUntilDismissed, all);
        return;
    }
    const float width = fw::CCDirector::sharedDirector()->getWinSize().width * kReasonWidth;
    // Whole entries while they fit: a longer start never takes less room.
    size_t shown = 1;
    while (shown < count) {
        const std::string longer = withFirst(shown + 1);
        if (longer.size() > kNoticeBytes) break;
        notice->setString(longer.c_str());
        if (notice->getContentSize().width > width) break;
        ++shown;
    }
    notice->setString(withFirst(shown).c_str());
}

std::string WizardLayer::failedFilesText(char const* heading, std::vector<std::string> const& names) {
    if (names.empty()) return "";
    std::string text = std::string(heading) + ":";
    for (std::string const& name : names) {
        text += (&name == &names.front() ? " " : ", ") + name;
        // The notice shows at most kNoticeBytes; the rest need not be joined.
        if (text.size() > kNoticeBytes) break;
    }
    return text;
}

void WizardLayer::rebuildTunings() {
    auto* tunings = component<TuningsTable>("TuningsTable");
    auto* filter = component<FilterTable>("FilterTable");
    std::set<std::string, CaseInsensitiveStringComparator> names, brands;
    for (auto const& entry : dataFiles().itemGroups) {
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
        filter->fillBrands(brands);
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
    auto const& groups = dataFiles().itemGroups;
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
    const std::string brand = filter->selectedBrand();
    if (brand == selectedBrand) return;
    selectedBrand = brand;
    auto* tunings = component<TuningsTable>("TuningsTable");
    if (!tunings) return;
    tunings->clearItems();
    std::set<std::string, CaseInsensitiveStringComparator> names;
    for (auto const& entry : dataFiles().itemGroups) {
        if (entry.first == kCustomGroup || !entry.second) continue;
        // The brand rows merge brands that differ only in case, so a row stands for all of them.
        if (brand == EquipmentChooser::SHOW_ALL || sameBrandIgnoringCase(entry.second->brand, brand))
            names.insert(entry.first);
    }
    for (std::string const& name : names) tunings->addItem(name.c_str());
}
