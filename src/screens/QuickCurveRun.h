// QuickCurveRun: the rules of an equaliser's quick curves and their restore, over the equaliser's
// QuickCurveMemory record (looked up at each use: the scene may forget the records at any time).
//
// A run is a series of quick-curve presses; its first press keeps the gains the unit held just
// before it, and Restore writes those back. A hand edit (the bands leaving the curve they had
// reached) or a restore ends the run; the next press then starts a new one. Which curve the bands
// hold is read from the gains alone, so it holds also once the record was forgotten. The record
// outlives the screen, so a restore still works after the screen was left and opened again. Owned
// by its screen; GUI thread only.
#pragma once

#include <string>
#include <vector>

struct QuickCurveMemory;

class QuickCurveRun {
public:
    using Gains = std::vector<double>;
    /// Two gains this close count as equal: the unit reports tenths of a dB.
    static constexpr double kSameGain = 0.05;

    /// The rules over the record of `equaliser` (its object name) for the curves' gains, each as
    /// many as the equaliser's bands.
    QuickCurveRun(std::string equaliser, std::vector<Gains> curves);

    /// Curve `curve` was pressed with the unit holding `now`: the first press of a run keeps `now`
    /// for Restore. The caller writes the curve's gains.
    void press(int curve, Gains const& now);
    /// The gains to write back, forgotten as they are handed out; empty when nothing is kept.
    Gains restore();
    /// Follows the unit's gains: bands that leave the curve they had reached end the run.
    void follow(Gains const& now);

    /// The curve the bands hold now, pressed or not, or -1.
    int heldCurve(Gains const& now) const;
    /// The curve pressed last in the current run when the bands hold it now, else -1.
    int heldRunCurve(Gains const& now) const;
    /// Whether Restore has gains to write back.
    bool canRestore() const;
    int curveCount() const { return int(curves.size()); }

    /// Whether every band of `a` lies within kSameGain of `b`'s.
    static bool sameGains(Gains const& a, Gains const& b);

private:
    QuickCurveMemory& memory() const;

    std::string equaliser;
    std::vector<Gains> curves;
};
