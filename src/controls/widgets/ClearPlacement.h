// ClearPlacement: where a note or a message panel stands. It covers neither the box it speaks of
// nor, where any place allows, another box, button or text the user reads or touches; it keeps
// within its room, as near the box as it can, and takes a narrower column (more lines) where a wide
// one finds no free place. Where no place is free, the one that covers least of the others wins;
// the box itself is never covered, nor a button or other control where any place misses them all. The rule is
// the same for a text box's note and a screen's message, so neither hides what the other shows. Geometry in
// world points; the walk of the stage runs on the GUI thread.
#pragma once

#include <functional>
#include <vector>

#include "framework/model/base/CCGeometry.h"

namespace fw {
class CCNode;
}

class ClearPlacement {
public:
    /// The size of the text laid out in a column at most `width` points wide.
    using Layout = std::function<fw::CCSize(float width)>;

    /// Where the text goes.
    struct Place {
        fw::CCRect frame;     ///< world points
        float column = 0.f;   ///< the column width it was laid out in: lay it out so again
        float covered = 0.f;  ///< points of the others it covers; 0 where it stands clear
    };

    /// Places a text laid out by `layout` beside `subject`, `gap` points off it, within `room`,
    /// clear of `others`. Columns from `widest` down to `narrowest` are tried. Among free places the
    /// nearest wins (fewer lines where equally near; below the subject, then above, right, left).
    /// No place covers any of `never` (the controls, which a covered text would leave unusable)
    /// unless every place in the room does: then they count as others.
    static Place place(fw::CCRect const& subject, std::vector<fw::CCRect> const& others,
                       fw::CCRect const& room, Layout const& layout, float widest, float narrowest, float gap,
                       std::vector<fw::CCRect> const& never = {});

    /// The frames of what shows on the stage of `node` (from its topmost ancestor): every visible,
    /// not transparent text box, control and label with a text, except what lies within one of
    /// `skip`. A box, a control or a label counts whole; what lies inside it is not walked.
    static std::vector<fw::CCRect> shownFrames(fw::CCNode* node, std::vector<fw::CCNode const*> const& skip);
    /// Of those, the buttons and other controls (not the text boxes, which a note may have to stand
    /// beside in a column of them).
    static std::vector<fw::CCRect> shownControls(fw::CCNode* node,
                                                 std::vector<fw::CCNode const*> const& skip);

    /// The node's content rectangle in world points.
    static fw::CCRect worldFrame(fw::CCNode* node);

private:
    ClearPlacement() = delete;
};
