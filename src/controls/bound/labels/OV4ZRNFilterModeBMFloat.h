// OV4ZRNFilterModeBMFloat: the feedback-suppression filter-mode label of one filter.
//
// Shows "FIXED" while the reported value (the number of fixed filters) is at least the label's
// filter number, else "LIVE". The panel loader makes it for bound "ZRNFilterMode" elements with a
// bitmap font and sets the filter number. Made autoreleased; the scene graph owns it. GUI thread
// only.
#pragma once

#include <cstdint>

#include "controls/bound/labels/OV4LabelBMFloat.h"

class OV4ZRNFilterModeBMFloat : public OV4LabelBMFloat {
public:
    explicit OV4ZRNFilterModeBMFloat(std::string const& text) : OV4LabelBMFloat(text) {}

    /// A label showing `text` in the bitmap font (width, alignment and image offset as the
    /// framework's), named from the text, autoreleased and bound; null (nothing bound) when the
    /// font cannot be loaded.
    static OV4ZRNFilterModeBMFloat* create(char const* text, char const* fntFile,
                                           Tarnhollow::ControllerManager& manager,
                                           Tarnhollow::NetPath const& path, float width,
                                           fw::CCTextAlignment alignment, fw::CCPoint imageOffset);

    /// "FIXED" when the filter number is at or below the value, else "LIVE".
    void updateControl(float const& value) override;
    /// The filter this label stands for; 0 after creation. Shown from the next value on.
    void setFilterNumber(uint32_t number) { _filterNumber = number; }
    uint32_t getFilterNumber() const { return _filterNumber; }

private:
    uint32_t _filterNumber = 0;
};
