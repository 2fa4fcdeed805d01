/*
 * Writes the current screen as text, one line per named component, tagged child and non-empty
 * label, each with its rectangle and whether it shows. The first two passes also record a name for
 * each node they list; the third walks the whole tree and uses those names to find the owner of
 * each text, so it has to come last. Positions count from the top left, with y growing downwards.
 */
#include "app/FrameDump.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include "framework/model/base/CCArray.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/ControlLayer.h"
#include "shell/ScreenHost.h"

bool FrameDump::write(std::string const& file) {
    ScreenHost* scene = ScreenHost::current();
    ControlLayer* screen = scene ? scene->getCurrentLayer() : nullptr;
    if (!screen) return false;
    std::ofstream out(file);
    const float height = fw::CCDirector::sharedDirector()->getWinSize().height;
    std::map<fw::CCNode const*, std::string> names;
    // Writes name, left, top, width, height and 1 or 0 for shown, leaving the line open so that
    // the text pass can append to it. World y grows upwards: with a height of 768, corners at y
    // 100 and 140 give top 628 and height 40. Taking min, max and abs keeps this right when a node
    // is flipped.
    auto write = [&](std::string const& name, fw::CCNode& node) {
        const fw::CCSize size = node.getContentSize();
        const fw::CCPoint a = node.convertToWorldSpace(fw::CCPoint(0.f, 0.f));
        const fw::CCPoint b = node.convertToWorldSpace(fw::CCPoint(size.width, size.height));
        bool shows = true;
        // A node shows only if it and all its ancestors are visible; the walk stops at the first
        // hidden one.
        for (fw::CCNode* n = &node; n && shows; n = n->getParent()) shows = n->isVisible();
        out << name << ' ' << std::min(a.x, b.x) << ' ' << height - std::max(a.y, b.y) << ' '
            << std::abs(b.x - a.x) << ' ' << std::abs(b.y - a.y) << ' ' << (shows ? 1 : 0);
    };
    if (screen->components)
        for (auto const& [id, node] : *screen->components)
            if (node) {
                write(id, *node);
                out << '\n';
                names.emplace(node, id);
            }
    // Screens built without a panel file name their parts by tag.
    fw::CCArray* children = screen->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = dynamic_cast<fw::CCNode*>(children->objectAtIndex(i));
        if (node && node->getTag() >= 0) {
            write("#" + std::to_string(node->getTag()), *node);
            out << '\n';
            // emplace() keeps an existing entry, so a child already listed as a component keeps
            // its id as owner name, though it gets a second line here.
            names.emplace(node, "#" + std::to_string(node->getTag()));
        }
    }
    // The texts, with the component each belongs to: a picture's marker must leave them readable,
    // and a component's frame must hold the texts it draws.
    std::function<void(fw::CCNode*)> texts = [&](fw::CCNode* node) {
        // Null for nodes that are not labels; those write nothing but are still searched for
        // children.
        auto* label = dynamic_cast<fw::CCLabelProtocol*>(node);
        if (label && label->getString() && *label->getString()) {
            std::string owner = "-";
            // Starts at the label itself, so a label that is a component owns its own text. The
            // nearest named ancestor wins, and "-" remains when there is none below the screen.
            for (fw::CCNode* n = node; n && n != screen; n = n->getParent()) {
                auto found = names.find(n);
                if (found != names.end()) {
                    owner = found->second;
                    break;
                }
            }
            std::string shown = label->getString();
            // Keeps each text on one line. It is the last field, so its spaces cannot be mistaken
            // for separators.
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            write("text", *node);
            out << ' ' << owner << ' ' << shown << '\n';
        }
        fw::CCArray* below = node->getChildren();
        for (unsigned int i = 0; below && i < below->count(); ++i)
            if (auto* child = dynamic_cast<fw::CCNode*>(below->objectAtIndex(i))) texts(child);
    };
    texts(screen);
    // Flushing brings out write errors still held back by the buffer. A file that could not be
    // opened also ends here as false.
    return bool(out.flush());
}
