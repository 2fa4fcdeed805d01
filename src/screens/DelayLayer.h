// DelayLayer: screens 15 (the input delay, "Back Line Delay") and 19 (the three output delays on
// one panel), by the scene's panel index 0 and 1 to 3.
//
// Each delay object has a speaker picture that slides with the amount, and three boxes showing the
// amount in milliseconds, feet and metres exactly as the unit reports them in its "Amount" text
// ("ms/ft/m"). A typed figure goes to the unit followed by its unit label's text ("12.5ms") once
// per entry: on enter, or on leaving an edited box or pressing its unit button; the unit converts.
// A box takes a figure within the delay's range whole or refuses it whole (NumberEntry): a refused
// entry (no figure, "1e3", a negative one, one beyond the range, an empty box) sends nothing: the
// box keeps the text as typed, all selected, and the screen's message box, placed clear of the box,
// says what was wrong (what of the text could not be read as a figure, or the range the figure lies
// outside: DelayRange::refusal) and what a box takes until a tap on it or beside it, Return
// or Escape, each spent on it; the box then has the focus back, so that one key mends the text. An
// entry Escape took back sends nothing either. A box shows what the unit holds: Escape brings back
// the figure of the unit's latest report, also one that came during the edit. A box holding an edit
// keeps it through a report, and a focused one not yet edited takes the report with its selection
// whole.
// The range of each unit is learned from the unit's reports (DelayRange); until a report with a
// finite delay above 0 tells it, a box takes any figure of 0 or more. Figures are
// read and written with a '.' whatever the process's locale. The output screen also
// rebinds each object's on/off, step buttons and slider, and shows the band layouts the crossover
// has. Made by the scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVPercent.h"
#include "controls/binding/OV4GuiSVString.h"
#include "screens/DelayRange.h"
#include "shell/ControlLayer.h"

class RZ4ControlButton;
class RZ4MessageBox;  // says what a refused figure should have been
class RZ4TextBox;
class RefusedEntry;

namespace fw {
class CCLabelProtocol;
class CCObject;
}  // namespace fw

class DelayLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 0.1f;
    float updateInterval() const override { return kUpdateInterval; }
    /// The tag of the screen's keyboard slide.
    static constexpr int kSlideTag = 1;

    /// The output panel's id suffixes and delay objects, in object order.
    static const char* const contexts[3];
    static const char* const objects[3];

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static DelayLayer* create();
    /// Ends the "Amount" bindings before the panel goes.
    ~DelayLayer() override;

    // --- What the screen is (by the scene's panel index; another index throws
    //     "Unknown delay layer menu sub state") ---
    const char* getDisplayName() override;    ///< "Input Delay", "Output Delay"
    const char* getPanelName() override;      ///< "PreDelay", "Delay"
    std::string getContext() const override;  ///< "Back Line Delay" or the shown output object

    // --- The unit's amount ---
    /// The text binding of object k: puts the text's first three "/"-separated figures, as "%.2f",
    /// into the object's milliseconds, feet and metres boxes (a box whose pattern refuses one
    /// keeps its text).
    void stringSVChanged(int k, std::string text);
    /// The percent bindings: move object 0 (input), 0, 1 or 2 (outputs)'s speaker to that share of
    /// its parent's width.
    void percentCallbackBackline(float percent);
    void percentCallbackHigh(float percent);
    void percentCallbackMid(float percent);
    void percentCallbackLow(float percent);

    // --- The user's figures ---
    /// A unit button: sends its box's edited figure and unit, then ends keyboard input on the box.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// A box's enter: sends its figure and unit when the box holds an edit (an untouched box's
    /// figure is the unit's, rounded for show), or says that the box refused what was typed.
    void onEnterPressed(fw::CCObject* sender, unsigned int event);
    /// A box's focus loss: sends its figure and unit when the box holds an edit (none after an
    /// enter that sent it), or says that the box refused it. Without an edit (Escape took it back,
    /// or nothing was typed) the box shows the unit's figure of the latest report.
    void onFocusLost(fw::CCObject* sender, unsigned int event);
    /// Slides the screen up so that a box the keyboard would cover stays in view, and back down.
    void onKeyboardWillShow(fw::CCObject* sender, unsigned int event);
    void onKeyboardWillHide(fw::CCObject* sender, unsigned int event);

    /// The output screen's band layouts by the scene's crossover configuration.
    void update(float dt) override;

    // --- Components and bindings, aligned by object (k) and by box (3k + unit); the components
    //     belong to the panel and an absent one is a null entry ---
    std::vector<fw::CCSprite*> speakerSprites;
    std::vector<std::unique_ptr<OV4GuiSVString>> amountTextControls;
    std::vector<std::unique_ptr<OV4GuiSVPercent<float>>> amountPercentControls;
    std::vector<RZ4TextBox*> textBoxes;
    std::vector<fw::CCLabelProtocol*> unitLabels;
    std::vector<RZ4ControlButton*> unitButtons;
    /// The screen's message box (a child), or null.
    RZ4MessageBox* messageBox = nullptr;
    fw::CCNode* layoutHigh = nullptr;
    fw::CCNode* layoutMid = nullptr;
    fw::CCNode* layoutLow = nullptr;

protected:
    /// Finds the components, rebinds the output panel's controls, binds each object's "Amount" and
    /// attaches the handlers.
    void onLoad() override;

private:
    /// The unit's last report of an object's amount, text and percent, from which the range comes.
    struct AmountReport {
        std::string text;
        float percent = 0.f;
        bool textNew = false;     ///< a text other than the one before came since the range was read
        bool percentNew = false;  ///< a percent other than the one before came since the range was read
    };

    bool isInputScreen() const;
    /// Reads object k's boxes' ranges from its last report, once both its halves have come.
    void learnRange(size_t k);
    /// Box i's number rule: a figure from 0 to the highest its range takes (any, while unknown).
    void applyRange(size_t i);
    /// Appends object k's speaker, boxes, labels and buttons (ids followed by `suffix`).
    void addObjectComponents(std::string const& suffix);
    /// Binds the object's "Amount" as text and percent.
    void bindAmount(int k, std::string const& object, OV4GuiSVPercent<float>::Function percent);
    void moveSpeaker(size_t k, float percent);
    /// Sends box i's figure followed by its unit label's text through object i / 3's binding; a
    /// refusal still said is answered by it and goes.
    void sendFigure(size_t i);
    /// Puts a report's figure into box i: always into a box without the focus; into a focused one
    /// only while it holds no edit, and then a selection there becomes the whole new figure.
    void showReported(size_t i, std::string const& figure);
    /// Box i shows the figure of the unit's latest report again (when one came).
    void showUnitsFigure(size_t i);
    /// Refuses box i's entry when the box has just refused what was typed as a figure, saying what a
    /// delay box takes; true then.
    bool saidRefusal(size_t i);
    /// The index of the box that sent an event, or npos.
    size_t boxIndex(fw::CCObject* sender) const;
    fw::CCNode* find(std::string const& id) const;

    std::vector<AmountReport> amountReports;                    ///< by object
    std::vector<std::optional<DelayRange::Highest>> boxRanges;  ///< by box; none while unknown
    std::vector<std::string> reportedFigures;                   ///< by box: the latest report's figure
    std::unique_ptr<RefusedEntry> refusal;                      ///< through the message box
    size_t sentByEnter = std::string::npos;  ///< the box whose enter has just sent its figure
};
