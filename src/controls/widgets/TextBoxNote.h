// TextBoxNote: the note beside a text box that says why input was refused: light letters on a dark
// red band, just off the box's edge. It stands where ClearPlacement puts it: within the room its box
// gives it, clear of the box and, where any place allows, of every other box, button and text on
// the stage, as near the box as it can, wrapped in a narrower column where a wide one finds no free
// place. Its letters are the screens' small bitmap font for a box in a bitmap font, else the box's
// own TTF face. A child of its box, made on the box's first refusal; GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/model/nodes/CCSprite.h"

namespace fw {
class CCLabelProtocol;
}

class TextBoxNote : public fw::CCSprite {
public:
    /// For a box in the bitmap font `fntFile` (may be empty) or else in the TTF face `ttfFont`;
    /// autoreleased, or null when no label can be made.
    static TextBoxNote* create(std::string const& fntFile, std::string const& ttfFont);
    /// Shows `reason` beside `box`, within `room`, clear of `others` where it can and of `controls`
    /// wherever any place allows (world points).
    void show(std::string const& reason, fw::CCRect const& box, fw::CCRect const& room,
              std::vector<fw::CCRect> const& others = {}, std::vector<fw::CCRect> const& controls = {});
    /// Shows `reason` beside its parent box, within `worldRoom` (world points; empty: the window),
    /// clear of every other box, button and text on the stage where it can.
    void showBeside(std::string const& reason, fw::CCRect const& worldRoom);
    /// The label that shows the reason.
    fw::CCNode* getReasonLabel() const { return m_label; }

private:
    bool initNote(std::string const& fntFile, std::string const& ttfFont);
    /// The reason laid out unwrapped, then wrapped to `width` when wider.
    void layOut(std::string const& reason, float width);

    fw::CCNode* m_label = nullptr;  // child
    fw::CCLabelProtocol* m_text = nullptr;
    bool m_bitmap = false;
    std::string m_ttfFont;
};

/// What a box's refusal says, and its note: made on the first refusal, in the box's fonts, and shown
/// beside the box until the edit ends. Held by value by each RZ4TextBox.
class TextBoxNoteSaying {
public:
    /// The box's fonts, which its note takes after.
    void setFonts(std::string const& fntFile, std::string const& ttfFont);
    /// Says `reason` beside `box` (the note's parent, at `z` among its children) unless the note is
    /// turned off.
    void say(fw::CCNode& box, std::string const& reason, int z);
    /// The edit the reason spoke of has ended.
    void clear();
    std::string const& reason() const { return m_reason; }
    /// Whether the note shows (an owner that says the reason itself turns it off).
    void setShown(bool shown);
    /// The room the note keeps within, in world points; empty: the window.
    void setRoom(fw::CCRect const& room) { m_room = room; }
    TextBoxNote* note() const { return m_note; }

private:
    std::string m_reason;
    TextBoxNote* m_note = nullptr;  // a child of the box
    bool m_shown = true;
    fw::CCRect m_room;
    std::string m_fntFile;
    std::string m_ttfFont;
};
