// RefusedEntry: the one way an owner refuses what the user entered in a text box: it says why, the
// box keeps the text as typed, all of it selected, and the box has the focus to mend it.
//
// Where the reason is said decides when the focus comes back. A dialog says it in its own panel above
// its field, which holds the focus throughout. A screen says it in its message box, or on a panel of
// its own with an "OK"; that message has the keys and touches (Return, Escape, a tap on it or beside
// it end it, and nothing else) and the box gets the focus back the frame after the user closed it,
// until the user mends the text or Escape gives back what the box held. A key that edits (a letter,
// Backspace, Delete, a caret key, a paste) typed while the message box says it closes the message
// and reaches the box, its text selected, so that the key types over it as the selection shows. A screen is
// not left while one of its boxes' refusals is said (the scene asks saidWithin before it switches), so a
// refusal is never dropped unsaid. Held by its owner, next to the box and what says why (which the owner owns
// too); GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

class RZ4Dialog;
class RZ4MessageBox;
class RZ4TextBox;
namespace fw {
class CCNode;
}

class RefusedEntry {
public:
    /// Says a reason, and its cause (may be empty), the owner's way.
    using Say = std::function<void(std::string const& why, std::string const& cause)>;

    /// Says refusals in `messages` (may be null: then nothing is said), placed clear of the box.
    explicit RefusedEntry(RZ4MessageBox* messages);
    /// Says them in the dialog's panel, whose field keeps the focus.
    explicit RefusedEntry(RZ4Dialog* dialog);
    /// Says them through `say`, whose message the user closes: the owner then calls closed().
    explicit RefusedEntry(Say say);
    ~RefusedEntry();
    RefusedEntry(RefusedEntry const&) = delete;
    RefusedEntry& operator=(RefusedEntry const&) = delete;

    /// The entry of `box` is refused for `why`. From the box's handler of an enter or a focus loss,
    /// or later (a dialog's owner judges the text in its own step).
    void refuse(RZ4TextBox* box, std::string const& why, std::string const& cause = {});
    /// What said the last refusal was closed by the user: the box takes the focus back, its text
    /// selected, the next frame.
    void closed();
    /// The box whose refusal is being said, until it is closed; null otherwise.
    RZ4TextBox* box() const { return _box; }
    /// Whether a refusal of a box within `node` (the node or a descendant) is being said.
    static bool saidWithin(fw::CCNode const* node);

private:
    class Keys;  // takes the keys for the box while the message box says its refusal

    void hold(RZ4TextBox* box);
    /// A key typed while the message box says the refusal: the message goes, and the box, focused
    /// with its text selected, takes the key.
    void handOver(std::function<void(RZ4TextBox&)> const& key);

    RZ4MessageBox* _messages = nullptr;  ///< not owned
    RZ4Dialog* _dialog = nullptr;        ///< not owned
    Say _say;
    RZ4TextBox* _box = nullptr;   ///< retained while its refusal is said
    std::unique_ptr<Keys> _keys;  ///< made on the first refusal said in the message box
};
