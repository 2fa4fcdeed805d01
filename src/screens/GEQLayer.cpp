#include "screens/GEQLayer.h"

#include <utility>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GEQGraph.h"
#include "shell/MainScene.h"

namespace {

/// The draw mode chosen last; it outlives the screens.
bool DrawOn = false;

struct GEQVariant {
    char const* displayName;
    char const* context;
};

/// The equaliser of the scene's current panel index; throws for an index without one.
GEQVariant const& geqVariant() {
    static const GEQVariant variants[] = {
        {"Graphic EQ Stereo", "StereoGEQ"},
        {"Graphic EQ Left", "LeftGEQ"},
        {"Graphic EQ Right", "RightGEQ"},
    };
    const int index = ScreenHost::current() ? ScreenHost::current()->getCurrentPanelIndex() : 0;
    if (index < 1 || index > 3) throw OV4::OV4Exception("Unknown GEQ layer menu sub state");
    return variants[index - 1];
}

}  // namespace

// Gentle enough to suit any programme: at most 6 dB of lift, none of cut.
const std::array<GEQLayer::Gains, 3> GEQLayer::quickCurves = {{
    // Flat.
    {},
    // Smile: 6 dB at both ends, falling to 0 dB from 315 Hz to 2 kHz.
    {6.f, 5.5f, 5.f, 4.5f, 4.f, 3.5f, 3.f, 2.5f, 2.f, 1.5f, 1.f, 0.5f, 0.f, 0.f, 0.f, 0.f,
     0.f, 0.f,  0.f, 0.f,  0.f, 0.5f, 1.f, 1.5f, 2.f, 2.5f, 3.f, 3.5f, 4.f, 5.f, 6.f},
    // Bass boost: 6 dB up to 31.5 Hz, falling to 0 dB at 250 Hz and above.
    {6.f, 6.f, 6.f, 5.5f, 5.f, 4.5f, 4.f, 3.f, 2.f, 1.f, 0.5f, 0.f, 0.f, 0.f, 0.f, 0.f,
     0.f, 0.f, 0.f, 0.f,  0.f, 0.f,  0.f, 0.f, 0.f, 0.f, 0.f,  0.f, 0.f, 0.f, 0.f},
}};

GEQLayer* GEQLayer::create() {
    return fw::ccCreate<GEQLayer>();
}

const char* GEQLayer::getDisplayName() {
    return geqVariant().displayName;
}

const char* GEQLayer::getPanelName() {
    return "GEQ";
}

std::string GEQLayer::getContext() const {
    return geqVariant().context;
}

bool GEQLayer::drawModeOn() {
    return DrawOn;
}

// ============================================================================================
// Lifecycle
// ============================================================================================

void GEQLayer::onLoad() {
    activeQuickCurve = -1;
    std::vector<QuickCurveRun::Gains> curves;
    for (Gains const& curve : quickCurves) curves.emplace_back(curve.begin(), curve.end());
    quickCurveRun.reset(new QuickCurveRun(getContext(), std::move(curves)));
    buttonNames = {"QuickCurveFlat",    "QuickCurveSmile", "QuickCurveBassBoost",
                   "QuickCurveRestore", "DrawButton",      "OnOffButton"};
    setTouchEnabled(true);
}

void GEQLayer::onShowPanel(int) {
    for (int tag = TAG_QUICK_CURVE_FLAT; tag <= TAG_ON_OFF; ++tag)
        hookUpButton(tag, cccontrol_selector(GEQLayer::handleButton));
    setDrawMode(DrawOn);
    QuickCurveRun::Gains now;
    showRestoreActive(reportedGains(now));
}

void GEQLayer::update(float) {
    QuickCurveRun::Gains now;
    const bool bandsReady = takeReportedGains(now);
    if (quickCurveRun && bandsReady) {
        quickCurveRun->follow(now);
        // From the bands alone: a curve they hold is lit also after the run's record was forgotten
        // (the unit was left and connected again) or when another set them.
        activeQuickCurve = quickCurveRun->heldCurve(now);
    }
    showRestoreActive(bandsReady);
    lightButton(TAG_QUICK_CURVE_FLAT, activeQuickCurve == 0);
    lightButton(TAG_QUICK_CURVE_SMILE, activeQuickCurve == 1);
    lightButton(TAG_QUICK_CURVE_BASS_BOOST, activeQuickCurve == 2);
}

// ============================================================================================
// Buttons
// ============================================================================================

void GEQLayer::hookUpButton(int tag, fw::SEL_CCControlHandler action) {
    hookUpButtonById(buttonNames[size_t(tag)], tag, action);
}

void GEQLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case TAG_DRAW:
            setDrawMode(!DrawOn);
            break;
        case TAG_QUICK_CURVE_FLAT:
        case TAG_QUICK_CURVE_SMILE:
        case TAG_QUICK_CURVE_BASS_BOOST:
            applyQuickCurve(node->getTag());
            break;
        case TAG_QUICK_CURVE_RESTORE:
            restoreCurve();
            break;
        default:
            break;
    }
}

bool GEQLayer::takeReportedGains(QuickCurveRun::Gains& out) {
    if (auto* graph = componentAs<GEQGraph>("graph")) graph->takeMirroredGains();
    return reportedGains(out);
}

bool GEQLayer::reportedGains(QuickCurveRun::Gains& out) const {
    auto* graph = componentAs<GEQGraph>("graph");
    if (!graph || graph->bandControls.size() != size_t(GEQGraph::kBandCount)) return false;
    // A band's binding takes writes only once the unit has answered its subscription: before,
    // a quick curve or a restore would be dropped in part.
    for (auto const& control : graph->bandControls)
        if (!control || !control->isEnabled() || !control->hasValue()) return false;
    out.assign(graph->gains.begin(), graph->gains.end());
    return true;
}

void GEQLayer::applyQuickCurve(int tag) {
    auto* graph = componentAs<GEQGraph>("graph");
    QuickCurveRun::Gains now;
    if (!graph || !quickCurveRun || tag < TAG_QUICK_CURVE_FLAT || tag > TAG_QUICK_CURVE_BASS_BOOST ||
        !takeReportedGains(now))
        return;
    // The gains as they are now, not as the last update saw them: a hand edit reported since
    // then must end the run before this press counts.
    quickCurveRun->follow(now);
    quickCurveRun->press(tag, now);
    Gains const& curve = quickCurves[size_t(tag)];
    for (int band = 0; band < GEQGraph::kBandCount; ++band) graph->setBandGain(band, curve[size_t(band)]);
}

void GEQLayer::restoreCurve() {
    auto* graph = componentAs<GEQGraph>("graph");
    QuickCurveRun::Gains now;
    if (!graph || !quickCurveRun || !quickCurveRun->canRestore() || !takeReportedGains(now)) return;
    const QuickCurveRun::Gains before = quickCurveRun->restore();
    for (int band = 0; band < GEQGraph::kBandCount && size_t(band) < before.size(); ++band)
        graph->setBandGain(band, float(before[size_t(band)]));
    activeQuickCurve = -1;
}

void GEQLayer::showRestoreActive(bool bandsReady) {
    if (size_t(TAG_QUICK_CURVE_RESTORE) >= buttonNames.size()) return;
    auto* restore = componentAs<RZ4ControlButton>(buttonNames[TAG_QUICK_CURVE_RESTORE]);
    const bool active = bandsReady && quickCurveRun && quickCurveRun->canRestore();
    if (restore && restore->isEnabled() != active) restore->setEnabled(active);
}

void GEQLayer::setDrawMode(bool on) {
    if (auto* graph = componentAs<GEQGraph>("graph")) graph->drawMode = on;
    DrawOn = on;
    lightButton(TAG_DRAW, on);
}

void GEQLayer::lightButton(int tag, bool on) {
    if (tag < 0 || size_t(tag) >= buttonNames.size()) return;
    auto* button = componentAs<RZ4ControlButton>(buttonNames[size_t(tag)]);
    if (button && button->isSelected() != on) button->setSelected(on);
}
