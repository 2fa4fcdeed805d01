/*
 * Maps 38 evenly spaced thumb positions onto an uneven, ascending table of percent values. Touches
 * go from a point to a position to a table entry, which the inherited setValue writes to the unit.
 * Reports travel the other way: updateControl searches the table and places the thumb by position,
 * not by value. Both directions share the one table, so its order and length must stay in step
 * with kPositions.
 */
#include "controls/bound/OV4CompRatioSlider.h"

#include "framework/model/nodes/CCSprite.h"

namespace {

// The ratio steps the compressor offers, as numerators over 9.9 (990 / 9.9 is the whole range).
constexpr int kNumerators[OV4CompRatioSlider::kPositions] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  12,  14,  16,  18,  20,  22,  24,  26,
    28, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 190, 240, 290, 340, 390, 990};

// Divides in double and narrows once at the end: numerator 100 gives about 10.101, and 990 gives
// 100.
constexpr float entry(int i) {
    return static_cast<float>(kNumerators[i] / 9.9);
}

// Readings are compared with this slack, so a value the unit rounded still finds its position.
const double kMatchSlack = 0.0001;

}  // namespace

// Changing kPositions means changing both this list and the numerators: an item left out becomes
// zero and breaks the ascending order that the search in updateControl needs.
const float OV4CompRatioSlider::_ratioValue[kPositions] = {
    entry(0),  entry(1),  entry(2),  entry(3),  entry(4),  entry(5),  entry(6),  entry(7),
    entry(8),  entry(9),  entry(10), entry(11), entry(12), entry(13), entry(14), entry(15),
    entry(16), entry(17), entry(18), entry(19), entry(20), entry(21), entry(22), entry(23),
    entry(24), entry(25), entry(26), entry(27), entry(28), entry(29), entry(30), entry(31),
    entry(32), entry(33), entry(34), entry(35), entry(36), entry(37)};

OV4CompRatioSlider* OV4CompRatioSlider::create(char const* background, char const* progress,
                                               char const* thumb, char const* selectedThumb,
                                               Tarnhollow::ControllerManager& manager,
                                               Tarnhollow::NetPath const& path, float min, float max) {
    return make<OV4CompRatioSlider>(background, progress, thumb, selectedThumb, manager, path, min, max);
}

OV4CompRatioSlider* OV4CompRatioSlider::create(char const* background, char const* progress,
                                               char const* thumb, Tarnhollow::ControllerManager& manager,
                                               Tarnhollow::NetPath const& path, float min, float max) {
    return make<OV4CompRatioSlider>(background, progress, thumb, nullptr, manager, path, min, max);
}

// ============================================================================================
// Positions
// ============================================================================================

int OV4CompRatioSlider::positionForLocation(fw::CCPoint location) {
    const float width = trackWidth();
    // The negated tests also catch NaN, and a track without width returns before the division.
    if (!(width > 0.f) || !(location.x > 0.f)) return 0;
    const float scaled = location.x / width * float(kPositions - 1);
    // Adding a half makes the cast round to the nearest position. On a track 370 wide, x = 14
    // gives 1.4, then 1.9 and position 1; x = 16 gives 2.1 and position 2.
    const double rounded = double(scaled) + 0.5;
    // Points past the right end stop at 37, and the test comes before the cast so that a huge or
    // NaN value is never converted to int.
    if (!(rounded < double(kPositions))) return kPositions - 1;
    return static_cast<int>(rounded);
}

float OV4CompRatioSlider::compRatioValueForLocation(fw::CCPoint location) {
    return _ratioValue[positionForLocation(location)];
}

// ============================================================================================
// Values and touch
// ============================================================================================

void OV4CompRatioSlider::updateControl(float const& value) {
    int position = 0;
    // Finds the first entry not below the value. A reading of 10.101 stops at index 27, which is
    // shown as 27 / 37 * 100, about 73; a reading of 50 passes 39.39 and stops at the last entry.
    // The slack is far smaller than the narrowest gap, about 0.101, so it cannot reach a
    // neighbour.
    while (position < kPositions && !(double(value) <= double(_ratioValue[position]) + kMatchSlack))
        ++position;
    // The base call moves the thumb without writing to the unit. The result is on a 0..100 scale,
    // so the slider's range has to be 0..100 too.
    RZ4Slider::setValue(float(position) / float(kPositions - 1) * 100.f);
}

void OV4CompRatioSlider::sliderBegan(fw::CCPoint location) {
    setSelected(true);
    if (_thumb) _thumb->setColor(fw::ccGRAY);
    setValue(compRatioValueForLocation(location));
}

void OV4CompRatioSlider::sliderMoved(fw::CCPoint location) {
    setValue(compRatioValueForLocation(location));
}

void OV4CompRatioSlider::sliderEnded(fw::CCPoint) {
    // Reads the thumb's own place, set by the unit's last report, and not the point where the
    // finger lifted. It must run before setSelected(false) clears the flag it tests.
    if (isSelected() && _thumb) setValue(compRatioValueForLocation(_thumb->getPosition()));
    if (_thumb) _thumb->setColor(fw::ccWHITE);
    setSelected(false);
}
