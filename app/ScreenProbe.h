// ScreenProbe: what a test script asks of the screen the scene shows (its nodes, tables, message
// box and dialogs), read from the node tree as it stands.
//
// Every question is about the current screen of the running scene; with no scene or no screen the
// answer is "none" (null, false or ""). Main thread only.
#pragma once

#include <string>

namespace fw {
class CCNode;
namespace extension {
class CCTableView;
}
}  // namespace fw

class ScreenProbe {
public:
    ScreenProbe() = delete;

    // --- Nodes ---
    /// The shown screen's child with that tag, or null.
    static fw::CCNode* child(int tag);
    /// The shown screen's component with that id, or null.
    static fw::CCNode* component(std::string const& id);
    /// A number: the shown screen's child with that tag; otherwise its component with that id.
    static fw::CCNode* target(std::string const& target);
    /// The shown screen's list table `number` (1 for the first in drawing order), or null.
    static fw::extension::CCTableView* table(int number);
    /// Whether the node and every parent are visible.
    static bool shown(fw::CCNode& node);
    /// Whether `box` (null: no box at all) holds the text boxes' focus.
    static bool focusIs(fw::CCNode* box);

    // --- Texts and dialogs ---
    /// Whether a visible label of the shown screen shows `text`.
    static bool showsText(std::string const& text);
    /// The text of the shown screen's active message box, or "" when none shows one.
    static std::string message();
    /// Whether the shown screen's dialogs have settled: none fading, and one shown or none as asked.
    static bool dialogSettled(bool showing);
};
