// RZ4MessageBox: the one-line message panel that screens put over their content.
//
// Short status texts fade out by themselves, and a text may carry its cause on smaller lines under
// it, the panel growing down and up within the screen for as many lines as the cause takes; others
// stay until the screen ends them, optionally
// with a turning busy indicator under the text; modal ones take every touch of the system while
// they are shown. A failure the user must read stays until the user acts: a touch anywhere (which
// is spent on it and reaches nothing beneath), Return or Escape ends it; not the touch that brought
// it (one that ended an edit the message refuses). A key that ends a message is spent on it too
// (keySpent), so a dialog under it does not also act on it. A screen that draws a message on a
// panel of its own closes it the same way through the box (holdForOwnPanel): every message of the
// system closes alike. A message may wait for a running fade
// instead of replacing it. A button with a background and a title but no targets. A screen creates
// one, adds it to itself (which owns it) and calls displayMessage; GUI thread only, the fade's end
// included (it runs from the actions).
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCControlButton.h"
#include "shell/RZ4Message.h"

namespace fw {
class CCLabelBMFont;
class CCSprite;
}  // namespace fw

class RZ4MessageBox : public fw::extension::CCControlButton {
public:
    /// The bits of displayMessage's flags.
    enum Flags : unsigned int {
        kStays = 1,           ///< does not fade out; stays until endMessage
        kModal = 2,           ///< while the box is active it takes every touch
        kBusy = 4,            ///< the busy indicator turns under the text
        kQueue = 8,           ///< waits for a running fade instead of replacing it
        kTransparent = 16,    ///< shown on the transparent background
        kUntilDismissed = 32  ///< stays until a touch, Return or Escape ends it (implies kStays)
    };
    /// The length, in bytes, that screens keep their texts to: most such texts fit the box whole.
    /// The box itself fits any text to its width, keeping its start and end.
    static constexpr size_t kMaxTextBytes = 32;
    /// The opacity a message is shown at: opaque, since the screen's own text must not show
    /// through the box's (a fading message fades from it).
    static constexpr int kShownOpacity = 255;
    /// Tag of the fade sequence among the box's actions.
    static constexpr int kFadeActionTag = 1;
    /// Tag of the cause's label among the box's children.
    static constexpr int kCauseTag = 2;
    /// Ahead of every other handler of the system (the lowest integer plus one).
    static constexpr int kTouchPriority = INT_MIN + 1;
    /// The most characters of a cause ever shown: a unit's whole reply line (up to 512 bytes) and
    /// what names its place before it.
    static constexpr size_t kMaxCauseCharacters = 1024;
    /// The panel keeps this far from the screen's top and bottom edges when it grows.
    static constexpr float kScreenMargin = 16.f;

    // --- Creation ---
    /// A box with the initial title and background (null: a nine-slice "Common/Button.png"),
    /// autoreleased, at opacity 0 until the first message; null when its font cannot be loaded.
    static RZ4MessageBox* create(std::string const& title,
                                 fw::extension::CCScale9Sprite* background = nullptr);
    /// Releases the backgrounds.
    ~RZ4MessageBox() override;

    // --- Messages ---
    /// Shows text with the flags above. Modal, background and busy indicator change at once, also
    /// when the message has to wait. A text wider than the box (less its margins) shows its start
    /// and its end with "..." between them, cut between whole UTF-8 characters.
    void displayMessage(std::string const& text, unsigned int flags);
    /// The same, with `cause` said whole under the text in a smaller font, in lines across the
    /// box: the box grows taller about its centre for them, up to the screen's height less
    /// kScreenMargin at each edge, its text keeping its place under the top edge. Only a cause that
    /// even the tallest box cannot hold (or past kMaxCauseCharacters) shows its start and its end
    /// with "..." between them. A failure names so what went wrong ("Error downloading User 13"
    /// over "the unit has no preset in slot 13"), which the text's one line could not hold. Each
    /// '\n' in the cause starts a line: a failure may carry what else the unit did on further lines.
    void displayMessage(std::string const& text, unsigned int flags, std::string const& cause);
    /// Hides the box and makes it inactive; with `waitForFade` and a fade running, only once that
    /// fade has ended. A waiting message is not touched.
    void endMessage(bool waitForFade);
    /// The normal background becomes the box's own (true) or the transparent one (false).
    void setShowBackground(bool show);
    /// The cause as the box now shows it under the text; empty for none.
    std::string shownCause();
    /// Called once when the user dismisses the message shown now (a touch, Return or Escape); the
    /// next message, or endMessage, drops it.
    void whenDismissed(std::function<void()> action);
    /// Called once when the message shown now goes, whichever way: dismissed by the user (after the
    /// dismissal's action), ended by endMessage (once hidden), replaced by the next message, or with
    /// the box. What holds something while a message says it lets go here.
    void whenGone(std::function<void()> action);
    /// Takes the touches and keys for a message its owner draws on a panel of its own (with an "OK"
    /// of its own), as for a message of the box's that waits for dismissal: a tap on the panel or
    /// beside it, Return or Escape closes it, is spent on it, and calls `closed` once. The box shows
    /// nothing meanwhile; the next message, or endMessage, ends the hold without calling `closed`.
    void holdForOwnPanel(std::function<void()> closed);
    /// Keeps the box clear of `area` (world points) until the next message, so that what the
    /// message speaks of stays in view: it stands beside the area, within the screen, clear of every
    /// other box, button and text where any place allows (ClearPlacement, as a text box's note),
    /// narrower where the full width finds no free place (its text keeps its line, its cause takes
    /// more lines), as tall as its lines and within a small margin of the window's edges. The next
    /// message stands where the box stood before, at its size.
    void keepClearOf(fw::CCRect const& area);

    // --- State ---
    bool isActive() const { return _active; }
    bool isModal() const { return _modal; }
    /// Whether the shown message waits for the user to dismiss it.
    bool awaitsDismissal() const { return _active && _untilDismissed; }
    /// The message waiting for the running fade, or null.
    RZ4Message const* getWaitingMessage() const { return _waiting.get(); }
    fw::CCSprite* getBusyIndicator() const { return _busy; }
    /// Whether the fade sequence runs.
    bool isFading();

    // --- Touch ---
    /// Claims the touch while the box is active and modal. A touch ends a message that waits for
    /// dismissal and is claimed, so nothing beneath acts on it; a touch of the frame the message
    /// was shown in does neither (the touch that caused it is still being handed round).
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// While the wheel turns behind a modal message nothing scrolls.
    bool ccWheelScrolled(fw::CCTouch* pointer, float lines) override;

    // --- Keys ---
    /// Return and Escape end a message that waits for dismissal (its only button), unless the same
    /// press already ended another message.
    void keyEscapeClicked() override;
    void keyReturnClicked() override;
    /// Whether the key press being handed round now ended a message: the other handlers of keys
    /// (a dialog's Escape and Return) leave it alone. Only meaningful from a key handler.
    static bool keySpent();
    /// Targeted at kTouchPriority, swallowing what it claims; a message the user must answer puts
    /// the box first among the handlers of that priority.
    void registerWithTouchDispatcher() override;

private:
    RZ4MessageBox() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
    bool initWithTitleAndBackground(std::string const& title, fw::extension::CCScale9Sprite* background);
    /// Puts the box first among the handlers of its priority, for a message the user must answer.
    void answerFirst();
    /// Shows the message now unless `queue` is set and a fade runs, in which case it waits.
    void enqueue(RZ4Message const& message, bool queue);
    /// Shows the message now, restarting the fade when it fades.
    void show(RZ4Message const& message);
    /// Shows the text as its title, fitted to the box's width.
    void showTitle(std::string const& text);
    /// Shows the cause's lines under the text, or hides them for an empty one, and sizes the box
    /// for them.
    void showCause(std::string const& cause);
    /// Makes the box `height` tall (its width as made) with the text as far under the top edge as
    /// in a box of the standard height.
    void setHeight(float height);
    /// The tallest the box may grow about its centre without leaving the screen.
    float tallestHeight();
    /// The height of the text's line as shown.
    float titleHeight();
    /// Runs from the fade sequence once its fade-out has ended.
    void fadeEnded();
    /// The user ended a message that waited for it.
    void dismiss();
    /// A key ends a message that waits for dismissal, and is spent on it.
    void keyDismisses();
    /// Hides the box at once and makes it inactive, dropping the shown message's actions.
    void hide();
    /// The shown message has gone: its going's action runs, once.
    void gone();

    bool _active = false;
    bool _modal = false;
    bool _untilDismissed = false;
    unsigned int _shownInFrame = 0;  ///< the director's frame count when the message was shown
    std::unique_ptr<RZ4Message> _waiting;
    fw::extension::CCScale9Sprite* _background = nullptr;   ///< retained
    fw::extension::CCScale9Sprite* _transparent = nullptr;  ///< retained
    fw::CCSprite* _busy = nullptr;                          ///< child
    fw::CCLabelBMFont* _cause = nullptr;                    ///< child, made with the first cause
    bool _endAfterFade = false;
    std::function<void()> _dismissed;  ///< what the user's dismissal of the shown message calls
    std::function<void()> _gone;       ///< what the shown message's going calls
    fw::CCPoint _home;                 ///< where the box stood before it kept clear of an area
    float _homeWidth = 0.f;            ///< and how wide it was
    bool _keepingClear = false;
    bool _compact = false;  ///< kept clear of an area: as tall as its lines
    RZ4Message _shownMessage;  ///< the message shown, laid out again as the box is placed
};
