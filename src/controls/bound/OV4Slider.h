// OV4Slider: a slider bound to one state variable of the unit.
//
// A drag writes the value of each touch-down and move to the state variable; the thumb moves only
// when the unit reports the value back. With the range exactly 0..100 it works in the percent
// aspect, with any other range in the value-in-units aspect. While the state variable is disabled
// or absent, and until the unit first answers, it takes no touches, shows 0 with a faded thumb and
// no progress bar, and writes nothing. The widget's getValue() is the slider's; the adapter's is
// OV4GuiControlT<float>::getValue(). Made autoreleased; the scene graph owns it. GUI thread only.
#pragma once

#include <string>

#include "controls/binding/OV4GuiControlT.h"
#include "controls/widgets/RZ4Slider.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of the state variable
}  // namespace Tarnhollow

class OV4Slider : public RZ4Slider, public OV4GuiControlT<float> {
public:
    OV4Slider() = default;
    /// The bound-control part goes first (adapter unsubscribed and deleted), then the sprites.
    ~OV4Slider() override;

    using fw::extension::CCControl::isEnabled;
    using RZ4Slider::getValue;
    using RZ4Slider::initWithSprites;

    // --- Creation ---
    /// A slider of the track, progress and thumb images (a missing one is left out) on the range
    /// min..max, bound to `path` (percent aspect for exactly 0..100, else units), autoreleased.
    /// `selectedThumb`, when given, is the thumb's image during a drag. A range whose minimum is not
    /// below its maximum throws OV4::OV4Exception "OV4Meter attempt to set min > max" and makes
    /// nothing. Null when the control base cannot be initialised.
    static OV4Slider* create(char const* background, char const* progress, char const* thumb,
                             char const* selectedThumb, Tarnhollow::ControllerManager& manager,
                             Tarnhollow::NetPath const& path, float min, float max);
    /// The same without a selected-thumb image.
    static OV4Slider* create(char const* background, char const* progress, char const* thumb,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             float min, float max);
    /// Keeps the image names and builds the sprites from them; `selectedThumb` may be null.
    virtual bool initWithSprites(char const* background, char const* progress, char const* thumb,
                                 char const* selectedThumb);

    // --- Values ---
    /// The unit's value: clamped, shown and sent as the value-changed event.
    void updateControl(float const& value) override;
    /// The user's value: written to the state variable when the control is enabled and bound; the
    /// thumb does not move.
    void setValue(float value) override;
    /// Throws OV4::OV4Exception "OV4Meter attempt to set min > max" above the maximum (the range is
    /// unchanged); sets the minimum and the minimum allowed value; the thumb stays.
    void setMinimumValue(float value) override;
    /// Throws OV4::OV4Exception "OV4Meter attempt to set max < min" below the minimum.
    void setMaximumValue(float value) override;

    // --- Look ---
    /// Enabled: touches on, thumb at 255, progress bar shown. Disabled: touches off, value 0
    /// (clamped into the range), thumb at 100, progress bar hidden.
    void enableControl(bool enabled) override;
    /// Once a value has arrived, the thumb shows the selected-thumb image while selected (when
    /// given), else the thumb image.
    void setSelected(bool selected) override;
    /// White thumb, not selected; writes nothing.
    void sliderEnded(fw::CCPoint location) override;

protected:
    /// The creation steps of the bound sliders, in an order that lets the slider show the mirror's
    /// current value at once: sprites, range, the disabled look until the unit answers, binding.
    template <typename Slider>
    static Slider* make(char const* background, char const* progress, char const* thumb,
                        char const* selectedThumb, Tarnhollow::ControllerManager& manager,
                        Tarnhollow::NetPath const& path, float min, float max) {
        // Both ends are checked together: set one at a time from 0..0, a range such as 10..90 would
        // be refused, and an empty one would divide by zero.
        if (!(min < max)) throw OV4::OV4Exception("OV4Meter attempt to set min > max");
        Slider* slider = fw::ccCreate<Slider>(
            [&](Slider* s) { return s->initWithSprites(background, progress, thumb, selectedThumb); });
        if (!slider) return nullptr;
        slider->bind(manager, path, min, max);
        return slider;
    }
    void bind(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path, float min, float max);

    std::string _thumbImage;
    std::string _selectedThumbImage;
    bool _hasSelectedThumb = false;
};
