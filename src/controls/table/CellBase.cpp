/*
 * Builds the frame that cell types share and recolours it when a cell is reused. populate adds the
 * children under fixed tags; repopulate finds the background and rectangle again by those tags, so
 * populate must have run on the same cell first. Reuse leaves the size and column lines as they
 * were built.
 */
#include "controls/table/CellBase.h"

#include <typeinfo>

#include "controls/table/Line.h"
#include "controls/table/Rect.h"
#include "framework/model/nodes/CCLayerColor.h"

using namespace fw;

namespace {

// Negative depths keep the frame behind children added at zero, with the lines uppermost within
// it.
constexpr int kZBackground = -3;
constexpr int kZRect = -2;
constexpr int kZLines = -1;

template <typename T>
T& childAs(CCNode& cell, int tag) {
    CCNode* child = cell.getChildByTag(tag);
    // A missing child fails with the same exception as the reference cast below throws for a child
    // of the wrong type.
    if (!child) throw std::bad_cast();
    return dynamic_cast<T&>(*child);
}

}  // namespace

void CellBase::populate(CCNode& cell, DefinitionBase const& row, CCSize size, ccColor3B cellColour,
                        ccColor3B textColour, ccColor3B highlightColour, Columns const& columns,
                        float margin) {
    CC_UNUSED_PARAM(row);
    CC_UNUSED_PARAM(textColour);
    CC_UNUSED_PARAM(highlightColour);
    CC_UNUSED_PARAM(margin);
    CCLayerColor* background = CCLayerColor::create(ccc4(0, 0, 0, 255), size.width, size.height);
    background->setColor(cellColour);
    cell.addChild(background, kZBackground, TAG_BACKGROUND);

    Rect* inset = Rect::create(CCPoint(2.f, 1.f), CCPoint(size.width - 1.f, size.height - 1.f),
                               ccc4FFromccc3B(cellColour));
    cell.addChild(inset, kZRect, TAG_RECT);

    // Starts at 1 because column 0 begins at the cell's own edge: widths 100, 50 and 50 give lines
    // at 100 and 150.
    for (unsigned long i = 1; i < columns.getColumnCount(); ++i) {
        const float x = columns.getColumnPosition(i);
        Line* line = Line::create(CCPoint(x, 0.f), CCPoint(x, size.height), ccc4f(1.f, 1.f, 1.f, 1.f));
        cell.addChild(line, kZLines, TAG_COLUMN_LINE + static_cast<int>(i));
    }
}

void CellBase::repopulate(CCNode& cell, DefinitionBase const& row, CCSize size, ccColor3B cellColour,
                          ccColor3B textColour, ccColor3B highlightColour, Columns const& columns,
                          float margin) {
    CC_UNUSED_PARAM(row);
    CC_UNUSED_PARAM(size);
    CC_UNUSED_PARAM(textColour);
    CC_UNUSED_PARAM(highlightColour);
    CC_UNUSED_PARAM(columns);
    CC_UNUSED_PARAM(margin);
    childAs<CCLayerColor>(cell, TAG_BACKGROUND).setColor(cellColour);
    Rect& rect = childAs<Rect>(cell, TAG_RECT);
    rect.colour = ccc4FFromccc3B(cellColour);
    // Writing the public colour field does not itself request a redraw.
    rect.setNeedsRedraw();
}
