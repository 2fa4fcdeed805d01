#include "screens/DelayLayer.h"

#include <algorithm>
#include <boost/tokenizer.hpp>
#include <iomanip>
#include <locale>
#include <sstream>

#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/bound/OV4Slider.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/OV4Exception.h"
#include "core/values/Blanks.h"
#include "framework/model/actions/CCActionManager.h"
#include "framework/model/actions/CCMoveBy.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCSprite.h"
#include "link/NetPath.h"
#include "shell/MainScene.h"
#include "shell/RZ4MessageBox.h"
#include "shell/RefusedEntry.h"

namespace {

constexpr char const* kBackLine = "Back Line Delay";

struct Variant {
    const char* panel;
    const char* title;
    const char* context;
};
// By the scene's panel index.
const Variant kVariants[] = {
    {"PreDelay", "Input Delay", kBackLine},
    {"Delay", "Output Delay", "High Outputs Delay"},
    {"Delay", "Output Delay", "Mid Outputs Delay"},
    {"Delay", "Output Delay", "Low Outputs Delay"},
};

Variant const& variant() {
    // Read as unsigned, so a negative index is as unknown as one past the table.
    const unsigned index =
        ScreenHost::current() ? unsigned(ScreenHost::current()->getCurrentPanelIndex()) : ~0u;
    if (index >= std::size(kVariants)) throw OV4::OV4Exception("Unknown delay layer menu sub state");
    return kVariants[index];
}

Tarnhollow::NetPath delayPath(std::string const& object, const char* sv) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address).setVD("Preset").addObject(object).setSV(sv);
    return path;
}

/// The leading decimal number of a figure ("1ft" gives 1), 0 when it does not begin with one. The
/// unit writes its figures with a '.': read in the locale's own way, "12.5" would give 12.
double leadingNumber(std::string const& part) {
    std::istringstream in(part);
    in.imbue(std::locale::classic());
    double value = 0.0;
    return (in >> value) ? value : 0.0;
}

/// "%.2f" with a '.', whatever the locale: the box's pattern takes no other point.
std::string twoDecimals(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << value;
    return out.str();
}

}  // namespace

const char* const DelayLayer::contexts[3] = {"High", "Mid", "Low"};
const char* const DelayLayer::objects[3] = {"High Outputs Delay", "Mid Outputs Delay", "Low Outputs Delay"};

DelayLayer* DelayLayer::create() {
    return fw::ccCreate<DelayLayer>();
}

DelayLayer::~DelayLayer() {
    refusal.reset();
    amountTextControls.clear();
    amountPercentControls.clear();
}

const char* DelayLayer::getDisplayName() {
    return variant().title;
}

const char* DelayLayer::getPanelName() {
    return variant().panel;
}

std::string DelayLayer::getContext() const {
    return variant().context;
}

bool DelayLayer::isInputScreen() const {
    return getContext() == kBackLine;
}

// ============================================================================================
// Loading
// ============================================================================================

fw::CCNode* DelayLayer::find(std::string const& id) const {
    auto found = components->find(id);
    return found == components->end() ? nullptr : found->second;
}

void DelayLayer::onLoad() {
    if (isInputScreen()) {
        addObjectComponents("");
        bindAmount(0, kBackLine, [this](float p) { percentCallbackBackline(p); });
    } else {
        layoutHigh = find("LayoutHigh");
        layoutMid = find("LayoutMid");
        layoutLow = find("LayoutLow");
        const OV4GuiSVPercent<float>::Function percent[3] = {
            [this](float p) { percentCallbackHigh(p); },
            [this](float p) { percentCallbackMid(p); },
            [this](float p) { percentCallbackLow(p); },
        };
        for (int k = 0; k < 3; ++k) {
            const std::string suffix = contexts[k];
            if (auto* onOff = dynamic_cast<OV4Button*>(find("OnOffButton" + suffix)))
                onOff->subscribe(delayPath(objects[k], "Delay"));
            for (const char* id : {"DelayLeft", "DelayRight"})
                if (auto* bump = dynamic_cast<OV4ButtonBump*>(find(id + suffix)))
                    bump->subscribe(delayPath(objects[k], "Amount"));
            if (auto* slider = dynamic_cast<OV4Slider*>(find("DelaySlider" + suffix)))
                slider->subscribe(delayPath(objects[k], "Amount"));
            addObjectComponents(suffix);
            bindAmount(k, objects[k], percent[k]);
        }
    }

    for (RZ4ControlButton* button : unitButtons)
        if (button)
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(DelayLayer::handleButton),
                                                        fw::extension::CCControlEventTouchUpInside);
    for (size_t i = 0; i < textBoxes.size(); ++i) {
        RZ4TextBox* box = textBoxes[i];
        if (!box) continue;
        applyRange(i);
        box->addTargetWithActionForEvents(this, cccontrol_selector(DelayLayer::onEnterPressed),
                                          RZ4TextBox::kRZ4TextBoxEventEnter);
        // An enter on a complete figure also ends the focus; the box has committed the figure by
        // then, so that loss finds no edit and does not send it again.
        box->addTargetWithActionForEvents(this, cccontrol_selector(DelayLayer::onFocusLost),
                                          RZ4TextBox::kRZ4TextBoxEventFocusLost);
        box->addTargetWithActionForEvents(this, cccontrol_selector(DelayLayer::onKeyboardWillShow),
                                          RZ4TextBox::kRZ4TextBoxEventKeyboardShown);
        box->addTargetWithActionForEvents(this, cccontrol_selector(DelayLayer::onKeyboardWillHide),
                                          RZ4TextBox::kRZ4TextBoxEventKeyboardHidden);
    }
    if ((messageBox = RZ4MessageBox::create("")))
        addChild(messageBox, nsGuiSpecification::ZORDER_MESSAGE_BOX);
    refusal = std::make_unique<RefusedEntry>(messageBox);
}

void DelayLayer::addObjectComponents(std::string const& suffix) {
    speakerSprites.push_back(dynamic_cast<fw::CCSprite*>(find("DelaySpeaker" + suffix)));
    for (const char* id : {"TextBoxMS", "TextBoxFT", "TextBoxMT"})
        textBoxes.push_back(dynamic_cast<RZ4TextBox*>(find(id + suffix)));
    for (const char* id : {"miliseconds", "feet", "meters"})
        unitLabels.push_back(dynamic_cast<fw::CCLabelProtocol*>(find(id + suffix)));
    for (const char* id : {"setMS", "setFT", "setMT"})
        unitButtons.push_back(dynamic_cast<RZ4ControlButton*>(find(id + suffix)));
}

void DelayLayer::bindAmount(int k, std::string const& object, OV4GuiSVPercent<float>::Function percent) {
    const Tarnhollow::NetPath path = delayPath(object, "Amount");
    amountTextControls.emplace_back(OV4GuiSVString::create(
        *getCtrlMgr(), path, [this, k](std::string text) { stringSVChanged(k, std::move(text)); },
        CT_SUBSCRIBE));
    amountPercentControls.emplace_back(
        OV4GuiSVPercent<float>::create(*getCtrlMgr(), path, std::move(percent), CT_SUBSCRIBE));
}

// ============================================================================================
// The unit's amount
// ============================================================================================

void DelayLayer::stringSVChanged(int k, std::string text) {
    if (k < 0) return;
    if (amountReports.size() <= size_t(k)) amountReports.resize(size_t(k) + 1);
    AmountReport& report = amountReports[size_t(k)];
    // The same text again is no news (a mirror repeats its value while a figure sent awaits its
    // answer, and the subscription answers each form): as new it would pair with the percent of the
    // next change.
    if (text != report.text) report.textNew = true;
    report.text = text;
    learnRange(size_t(k));
    if (textBoxes.empty()) return;
    const boost::char_separator<char> slash("/");  // drops the empty pieces
    const boost::tokenizer<boost::char_separator<char>> parts(text, slash);
    size_t j = 0;
    for (auto part = parts.begin(); part != parts.end() && j < 3; ++part, ++j) {
        const size_t i = size_t(k) * 3 + j;
        if (i >= textBoxes.size() || !textBoxes[i]) continue;
        const std::string figure = twoDecimals(double(float(leadingNumber(*part))));
        if (reportedFigures.size() < textBoxes.size()) reportedFigures.resize(textBoxes.size());
        reportedFigures[i] = figure;
        showReported(i, figure);
    }
}

void DelayLayer::showReported(size_t i, std::string const& figure) {
    RZ4TextBox* box = textBoxes[i];
    // A report that arrives while the user types in a box, or while a refused entry waits to be
    // mended, would take the edit away; the edit is sent or taken back as it ends, and Escape then
    // shows this report.
    if (box->isEdited()) return;
    if (!box->isAttachedWithIME()) {
        box->setContentText(figure.c_str());
        return;
    }
    // A box the user has just reached (by Tab, all of it selected, so that typing replaces it)
    // takes the unit's figure and stays so: the answer to the figure Tab sent from the box before
    // must not turn the next key into an append.
    const bool selected = box->hasSelection();
    box->setContentText(figure.c_str());
    if (selected) box->selectAll();
}

void DelayLayer::showUnitsFigure(size_t i) {
    if (i < reportedFigures.size() && !reportedFigures[i].empty() && textBoxes[i] &&
        reportedFigures[i] != textBoxes[i]->getContentText())
        textBoxes[i]->setContentText(reportedFigures[i].c_str());
}

void DelayLayer::learnRange(size_t k) {
    if (k >= amountReports.size()) return;
    AmountReport& report = amountReports[k];
    // The unit reports the text and the percent of one change separately: a text with the percent
    // of the change before would give a wrong range. Only a pair both of whose halves are new is read.
    if (!report.textNew || !report.percentNew) return;
    report.textNew = report.percentNew = false;
    const auto ranges = DelayRange::fromReport(report.text, double(report.percent));
    if (boxRanges.size() < textBoxes.size()) boxRanges.resize(textBoxes.size());
    for (size_t j = 0; j < ranges.size(); ++j) {
        const size_t i = k * 3 + j;
        // A delay at 0 tells nothing of the range: the last one learned stays.
        if (i >= boxRanges.size() || !ranges[j]) continue;
        boxRanges[i] = ranges[j];
        applyRange(i);
    }
}

void DelayLayer::applyRange(size_t i) {
    if (i >= textBoxes.size() || !textBoxes[i]) return;
    // A delay is never negative; until its range is known, the unit keeps a figure within it.
    NumberEntry::Rule rule;
    rule.lowest = 0.0;
    if (i < boxRanges.size() && boxRanges[i]) rule.highest = boxRanges[i]->taken;
    textBoxes[i]->setNumberRule(rule);
}

void DelayLayer::moveSpeaker(size_t k, float percent) {
    if (amountReports.size() <= k) amountReports.resize(k + 1);
    AmountReport& report = amountReports[k];
    // A percent repeated is no news either: paired with the text of the next change, it would give
    // that change a range scaled from the old percent.
    if (percent != report.percent) report.percentNew = true;
    report.percent = percent;
    learnRange(k);
    // A value delivered while the binding is still being made finds no entry yet.
    if (k >= speakerSprites.size() || k >= amountPercentControls.size()) return;
    fw::CCSprite* speaker = speakerSprites[k];
    if (!speaker || !speaker->getParent()) return;
    speaker->setPositionX(percent * speaker->getParent()->getContentSize().width / 100.f);
}

void DelayLayer::percentCallbackBackline(float percent) {
    moveSpeaker(0, percent);
}

void DelayLayer::percentCallbackHigh(float percent) {
    moveSpeaker(0, percent);
}

void DelayLayer::percentCallbackMid(float percent) {
    moveSpeaker(1, percent);
}

void DelayLayer::percentCallbackLow(float percent) {
    moveSpeaker(2, percent);
}

// ============================================================================================
// The user's figures
// ============================================================================================

void DelayLayer::sendFigure(size_t i) {
    // The box has read the figure whole by now (a refused one never gets here).
    const std::string figure = textBoxes[i]->getContentText();
    const size_t k = i / 3;
    if (k < amountTextControls.size() && amountTextControls[k])
        amountTextControls[k]->setValue(figure + unitLabels[i]->getString());
    // Why an earlier figure was refused is answered by this one.
    if (messageBox && messageBox->awaitsDismissal()) messageBox->endMessage(false);
}

bool DelayLayer::saidRefusal(size_t i) {
    if (!textBoxes[i]->figureRefused()) return false;
    const std::string unit = Blanks::trim(unitLabels[i]->getString());
    const std::optional<DelayRange::Highest> range = i < boxRanges.size() ? boxRanges[i] : std::nullopt;
    // The box gives the refused text back as typed (the refusal below keeps it so too): the message
    // names what in it could not be read.
    textBoxes[i]->keepRefusedEntry();
    const DelayRange::Refusal said = DelayRange::refusal(textBoxes[i]->getContentText(), range, unit);
    if (refusal) refusal->refuse(textBoxes[i], said.text, said.cause);
    return true;
}

size_t DelayLayer::boxIndex(fw::CCObject* sender) const {
    for (size_t i = 0; i < textBoxes.size() && i < unitLabels.size(); ++i)
        if (unitLabels[i] && textBoxes[i] && textBoxes[i] == sender) return i;
    return std::string::npos;
}

void DelayLayer::onEnterPressed(fw::CCObject* sender, unsigned int) {
    const size_t i = boxIndex(sender);
    // "1." reaches here as 1; "-" or "1e3" as refused. A box the user did not edit sends nothing:
    // its figure is the unit's value rounded for show, and sending it back would move the unit by
    // that rounding.
    if (i == std::string::npos || saidRefusal(i)) return;
    if (textBoxes[i]->isComplete() && textBoxes[i]->isEdited()) {
        sendFigure(i);
        sentByEnter = i;
    }
}

void DelayLayer::onFocusLost(fw::CCObject* sender, unsigned int) {
    const size_t i = boxIndex(sender);
    const bool sent = i != std::string::npos && sentByEnter == i;
    sentByEnter = std::string::npos;
    // A box whose edit Escape took back, or an enter already sent, holds no edit: nothing is sent.
    if (i == std::string::npos || saidRefusal(i)) return;
    if (textBoxes[i]->isEdited()) {
        sendFigure(i);
    } else if (!sent) {
        // Escape, or an entry left unchanged: the box shows what the unit holds now, which reports
        // that came during the edit left aside.
        showUnitsFigure(i);
    }
}

void DelayLayer::handleButton(fw::CCObject* sender, unsigned int) {
    for (size_t i = 0; i < unitLabels.size() && i < textBoxes.size() && i < unitButtons.size(); ++i) {
        if (unitLabels[i] && textBoxes[i] && unitButtons[i] && unitButtons[i] == sender) {
            // Touching the button has usually ended the box's focus already, and with it sent the
            // figure; otherwise ending it here sends an edited figure, once.
            textBoxes[i]->setFocus(false);
            textBoxes[i]->detachWithIME();
            return;
        }
    }
}

void DelayLayer::onKeyboardWillShow(fw::CCObject* sender, unsigned int) {
    stopActionByTag(kSlideTag);
    auto* box = dynamic_cast<RZ4TextBox*>(sender);
    if (!box) return;
    const fw::CCRect keyboard = box->getKeyboardEndRect();
    const fw::CCPoint offset = fw::CCPoint(0.f, keyboard.size.height) - getPosition();
    // Where the box is on the screen: its position taken through its parent. (Through the box's own
    // transform it would count the position twice, and a box the keyboard covers would not move.)
    fw::CCNode* parent = box->getParent();
    const fw::CCPoint boxPoint =
        parent ? parent->convertToWorldSpace(box->getPosition()) : box->getPosition();
    if (!keyboard.containsPoint(boxPoint)) return;
    fw::CCAction* slide = fw::CCMoveBy::create(box->getKeyboardDuration(), offset);
    slide->setTag(kSlideTag);
    runAction(slide);
}

void DelayLayer::onKeyboardWillHide(fw::CCObject* sender, unsigned int) {
    stopActionByTag(kSlideTag);
    auto* box = dynamic_cast<RZ4TextBox*>(sender);
    if (!box) return;
    fw::CCAction* slide = fw::CCMoveBy::create(box->getKeyboardDuration(), fw::CCPointZero - getPosition());
    slide->setTag(kSlideTag);
    runAction(slide);
}

// ============================================================================================
// Layout
// ============================================================================================

void DelayLayer::update(float) {
    // While a refusal is said, no box takes keys: the key that closes the message must reach it.
    if (messageBox && messageBox->awaitsDismissal() && RZ4TextBox::hasFocus)
        RZ4TextBox::hasFocus->setFocus(false);
    if (isInputScreen()) return;
    const int configuration =
        ScreenHost::current() ? ScreenHost::current()->getSignalChain().crossoverConfig : 0;
    struct Bands {
        bool high, mid, low;
    };
    // By crossover configuration 1 to 5: one band, one and the mono sub (on the Low outputs), two,
    // two and the mono sub, three.
    static const Bands kBands[] = {{true, false, false},
                                   {true, false, true},
                                   {true, false, true},
                                   {true, true, true},
                                   {true, true, true}};
    if (configuration < 1 || configuration > 5) return;  // no crossover known: the panel's layout stays
    Bands const& bands = kBands[configuration - 1];
    if (layoutHigh) layoutHigh->setVisible(bands.high);
    if (layoutMid) layoutMid->setVisible(bands.mid);
    if (layoutLow) layoutLow->setVisible(bands.low);
}
