// TextBoxNote: the note beside a text box that says why input was refused: light letters on a dark
// red band, just off the box's edge, below it where the screen has room, else above. A child of its
// box, made on the box's first refusal; GUI thread only.
#pragma once

#include <string>

#include "framework/model/nodes/CCSprite.h"

namespace fw {
class CCLabelProtocol;
}

class TextBoxNote : public fw::CCSprite {
public:
    /// Autoreleased; null when its label cannot be made.
    static TextBoxNote* create();
    /// Shows `reason` beside a box of `boxSize` (the note's parent), whose lower-left corner lies at
    /// `boxBottom` in the world.
    void show(std::string const& reason, fw::CCSize boxSize, float boxBottom);
    /// The label that shows the reason.
    fw::CCNode* getReasonLabel() const { return m_label; }

private:
    bool initNote();

    fw::CCNode* m_label = nullptr;  // child
    fw::CCLabelProtocol* m_text = nullptr;
};
