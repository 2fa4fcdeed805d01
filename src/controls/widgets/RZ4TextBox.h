// RZ4TextBox: the one-line text entry field of panels and dialogs.
//
// Draws a solid background, the text (or its placeholder while empty) on the middle line of a
// horizontally scrolling view, and while focused a blinking caret bar and an accent frame on a
// lifted background. Its input mode names a regular expression: typed input is kept only while
// the whole text can still become a match (an IPv4 address takes any digits and dots up to its
// longest length, so a mistyped number stays visible rather than losing a digit), and a box that
// loses the focus with a text that is not a full match is emptied. The numeric and decimal modes
// make a number box: it keeps every key typed and, as the entry ends, takes the text whole as one
// figure or refuses it whole (NumberEntry), never making another number of its digits; a refused
// text gives way to the text from before the edit, and the owner says why. The decimal mode takes
// a typed ',' as its decimal point, so a figure typed the German way means what it says.
// The box is placed by its centre and draws inside its content rectangle. At most one box
// of the program holds the focus (hasFocus); typed text reaches it through the framework's
// text-input dispatcher. A touch outside the focused box ends its focus before any other handler
// acts on the touch, so what was typed is reported first. What happens is reported to handlers
// registered per event flag. Owned by its parent node; GUI thread only.
//
// Text is UTF-8. The character count is in bytes; the caret and the selection always stand
// between whole characters, and the secure mask shows one '*' per character.
//
// Editing as on a desktop: typing, pasting and deleting act at the caret. Left and Right move it a
// character, Home and End to the text's ends; with Shift they select from where the selection
// began (the anchor), without Shift they end a selection (Left at its start, Right at its end). A
// touch places the caret at the character boundary nearest to it, also the touch that gives the
// box the focus; a second touch at the same place within kDoubleClickSeconds, with no key between,
// selects the word under it. Focus given otherwise puts the caret after the text, except Tab,
// which selects the whole text so that typing replaces it. Typing or a paste replaces a selection,
// Backspace and Delete remove it; select all, copy, cut and paste go through the framework's
// clipboard (a pasted text passes the same rules as a typed one; a secure box lets nothing out).
// The view scrolls sideways to keep the caret in sight.
//
// Refusals are said. Input the box does not take in whole or in part (a key or paste its mode
// refuses, a name past kLongestName characters or with characters a name cannot hold, a pasted
// line of more than CCIMEDispatcher::kLongestPaste characters, a paste of which nothing is left,
// a clipboard that could not be read) sets refusalText(), which names the character refused where
// one is to blame, and sends kRZ4TextBoxEventInputRefused; the box itself shows the reason in a note
// next to it, wrapped within the room it is given (the window unless its owner says), in the
// screens' font, so every owner's screen says it without code of its own. The text then differs
// from what was typed, and the note stays while the edit lasts: through further keys, until the
// entry is taken (Return, the end of the focus: Tab, a touch elsewhere), given up (Escape, a text
// set by the owner) or the text it speaks of is gone (what was typed before the refused input is
// deleted or typed over; a paste of nothing the box takes or an unreadable clipboard, which lose
// nothing, go with the next change); another refusal says its own reason. Such an entry is never taken
// unsaid: the first Return (or Tab, or an owner's taker such as a dialog's "OK": confirmEntry) after
// a refusal keeps the entry and the focus and adds to the note what the next one takes, quoted as its
// owner will have it (a name without its end blanks) and kept true through every later key; that
// next one takes it. A line pasted where a refused paste was to go takes the refused one's place,
// and its note goes. An owner that says
// refusals itself (a dialog, in its own panel) turns the box's note off. A paste's blanks at
// its ends are dropped where the box admits none (addresses, numbers) and before a name's start. A number
// box's figure refused as the entry ends is not such a refusal: its owner says why (figureRefused).
// A placeholder shows dimmed, and not at all while a refusal speaks of the box (its note, or an
// owner's refusal of the entry): an emptied box looks empty.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "controls/widgets/NumberEntry.h"
#include "controls/widgets/TextBoxCaret.h"
#include "controls/widgets/TextBoxEvents.h"
#include "controls/widgets/TextBoxNote.h"
#include "controls/widgets/TextBoxRules.h"
#include "framework/model/base/ccTypes.h"
#include "framework/model/input/CCIMEDelegate.h"
#include "framework/model/nodes/CCLayer.h"

namespace fw {
class CCAction;
class CCLabelProtocol;
class CCNodeRGBA;
class CCSprite;
}  // namespace fw

class RZ4ScrollView;       // the view that scrolls the text
class RZ4TextBoxDelegate;  // optional observer that may refuse

class RZ4TextBox : public fw::CCLayer, public fw::CCIMEDelegate {
public:
    /// What a complete text looks like; the panel attribute "inputMode" selects one.
    enum RZ4TextBoxInputMode : int32_t {
        kRZ4TextBoxInputModeCustom = 0,       ///< a pattern of the panel or of setCustomInputMode
        kRZ4TextBoxInputModeAny = 1,          ///< any text, the empty one included
        kRZ4TextBoxInputModeNumeric = 2,      ///< a whole number without leading zeros
        kRZ4TextBoxInputModeDecimal = 3,      ///< optional sign, digits, optional fraction
        kRZ4TextBoxInputModePhoneNumber = 4,  ///< optional plus and 9 to 15 digits
        kRZ4TextBoxInputModeEmail = 5,        ///< a lower-case e-mail address
        kRZ4TextBoxInputModeUrl = 6,          ///< a web address
        kRZ4TextBoxInputModeIPv4 = 7,         ///< four dot-separated numbers 0 to 255
        kRZ4TextBoxInputModeIPv6 = 8,         ///< six dot-separated numbers 0 to 255
        kRZ4TextBoxInputModeFileName = 9,     ///< 1 to 128 characters allowed in a file name
    };

    /// One bit per event; each has its own handler list.
    enum RZ4TextBoxEventFlag : unsigned int {
        kRZ4TextBoxEventTextChanged = 1,      ///< an insertion was accepted or a character deleted
        kRZ4TextBoxEventEnter = 2,            ///< the input ended a line
        kRZ4TextBoxEventFocusGained = 4,      ///< the box is taking the focus
        kRZ4TextBoxEventFocusLost = 8,        ///< the box is losing the focus
        kRZ4TextBoxEventKeyboardShown = 16,   ///< the keyboard was attached or is about to show
        kRZ4TextBoxEventKeyboardHidden = 32,  ///< the keyboard was detached or went away
        kRZ4TextBoxEventInputRefused = 64,    ///< input was refused in whole or in part: refusalText()
    };

    // The reasons a refusal gives, as the note shows them.
    static constexpr const char* kNameTooLong = "A name has at most 128 characters";
    static constexpr const char* kNameCharacters =
        "A name holds only letters A to Z, digits, blanks and ! # $ % & ' ( ) + , - . = @ [ ] ^ _ ` { } ~";
    static constexpr const char* kAddressRefused =
        "An address is four numbers from 0 to 255, like 192.168.1.20";
    static constexpr const char* kInputRefused = "This box does not take that";
    static constexpr const char* kPasteTooLong = "A pasted line has at most 4096 characters";
    static constexpr const char* kPasteEmpty = "The pasted text holds nothing this box takes";
    static constexpr const char* kClipboardUnreadable = "The clipboard could not be read";
    /// Added to a refusal's reason by the first Return (or Tab) after it: the next one takes the
    /// text as it shows, which is not what was typed.
    static constexpr const char* kTakenAsShown = " again takes ";
    /// The opacity a placeholder is drawn at, so that it reads as a hint and not as a text.
    static constexpr uint8_t kPlaceHolderOpacity = 120;
    /// The longest name of the file-name mode, in characters (each one byte).
    static constexpr size_t kLongestName = 128;
    /// Two touches at one place this close in time are a double click.
    static constexpr float kDoubleClickSeconds = 0.5f;

    // --- Creation ---
    /// A box of size on a solid background, anchored at its centre; autoreleased, or null when
    /// no label can be made (a bitmap font that does not load). Without fntFile the text is a TTF
    /// label in ttfFont at fontSize. margin insets the text view on every side.
    static RZ4TextBox* create(fw::ccColor3B background, const char* placeHolder, fw::CCSize size,
                              fw::CCTextAlignment alignment, const char* fntFile, const char* ttfFont,
                              float fontSize, float margin, fw::ccColor3B textColour,
                              fw::ccColor3B placeHolderColour);
    /// The same on an image stretched horizontally to the box's width.
    static RZ4TextBox* create(const char* backgroundImage, const char* placeHolder, fw::CCSize size,
                              fw::CCTextAlignment alignment, const char* fntFile, const char* ttfFont,
                              float fontSize, float margin, fw::ccColor3B textColour,
                              fw::ccColor3B placeHolderColour);
    RZ4TextBox();
    /// Gives up the focus (and the keyboard state) when it holds it.
    ~RZ4TextBox() override;
    /// Builds label, text view and cursor and schedules the caret update; false without a label.
    bool initWithPlaceHolder(const char* placeHolder, fw::CCSize size, fw::CCTextAlignment alignment,
                             const char* fntFile, const char* ttfFont, float fontSize, float margin,
                             fw::ccColor3B textColour, fw::ccColor3B placeHolderColour);

    // --- Delegate ---
    virtual RZ4TextBoxDelegate* getDelegate();
    virtual void setDelegate(RZ4TextBoxDelegate* delegate);

    // --- Text ---
    /// The text's length in bytes.
    virtual int getCharCount();
    virtual fw::ccColor3B const& getColorSpaceHolder();
    virtual void setColorSpaceHolder(fw::ccColor3B const& colour);
    /// Shown at once while the text is empty; null makes it empty.
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder();
    /// Shows one '*' per character instead of the text.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry();
    /// Replaces the text without sending events. False (text unchanged) without a label, or for a
    /// non-empty text that is not a full match; the empty text is always accepted. In the file-name
    /// mode the characters a name cannot hold are left out first.
    virtual bool setContentText(const char* text);
    const char* getContentText() override;
    /// Whether the whole text is a full match of the pattern.
    bool isComplete();
    /// Whether the box holds an edit its owner has not had yet: text was typed or deleted since the
    /// text was last committed. A text is committed when the owner sets it (setContentText), when
    /// an enter on a complete text has been reported (2), and when a focus loss has been reported
    /// (8); Escape takes the edit back. The handlers of 2 and 8 act on the text only while this holds.
    bool isEdited() const { return m_edited; }

    // --- Input mode ---
    /// Modes 1 to 9 take their own pattern; any other value changes nothing. The current text is
    /// not tested again.
    virtual void setInputMode(RZ4TextBoxInputMode mode);
    /// Mode 0 with pattern; false (mode and pattern kept) when it does not compile.
    virtual bool setCustomInputMode(std::string const& pattern);
    RZ4TextBoxInputMode getInputMode() const;
    /// The longest text an IPv4 entry takes while typing ("255.255.255.255").
    static constexpr size_t kIPv4TypingBytes = 15;
    /// Whether the mode makes a number box (numeric or decimal).
    bool isNumberBox() const;
    /// A number box's rule (NumberEntry): what figures it takes. Setting a mode gives the mode's
    /// own: numeric any whole number from 0, decimal any figure; an empty text is refused. An owner
    /// narrows it here (the range, an empty text taken); the kind of figure stays the mode's.
    void setNumberRule(NumberEntry::Rule rule);
    NumberEntry::Rule const& getNumberRule() const;
    /// While the handlers of an enter (2) or a focus loss (8) run: the edited text was no figure
    /// of the rule, so the box already shows the text from before the edit again (and holds no
    /// edit); the owner says why. False at any other time.
    bool figureRefused() const { return m_figureRefused; }
    /// Characters the box refuses as they are typed or pasted, besides what its mode refuses: only
    /// those in `characters` (single bytes) are taken, and a refused one is said by name as "\"ø\"
    /// cannot be in <place>. <rule>". Empty `characters`: no such limit.
    void setAdmittedCharacters(std::string const& characters, std::string const& place,
                               std::string const& rule);

    // --- A refused entry (RefusedEntry says why and brings it back) ---
    /// The owner refuses the entry: the box shows the text as it was typed (a number box's refused
    /// figure too), as an edit not yet committed (Escape gives back what the box held before), all
    /// of it selected. Called from a handler of an enter (2) or a focus loss (8), the entry ending
    /// then neither commits nor empties it, and a box whose focus is not held gives the focus up
    /// without a further 8: what says why has the keys and touches until the user closes it.
    void keepRefusedEntry();
    /// At the next frame the box takes the focus with its whole text selected, so that one key
    /// mends a refused entry; nothing when it has left the stage, hides or takes no touches.
    void takeFocusBack();
    /// The tag of the step takeFocusBack runs.
    static constexpr int kFocusBackTag = 0x7E57;

    // --- Focus ---
    /// On: the current holder loses the focus, then this box sends 4, becomes hasFocus and takes
    /// the keyboard. Off (only when it holds it): sends 8, empties a text that is not a full match,
    /// commits what is left and gives the keyboard up.
    void setFocus(bool on);
    /// The one box that holds the focus, or null.
    static RZ4TextBox* hasFocus;
    /// While held (for the field of an open dialog) only setFocus(false) or another box taking it
    /// ends the focus: a touch outside the box and an enter on a complete text leave it.
    void setHoldsFocus(bool hold) { m_holdsFocus = hold; }
    bool holdsFocus() const { return m_holdsFocus; }
    /// While a box holds the focus, a watcher at this priority sees every touch before any other
    /// handler: one outside the box ends its focus (so its edit is reported, with 8) before a
    /// button, slider or tile that takes the touch acts on it. A held focus is left alone.
    static constexpr int kFocusGuardPriority = INT_MIN;
    /// Ends the focus of the box that holds it when that box lies within `node` (the node itself
    /// or a descendant) and does not hold it for a dialog: what a screen calls as it is left, so
    /// the edit is reported while its bindings still send.
    static void commitFocusWithin(fw::CCNode* node);
    /// Whether the touch lies within the box's frame.
    bool containsTouch(fw::CCTouch* touch);
    /// Escape: the box that holds the focus shows the text last committed again (what typing
    /// changed is dropped, without an event 1) and then gives the focus up, so the handlers of 8
    /// find it not edited and neither send nor save anything. A box held for a dialog is left alone: the
    /// dialog's own Escape, which every keypad delegate hears, cancels it.
    void keyEscapeClicked() override;

    // --- Events ---
    /// Adds one handler per flag bit set (of the seven lowest); the same handler twice is called
    /// twice.
    virtual void addTargetWithActionForEvents(fw::CCObject* target, fw::SEL_CCControlHandler action,
                                              unsigned int flags);
    /// Per flag bit set: with neither target nor action, empties that list; else removes every
    /// handler matching the target (when given) and the action (when given).
    virtual void removeTargetWithActionForEvents(fw::CCObject* target, fw::SEL_CCControlHandler action,
                                                 unsigned int flags);
    /// Calls the handlers of each flag set, lowest flag first, in registration order.
    virtual void sendActionsForEvents(unsigned int flags);

    // --- Caret, selection, clipboard and Tab (called by the text-input dispatcher) ---
    /// The caret, in bytes from the text's start (always between whole characters).
    size_t getCaret() const { return m_sel.caret; }
    /// The selection: the bytes from its start to its end (both equal to the caret without one).
    size_t getSelectionStart() const { return m_sel.selectionStart(); }
    size_t getSelectionEnd() const { return m_sel.selectionEnd(); }
    /// While the box holds the focus: one character left or right, or to the start or end; with
    /// extend the selection runs from the anchor to the new caret, else a selection ends (Left at
    /// its start, Right at its end).
    void moveCaret(fw::CCIMECaretMove move, bool extend) override;
    /// While the box holds the focus and has text: all of it is selected, and shown so.
    void selectAll() override;
    bool hasSelection() const { return m_sel.hasSelection(); }
    /// The selected text; "" without a selection and always for secure text entry.
    std::string selectedText() override;
    /// Removes a selected text (the box's delegate may refuse, as for a deletion): 1 is sent.
    void deleteSelection() override;
    /// The clipboard's first line, its printable characters, as typed at the caret, with blanks at
    /// its ends dropped where the box admits none; a line of more than kLongestPaste characters, or
    /// one of which nothing is left, changes nothing and is refused with its reason.
    void pasteText(std::string const& line) override;
    /// A clipboard that could not be read is refused with its reason, as a paste that gave nothing.
    void pasteFailed() override {
        if (!m_label) return;
        keyArrived();
        refuse(kClipboardUnreadable);
    }
    /// Gives the focus to the next box (the one before, backwards) of those that show on the stage
    /// and take touches, in reading order (rows from the top, each from the left), round to the
    /// first, with its whole text selected; as a touch on that box would, which ends this box's edit
    /// first. Nothing for a box held for a dialog, or alone on the stage.
    void focusNextField(bool backwards) override;
    /// A taker of the entry other than Return and Tab (a dialog's "OK", `key`) asks for it: false,
    /// the entry kept, when a refusal is still unsaid, which this says in the note as the first Return
    /// would ("OK again takes ..."); else the refusal's note goes and true: the text may be taken.
    bool confirmEntry(const char* key);
    /// Why the last input was refused, until the edit ends or the text it speaks of is gone; ""
    /// otherwise.
    std::string const& refusalText() const { return m_saying.reason(); }
    /// Whether the box shows refusalText() in its own note (true at construction); an owner that
    /// says it itself turns this off and listens to kRZ4TextBoxEventInputRefused.
    void setNoteShown(bool shown);
    /// The room the note keeps within, in world points: it wraps to the room's width and goes below
    /// the box, else above it, else where more of it fits. An empty rectangle (the default) is the
    /// window.
    void setNoteRoom(fw::CCRect const& room);

    // --- Keyboard (called by the text-input dispatcher) ---
    bool attachWithIME() override;
    bool detachWithIME() override;
    void didDetachWithIME() override;
    /// Whether this box holds the focus.
    virtual bool isAttachedWithIME();
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    /// Inserts len bytes at the caret (in place of a selected text) while the text can still become
    /// a match (a number box keeps them all), else refuses them (kRZ4TextBoxEventInputRefused); a line feed,
    /// carriage return or end-of-text ends the input there and counts as an enter: 2 is sent, a complete text
    /// (in a number box, whatever the text) is committed, and unless the focus is held the focus is lost
    /// whatever the text (8: finding no edit after a committed text, else as after a touch elsewhere). In the
    /// decimal mode a ',' is taken as '.'. A number box reads its edited text as the input ends, by an enter
    /// or a focus loss alike: a figure takes its shown form ("5." becomes 5, "080" 80), anything else is
    /// refused (figureRefused). In the file-name mode an insertion that cannot be taken whole keeps
    /// the characters that can, up to kLongestName, and says what it left out.
    void insertText(const char* text, int len) override;
    /// Removes the character before the caret, or the selected text.
    void deleteBackward() override;
    /// Removes the character after the caret, or the selected text.
    void deleteForward() override;
    /// While the box holds the focus: records the notification's rectangles and duration, then
    /// sends 16.
    void keyboardWillShow(fw::CCIMEKeyboardNotificationInfo& info) override;
    /// While focused: records them and gives the focus up (which sends 8 and 32).
    void keyboardWillHide(fw::CCIMEKeyboardNotificationInfo& info) override;
    /// While focused: records a keyboard of that size at the bottom, shown or hidden in 0.1 s, then
    /// sends 16 (a height) or 32 (none).
    void keyboardDimensionChanged(float width, float height) override;

    // --- Layer ---
    /// Every 0.1 s: keeps the caret in view while focused (the text's start otherwise), and places
    /// the cursor (before the placeholder while the box is focused and empty).
    void update(float dt) override;
    /// A touch inside takes the focus and places the caret (a double click selects a word), one
    /// outside gives the focus up unless held; never claimed.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Targeted at priority 1, swallowing (it never claims).
    void registerWithTouchDispatcher() override;

    // --- Keyboard as last announced to this box (all zero until the first notification) ---
    /// Where the keyboard starts and ends its slide, in the director's points (y up).
    fw::CCRect getKeyboardBeginRect() const { return m_keyboard.begin; }
    fw::CCRect getKeyboardEndRect() const { return m_keyboard.end; }
    /// The slide's duration in seconds.
    float getKeyboardDuration() const { return m_keyboard.duration; }

    // --- Inspection ---
    /// The label that shows the text, mask or placeholder; null before initialisation.
    fw::CCNodeRGBA* getLabel() const { return m_label; }
    RZ4ScrollView* getTextView() const { return m_textView; }
    /// The caret: a solid bar in the text colour, shown while focused.
    fw::CCSprite* getCursor() const { return m_cursor; }
    /// The accent frame shown while the box holds the focus.
    fw::CCNode* getFocusFrame() const { return m_focusFrame; }
    /// The highlight behind a selected text.
    fw::CCSprite* getSelectionHighlight() const { return m_selection; }
    /// The note that shows a refusal's reason; null before the first refusal.
    fw::CCSprite* getRefusalNote() const;

private:
    bool initBackground(fw::ccColor3B colour);
    bool initBackground(const char* image);
    bool initFocusFrame();
    /// Frame and background of a focused box, or the plain look.
    void showFocusLook(bool focused);
    /// How far the label is raised in the view so that its line sits in the middle.
    float textRise() const;
    void displayString();
    /// Ends a selection, leaving the caret where it is.
    void endSelection();
    /// Draws the selection's highlight and the caret where they are now, scrolling to the caret.
    void showCaret();
    /// Places the cursor and scrolls the view for the caret's x as last measured.
    void placeCaret();
    /// Inserts what the mode takes of `typed` at the caret; false (nothing changed) when refused.
    bool insertAtCaret(std::string const& typed);
    /// Takes bytes `start` to `end` out of the text, the caret left there, unless the delegate
    /// keeps them: every delete, of a selection or a character, asks it alike.
    void eraseText(size_t start, size_t end);
    /// Says why input was refused: the note, and the event; the refused input was to go at byte
    /// `at` of the text (the selection's start when not given).
    void refuse(std::string const& reason, size_t at);
    void refuse(std::string const& reason);
    /// Hides a refusal's note: the edit it spoke of has ended.
    void clearRefusal();
    /// The first Return or Tab (`key`) after a refusal: says that the next one takes the text as it
    /// shows, and true; false (the entry may be taken) when nothing refused is unsaid.
    bool sayTakenAsShown(const char* key);
    /// Shows the refusal's reason and, once a key has said it, what that key takes next.
    void sayRefusal();
    /// The text changed while a note stands: what it says the next Return takes follows.
    void textChangedUnderNote();
    /// A key (or the end of the focus): the next touch is a first one.
    void keyArrived();
    /// The text becomes the one Escape gives back, and is no longer an edit.
    void commitText();
    /// A number box's edited text, as the input ends: its figure's shown form, or refused whole
    /// (the text from before the edit again).
    void settleFigure();
    /// Sends an enter (2) or a focus loss (8), through which the owner may keep the entry refused;
    /// true when it did.
    bool reportEntryEnd(unsigned int flag);
    /// Gives the focus up without ending the entry: its text, edit and selection stay.
    void releaseFocus();
    /// The step of takeFocusBack.
    void focusAgain();

    RZ4TextBoxDelegate* m_delegate = nullptr;
    fw::CCAction* m_blink = nullptr;  // retained
    fw::CCSprite* m_cursor = nullptr;
    RZ4ScrollView* m_textView = nullptr;
    fw::CCSprite* m_background = nullptr;
    fw::ccColor3B m_backgroundColour = fw::ccBLACK;  // of a solid background, when not focused
    bool m_solidBackground = false;
    fw::CCNode* m_focusFrame = nullptr;
    fw::CCSprite* m_selection = nullptr;  // a child of the label, behind its letters
    TextBoxCaret m_sel;                   // the caret and the selection's anchor in m_text
    float m_caretX = 0.f;                 // the caret's x in the label, as last measured
    float m_clock = 0.f;                  // seconds of updates, for double clicks
    float m_lastTouchTime = -1.f;         // when the last touch inside placed the caret; < 0: none
    fw::CCPoint m_lastTouchAt;
    TextBoxNoteSaying m_saying;                  // the last refusal's reason, and its note
    size_t m_refusedAt = 0;                      // where in the text the refused input was to go
    bool m_refusalUnconfirmed = false;           // no Return or Tab has said the text is taken as shown
    std::string m_refusalReason;                 // the refusal's reason, without what a key takes
    std::string m_takenBy;                       // the key that said what it takes next; "": none yet
    bool m_refusedPaste = false;                 // the refused input was a whole pasted line
    bool m_pasting = false;                      // the insertion under way is a paste
    bool m_refusalLost = false;                  // the refused input held something the user meant
    bool m_entryRefused = false;                 // the owner's refusal of the entry speaks of the box
    fw::CCNodeRGBA* m_label = nullptr;           // the label as a node
    fw::CCLabelProtocol* m_labelText = nullptr;  // the same label's text
    std::string m_placeHolder;
    std::string m_text;
    std::string m_committedText;  // what Escape gives back
    bool m_edited = false;
    fw::ccColor3B m_colorSpaceHolder;
    bool m_secureTextEntry = false;
    bool m_holdsFocus = false;
    TextBoxRules m_rules;
    bool m_figureRefused = false;
    std::string m_refusedFigure;  // a number box's text as typed, when settling refused it
    bool m_entryEnding = false;   // the handlers of an enter or a focus loss run
    bool m_entryKept = false;     // ... and the owner kept the entry refused
    fw::ccColor3B m_textColour = fw::ccWHITE;
    fw::ccColor3B m_placeHolderColour = fw::ccWHITE;
    TextBoxEvents m_events;
    fw::CCPoint m_scrollTarget;                    // where the text view was last sent
    fw::CCIMEKeyboardNotificationInfo m_keyboard;  // the last keyboard notification
};
