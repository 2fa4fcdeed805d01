// RZ4TableView<Cell>: the framework table view of a list table, building its own cells.
//
// The view half of the table: it asks its data source (a TableDataSource) only for the row count
// and the rows; every row is cellSize high, and cells come from Cell::create / Cell::populate, or
// Cell::repopulate for a reused one, coloured by row parity, selection and highlight. The three
// framework steps that would ask the data source for cells or sizes are replaced. Owned by its
// RZ4Table as a child node. GUI thread only.
#pragma once

#include <optional>
#include <typeinfo>

#include "controls/table/Columns.h"
#include "controls/table/DefinitionBase.h"
#include "controls/table/TableDataSource.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCTableView.h"

template <typename Cell>
class RZ4TableView : public fw::extension::CCTableView {
public:
    /// A vertical view of viewSize over source with rows of cellSize; autoreleased, or null when
    /// the framework's initialisation fails. margin is the text inset handed to new cells.
    static RZ4TableView* create(fw::extension::CCTableViewDataSource* source, fw::CCSize viewSize,
                                fw::CCSize cellSize, Columns const& columns, float margin,
                                fw::ccColor3B oddRowColour, fw::ccColor3B evenRowColour,
                                fw::ccColor3B textColour, fw::CCNode* container);

    // --- Colours ---
    /// The background of the selected row (none until set: selected rows keep their parity colour).
    void setSelectedColor(fw::ccColor3B colour) { m_selectedColour = colour; }
    /// The text colour of the selected row.
    void setSelectedTextColor(fw::ccColor3B colour) { m_selectedTextColour = colour; }
    /// The highlight colour handed to cells of highlighted rows.
    void setHighlightedColor(fw::ccColor3B colour) { m_highlightedColour = colour; }
    /// The selected colour for a selected row when set; else odd rows the odd colour, even rows
    /// (row 0, the top one, included) the even colour.
    virtual fw::ccColor3B getCellColour(DefinitionBase const& row, unsigned int idx);
    /// The highlighted colour for a highlighted row when set; else getCellColour.
    virtual fw::ccColor3B getHighlightColour(DefinitionBase const& row, unsigned int idx);
    /// The selected text colour for a selected row when set; else the text colour.
    virtual fw::ccColor3B getTextColour(DefinitionBase const& row, unsigned int idx);

    // --- Rows ---
    /// Reloads every row; the form a scheduler can call.
    virtual void reloadData2(float dt);
    /// A cell for row idx: a reused one refilled by Cell::repopulate, else a new one filled by
    /// Cell::populate. The data source must be a TableDataSource (else std::bad_cast).
    virtual fw::extension::CCTableViewCell* tableCellAtIndex(fw::extension::CCTableView* table,
                                                             unsigned int idx);
    /// Every row is cellSize.
    virtual fw::CCSize tableCellSizeForIndex(fw::extension::CCTableView* table, unsigned int idx);
    /// Refreshes row idx with a cell of this view; nothing for CC_INVALID_INDEX, an empty table or
    /// a row past the end.
    void updateCellAtIndex(unsigned int idx) override;

    fw::CCSize getCellSize() const { return m_cellSize; }
    /// The row starts from the top (or left), one more entry than rows.
    std::vector<float> const& getCellPositions() const { return m_vCellsPositions; }

protected:
    RZ4TableView(fw::CCSize cellSize, Columns const& columns, float margin, fw::ccColor3B oddRowColour,
                 fw::ccColor3B evenRowColour, fw::ccColor3B textColour)
        : m_margin(margin),
          m_cellSize(cellSize),
          m_columns(columns),
          m_oddRowColour(oddRowColour),
          m_evenRowColour(evenRowColour),
          m_textColour(textColour) {}
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it

    /// The row's lower-left corner; with rows filled top-down, measured down from the top.
    fw::CCPoint _offsetFromIndex(unsigned int idx) override;
    /// Row starts from this view's own row sizes.
    void _updateCellPositions() override;

private:
    TableDataSource& tableSource();

    float m_margin;
    fw::CCSize m_cellSize;
    Columns m_columns;
    fw::ccColor3B m_oddRowColour;
    fw::ccColor3B m_evenRowColour;
    fw::ccColor3B m_textColour;
    std::optional<fw::ccColor3B> m_selectedColour;
    std::optional<fw::ccColor3B> m_selectedTextColour;
    std::optional<fw::ccColor3B> m_highlightedColour;
};

// --- Creation ---

template <typename Cell>
RZ4TableView<Cell>* RZ4TableView<Cell>::create(fw::extension::CCTableViewDataSource* source,
                                               fw::CCSize viewSize, fw::CCSize cellSize,
                                               Columns const& columns, float margin,
                                               fw::ccColor3B oddRowColour, fw::ccColor3B evenRowColour,
                                               fw::ccColor3B textColour, fw::CCNode* container) {
    RZ4TableView* view =
        fw::ccCreate<RZ4TableView>([&](RZ4TableView* v) { return v->initWithViewSize(viewSize, container); },
                                   cellSize, columns, margin, oddRowColour, evenRowColour, textColour);
    if (!view) return nullptr;
    view->setDataSource(source);
    view->_updateCellPositions();
    view->_updateContentSize();
    return view;
}

// --- Colours ---

template <typename Cell>
fw::ccColor3B RZ4TableView<Cell>::getCellColour(DefinitionBase const& row, unsigned int idx) {
    if (m_selectedColour && row.selected) return *m_selectedColour;
    return idx % 2 ? m_oddRowColour : m_evenRowColour;
}

template <typename Cell>
fw::ccColor3B RZ4TableView<Cell>::getHighlightColour(DefinitionBase const& row, unsigned int idx) {
    if (m_highlightedColour && row.highlighted) return *m_highlightedColour;
    return getCellColour(row, idx);
}

template <typename Cell>
fw::ccColor3B RZ4TableView<Cell>::getTextColour(DefinitionBase const& row, unsigned int idx) {
    CC_UNUSED_PARAM(idx);
    if (m_selectedTextColour && row.selected) return *m_selectedTextColour;
    return m_textColour;
}

// --- Rows ---

template <typename Cell>
void RZ4TableView<Cell>::reloadData2(float dt) {
    CC_UNUSED_PARAM(dt);
    reloadData();
}

template <typename Cell>
fw::extension::CCTableViewCell* RZ4TableView<Cell>::tableCellAtIndex(fw::extension::CCTableView* table,
                                                                     unsigned int idx) {
    CC_UNUSED_PARAM(table);
    fw::extension::CCTableViewCell* cell = dequeueCell();
    DefinitionBase& row = tableSource().template getAtIndex<DefinitionBase>(idx);
    const fw::ccColor3B cellColour = getCellColour(row, idx);
    const fw::ccColor3B highlightColour = getHighlightColour(row, idx);
    const fw::ccColor3B textColour = getTextColour(row, idx);
    if (cell) {
        Cell::repopulate(*cell, row, m_cellSize, cellColour, textColour, highlightColour, m_columns, 0.f);
    } else {
        cell = Cell::create();
        Cell::populate(*cell, row, m_cellSize, cellColour, textColour, highlightColour, m_columns, m_margin);
    }
    return cell;
}

template <typename Cell>
fw::CCSize RZ4TableView<Cell>::tableCellSizeForIndex(fw::extension::CCTableView* table, unsigned int idx) {
    CC_UNUSED_PARAM(table);
    CC_UNUSED_PARAM(idx);
    return m_cellSize;
}

template <typename Cell>
void RZ4TableView<Cell>::updateCellAtIndex(unsigned int idx) {
    if (idx == fw::CC_INVALID_INDEX) return;
    const unsigned int count = numberOfCells();
    if (count == 0 || idx >= count) return;
    if (fw::extension::CCTableViewCell* shown = cellAtIndex(idx)) _moveCellOutOfSight(shown);
    fw::extension::CCTableViewCell* cell = tableCellAtIndex(this, idx);
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

template <typename Cell>
fw::CCPoint RZ4TableView<Cell>::_offsetFromIndex(unsigned int idx) {
    fw::CCPoint offset = _rawOffsetFromIndex(idx);
    if (m_eDirection != fw::extension::kCCScrollViewDirectionHorizontal &&
        m_eVordering == fw::extension::kCCTableViewFillTopDown)
        offset.y = m_pContainer->getContentSize().height - offset.y - tableCellSizeForIndex(this, idx).height;
    return offset;
}

template <typename Cell>
void RZ4TableView<Cell>::_updateCellPositions() {
    const unsigned int count = numberOfCells();
    m_vCellsPositions.assign(count + 1, 0.f);
    const bool horizontal = m_eDirection == fw::extension::kCCScrollViewDirectionHorizontal;
    float position = 0.f;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = position;
        const fw::CCSize size = tableCellSizeForIndex(this, i);
        position += horizontal ? size.width : size.height;
    }
    m_vCellsPositions[count] = position;
}

template <typename Cell>
TableDataSource& RZ4TableView<Cell>::tableSource() {
    fw::extension::CCTableViewDataSource* source = getDataSource();
    if (!source) throw std::bad_cast();
    return dynamic_cast<TableDataSource&>(*source);
}
