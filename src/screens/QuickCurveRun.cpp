/*
 * Decides when an equaliser's gains are kept, handed back or dropped as quick curves are pressed.
 * press starts a run and stores the gains held before it, follow watches the reported gains for
 * the bands leaving the pressed curve, and restore hands the stored gains out once. The run's
 * state sits in the record that memory() finds, not in this object.
 */
#include "screens/QuickCurveRun.h"

#include <cmath>
#include <utility>

#include "shell/QuickCurveMemory.h"

QuickCurveRun::QuickCurveRun(std::string equaliser, std::vector<Gains> curves)
    : equaliser(std::move(equaliser)), curves(std::move(curves)) {}

QuickCurveMemory& QuickCurveRun::memory() const {
    return QuickCurveMemory::of(equaliser);
}

bool QuickCurveRun::sameGains(Gains const& a, Gains const& b) {
    if (a.size() != b.size()) return false;
    // Differences must stay under kSameGain: 3.0 and 3.04 match, 3.0 and 3.1 do not. The negated
    // test also makes a NaN gain count as different.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) < kSameGain)) return false;
    return true;
}

void QuickCurveRun::press(int curve, Gains const& now) {
    if (curve < 0 || curve >= curveCount()) return;
    QuickCurveMemory& m = memory();
    if (!m.inRun) {
        m.before = now;
        m.inRun = true;
    }
    m.curve = curve;
    // While this is false, follow lets gains that differ from the curve pass, so reports on the
    // way to it do not end the run.
    m.reached = sameGains(now, curves[size_t(curve)]);
}

QuickCurveRun::Gains QuickCurveRun::restore() {
    QuickCurveMemory& m = memory();
    Gains out;
    // The swap empties the record, so a second restore returns nothing.
    out.swap(m.before);
    m.inRun = false;
    m.curve = -1;
    m.reached = false;
    return out;
}

void QuickCurveRun::follow(Gains const& now) {
    QuickCurveMemory& m = memory();
    if (m.curve < 0 || m.curve >= curveCount()) return;
    if (sameGains(now, curves[size_t(m.curve)])) {
        m.reached = true;
    } else if (m.reached) {
        // The bands held the curve and left it: an edit by hand (or by anyone else) ends the run,
        // and the next curve keeps the gains as they are then.
        m.inRun = false;
        // The kept gains stay, so restore still works until the next press replaces them.
        m.curve = -1;
        m.reached = false;
    }
}

int QuickCurveRun::heldCurve(Gains const& now) const {
    for (int curve = 0; curve < curveCount(); ++curve)
        if (sameGains(now, curves[size_t(curve)])) return curve;
    return -1;
}

int QuickCurveRun::heldRunCurve(Gains const& now) const {
    const int curve = memory().curve;
    return curve >= 0 && curve < curveCount() && sameGains(now, curves[size_t(curve)]) ? curve : -1;
}

bool QuickCurveRun::canRestore() const {
    return !memory().before.empty();
}
