/*
 * Looks up nodes, tables, texts and dialogs by starting from the layer the current scene shows,
 * and keeps nothing between calls. Tables and label texts are searched for through the whole tree
 * by two recursive helpers; message boxes and dialogs are looked for only among the screen's
 * direct children. Kinds of node are told apart with dynamic_cast, so a missing node and one of
 * another kind both drop out as null. A returned pointer describes the tree of that moment, so a
 * waiting step asks again each tick.
 */
#include "app/ScreenProbe.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "controls/table/TableDataSource.h"
#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/CCString.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNode.h"
#include "shell/ControlLayer.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "shell/ScreenHost.h"

namespace {

ControlLayer* shownScreen() {
    ScreenHost* scene = ScreenHost::current();
    return scene ? scene->getCurrentLayer() : nullptr;
}

/// The list tables under `node`, in drawing order.
void collectTables(fw::CCNode* node, std::vector<fw::extension::CCTableView*>& tables) {
    if (!node) return;
    if (auto* table = dynamic_cast<fw::extension::CCTableView*>(node)) {
        // A table view fed by another kind of data source is not counted, so it does not shift the
        // numbers that scripts use.
        if (dynamic_cast<TableDataSource*>(table->getDataSource())) tables.push_back(table);
    }
    fw::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collectTables(dynamic_cast<fw::CCNode*>(children->objectAtIndex(i)), tables);
}

/// Whether a label showing `text` is visible in the tree under `node` (the node itself included).
bool showsTextUnder(fw::CCNode* node, std::string const& text) {
    // A hidden node ends the search of its whole subtree, since nothing below it can show.
    if (!node || !node->isVisible()) return false;
    if (auto* label = dynamic_cast<fw::CCLabelProtocol*>(node)) {
        if (label->getString() && text == label->getString()) return true;
    }
    fw::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (showsTextUnder(dynamic_cast<fw::CCNode*>(children->objectAtIndex(i)), text)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------------------------------

fw::CCNode* ScreenProbe::child(int tag) {
    ControlLayer* screen = shownScreen();
    return screen ? screen->getChildByTag(tag) : nullptr;
}

fw::CCNode* ScreenProbe::component(std::string const& id) {
    ControlLayer* screen = shownScreen();
    if (!screen) return nullptr;
    // find leaves the map as it is when the id is unknown, where operator[] would add an entry.
    auto it = screen->components->find(id);
    return it == screen->components->end() ? nullptr : it->second;
}

fw::CCNode* ScreenProbe::target(std::string const& target) {
    // "12" goes to the child tagged 12, while "-1", "a12" and an empty name go to the components.
    // A component whose id is all digits cannot be reached this way.
    if (!target.empty() &&
        std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return child(std::atoi(target.c_str()));
    return component(target);
}

fw::extension::CCTableView* ScreenProbe::table(int number) {
    std::vector<fw::extension::CCTableView*> tables;
    collectTables(shownScreen(), tables);
    // The lower bound is tested before the cast, as a negative number would turn into a huge
    // index. With two tables, 1 and 2 give a table, 0 and 3 give null.
    return number >= 1 && size_t(number) <= tables.size() ? tables[size_t(number - 1)] : nullptr;
}

bool ScreenProbe::shown(fw::CCNode& node) {
    for (fw::CCNode* n = &node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScreenProbe::focusIs(fw::CCNode* box) {
    // A null box matches exactly when no text box has the focus.
    return RZ4TextBox::hasFocus == box;
}

// ---------------------------------------------------------------------------------------------------
// Texts and dialogs
// ---------------------------------------------------------------------------------------------------

bool ScreenProbe::showsText(std::string const& text) {
    return showsTextUnder(shownScreen(), text);
}

std::string ScreenProbe::message() {
    ControlLayer* screen = shownScreen();
    fw::CCArray* children = screen ? screen->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* box = dynamic_cast<RZ4MessageBox*>(children->objectAtIndex(i));
        // An inactive or hidden box is passed over, so the first box that is active, visible and
        // titled gives the answer.
        if (!box || !box->isActive() || !box->isVisible()) continue;
        fw::CCString* title = box->getTitleForState(fw::extension::CCControlStateNormal);
        if (title) return title->getCString();
    }
    return {};
}

bool ScreenProbe::dialogSettled(bool showing) {
    // A dialog's only action is its fade.
    ControlLayer* screen = shownScreen();
    fw::CCArray* children = screen ? screen->getChildren() : nullptr;
    bool fading = false;
    bool shows = false;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* dialog = dynamic_cast<RZ4Dialog*>(children->objectAtIndex(i))) {
            // The loop looks at all dialogs without stopping early, since a single one still
            // fading anywhere means the screen has not settled. With no screen nothing fades or
            // shows, so only a question for false is answered true.
            fading = fading || dialog->numberOfRunningActions() > 0;
            shows = shows || (dialog->isShown() && shown(*dialog));
        }
    return !fading && shows == showing;
}
