// RZ4Dialog: the modal dialog of the system, over a dimmed screen.
//
// A panel with a title, an optional one-line text box and the buttons "OK" and "Cancel". It decides
// nothing itself: the buttons, and Return in the text box, call one action of the owning screen
// with the pressed control as sender, and the screen tells them apart by the tags it gave at
// creation; it then reads the text, checks it and hides the dialog. "OK" after input the text box
// refused first says what the entry comes to, as Return does, and the next "OK" takes it. While shown the
// dialog takes every touch of the system and hands each one to the control that claimed its start, and the
// keyboard's Escape acts as "Cancel" and Return (where the text box does not take it) as "OK". While
// shown its text box keeps the keyboard whatever is touched or entered, so nothing typed is lost and
// Return never presses "OK" behind an empty field's back. A reason (why an entry was refused) can be
// shown in the panel above the text box; so is what the text box refuses as it is typed (a character
// a name cannot hold), in place of the box's own note, so that it keeps within the panel. Created
// hidden by a screen, which adds it to itself (and so owns it); GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLayerColor.h"

class RZ4ControlButton;  // the OK and Cancel buttons
class RZ4MessageBox;     // the box the dialog ends when it opens
class RefusedEntry;      // how the dialog refuses its field's text

namespace fw {
class CCLabelBMFont;
class CCTouchDelegate;
}  // namespace fw

class RZ4Dialog : public fw::CCLayerColor {
public:
    /// The owner's action: a member of the target taking the sender and the event.
    using Action = void (fw::CCObject::*)(fw::CCObject*, unsigned int);

    /// The edit-box tag that makes a dialog without text box.
    static constexpr int kNoTextBox = -1;
    static constexpr int kPanelTag = 101;
    static constexpr int kShadowTag = 102;
    /// The dimming's opacity while shown.
    static constexpr int kShownOpacity = 170;

    // --- Creation ---
    /// A hidden dialog (see init), autoreleased; null when it cannot be made (its font or buttons
    /// cannot be loaded). The caller adds it to its screen.
    static RZ4Dialog* create(fw::CCNode& target, fw::CCPoint const& centre, Action action, int okTag,
                             int cancelTag, int editBoxTag, std::string const& title,
                             std::string const& placeholder, RZ4TextBox::RZ4TextBoxInputMode inputMode,
                             int z);
    /// Builds the full-screen dimming (opacity 0), the panel centred on `centre` (450 x 225 with a
    /// text box, 400 x 175 without) with its shadow, title, "OK" and "Cancel" and, unless the
    /// edit-box tag is -1, the text box whose Return calls the action. Panel hidden, touch off.
    using fw::CCLayerColor::init;
    virtual bool init(fw::CCNode& target, fw::CCPoint const& centre, Action action, int okTag, int cancelTag,
                      int editBoxTag, std::string const& title, std::string const& placeholder,
                      RZ4TextBox::RZ4TextBoxInputMode inputMode, int z);
    ~RZ4Dialog() override;

    // --- Showing ---
    /// Shown: ends the linked error box at once, clears the reason, applies the content and title,
    /// takes touches, enables the buttons, fades the dimming in and gives the text box the focus,
    /// held until the dialog hides. Hidden: the
    /// opposite; the text box keeps its text but loses the focus, so Return no longer reaches the
    /// owner. With a text box a null content empties it and content the input mode refuses leaves it
    /// empty; a null title keeps the title.
    void show(bool show, std::string const* content = nullptr, std::string const* title = nullptr);
    bool isShown() const { return _shown; }

    // --- Text ---
    /// The text box's text (empty without a text box); the two are the same.
    std::string getString() const;
    std::string getContentText() const;
    /// Whether the text box's whole text matches its input mode.
    bool isComplete() const;
    void clearContentText();
    void setContentText(std::string const& text);
    /// Shows one '*' per character.
    void setSecureTextEntry(bool secure);
    /// Shows why an entry was refused above the text box; an empty text removes it. The panel grows
    /// upward to make room, so the text box and the buttons keep their place on the screen, unless it
    /// would reach the menu bar: then it comes down as far as it must, and a reason too long for the
    /// window loses its end to "...". Kept until the text box's text is edited, the dialog is shown or
    /// hidden, or the next showReason. The text box's own refusal, shown the same way, stays through
    /// further edits until the box's entry ends (Return, after the owner's action has run).
    void showReason(std::string const& text);
    std::string getReason() const;
    /// The owner refuses the field's text, as every owner refuses an entry: the reason is shown
    /// (showReason), and the field keeps the text, all of it selected, with the focus, so that one
    /// key mends it.
    void refuseEntry(std::string const& reason);
    /// Stores the placeholder text and puts it into the text box as its content.
    void setPlacheHolderText(std::string const& text);
    void clearPlaceHolderText();

    // --- Layout ---
    /// The panel and its shadow take the height (their width stays); the title stays 33 points
    /// below the panel's top. A dialog with a text box grows taller than that when its title,
    /// wrapped between words, would otherwise come down to the box.
    void setDialogHeight(float height);

    // --- Links and tags ---
    /// The message box the dialog ends when it opens (not owned); null unlinks it.
    void attachErrorDialog(RZ4MessageBox* box) { _errorBox = box; }
    void setOkTag(int tag);
    void setCancelTag(int tag);
    void setEditBoxTag(int tag);

    // --- Touch ---
    /// Claims every touch. While shown, hands it to OK, Cancel and the text box (which never
    /// claims) and remembers the one that claimed it; the text box then has the focus.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// While shown, only the control that claimed the touch's start sees its moves and end.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Targeted at priority -2147483647, swallowing what it claims; registered only while shown.
    void registerWithTouchDispatcher() override;
    /// While shown the wheel scrolls nothing behind the dialog.
    bool ccWheelScrolled(fw::CCTouch* pointer, float lines) override;

    // --- Keys ---
    /// While shown: Escape presses "Cancel", Return presses "OK" (the owner's action with that
    /// button as sender), unless the key closes a message shown over the dialog (the linked error
    /// box's, or any that the key ended): the next press reaches the dialog. Return reaches here
    /// only while no text box has the keyboard.
    void keyEscapeClicked() override;
    void keyReturnClicked() override;

    // --- Inspection ---
    fw::CCLayerColor* getPanel() const { return _panel; }
    fw::CCLayerColor* getShadow() const { return _shadow; }
    RZ4ControlButton* getOkButton() const { return _ok; }
    RZ4ControlButton* getCancelButton() const { return _cancel; }
    /// Null for a dialog without text box.
    RZ4TextBox* getTextBox() const { return _textBox; }
    fw::CCLabelBMFont* getTitleLabel() const { return _title; }
    std::string const& getPlaceholderText() const { return _placeholder; }

private:
    RZ4Dialog() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
    void applyContent(std::string const* content);
    /// Whether the key being handed round is a message's, not the dialog's.
    bool keyForAMessage() const;
    /// The text box's text changed: a shown reason no longer applies, unless it is the box's refusal
    /// of this entry.
    void textChanged(fw::CCObject* sender, unsigned int event);
    /// The text box refused input (its reason is shown), or its entry ended (its reason goes).
    void boxRefusal(fw::CCObject* sender, unsigned int event);
    /// "OK" pressed: the owner's action with "OK" as sender, unless the text box first says what a
    /// refused entry comes to (confirmEntry), as its first Return would.
    void okPressed(fw::CCObject* sender, unsigned int event);
    void applyHeight(float height);
    /// The panel at its set height, or taller when the title or a reason would come down to the text
    /// box; within the window and below the menu bar.
    void makeRoomForTitle();

    bool _noTextBox = false;
    bool _shown = false;
    fw::CCLayerColor* _panel = nullptr;    ///< child
    fw::CCLayerColor* _shadow = nullptr;   ///< child of the panel
    RZ4ControlButton* _ok = nullptr;       ///< child of the panel
    RZ4ControlButton* _cancel = nullptr;   ///< child of the panel
    RZ4TextBox* _textBox = nullptr;        ///< child of the panel, or null
    fw::CCLabelBMFont* _title = nullptr;   ///< child of the panel
    fw::CCLabelBMFont* _reason = nullptr;  ///< child of the panel, made on the first reason
    std::string _reasonText;               ///< the reason as given, before any cut
    bool _reasonFromBox = false;           ///< the reason shown is the text box's refusal
    float _height = 0.f;                   ///< the panel's height as made or set, before any growth
    float _centreY = 0.f;                  ///< where the panel's centre is without a reason
    std::string _placeholder;
    RZ4MessageBox* _errorBox = nullptr;         ///< not owned
    fw::CCTouchDelegate* _claimedBy = nullptr;  ///< the control that claimed the current touch
    std::unique_ptr<RefusedEntry> _refusal;
    fw::CCNode* _target = nullptr;  ///< the owning screen, whose action the buttons call
    Action _action = nullptr;
};
