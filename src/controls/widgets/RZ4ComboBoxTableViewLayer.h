// RZ4ComboBoxTableViewLayer: the data source of a combo box's list, one row per item.
//
// Reads the box's items and label map through pointers (the box owns both and outlives the layer's
// use); each row shows its item's label on a nine-slice cell image, the box's marked row (its current
// choice as the list opens, then where the arrow keys move it) in the accent colour. Retained by its combo
// box. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/model/extension/CCTableViewDataSource.h"
#include "framework/model/nodes/CCLayer.h"

class RZ4ComboBox;

class RZ4ComboBoxTableViewLayer : public fw::CCLayer, public fw::extension::CCTableViewDataSource {
public:
    /// Tag of a row's label.
    static constexpr int TAG_LABEL = 100;
    /// Tag of the accent panel that marks the box's marked row (shown on that row only).
    static constexpr int TAG_MARK = 101;

    /// Autoreleased; null when init fails. box names the row to mark (null: none); cellSize is the
    /// combo box's size.
    static RZ4ComboBoxTableViewLayer* create(RZ4ComboBox* box, std::vector<std::string>* items,
                                             std::map<std::string, std::string>* labels,
                                             const char* cellImage, float inset, float fontSize,
                                             const char* fontFile, fw::CCSize cellSize);
    using fw::CCLayer::init;
    /// Stores the arguments and reads the cell image's size for its rectangle and cap insets: an
    /// inset of 0 keeps a third of the image at each side (whole points), so a row stretches only
    /// the image's middle and its rounded border keeps its width.
    virtual bool init(std::vector<std::string>* items, std::map<std::string, std::string>* labels,
                      const char* cellImage, float inset, float fontSize, const char* fontFile,
                      fw::CCSize cellSize);

    /// (box width - 4) by box height.
    fw::CCSize cellSizeForTable(fw::extension::CCTableView* table) override;
    /// A row showing item idx's label (empty for an item without one), marked when it is the box's
    /// marked row: a reused cell takes the new text and mark, a new cell gets the cell image, the
    /// mark and a label.
    fw::extension::CCTableViewCell* tableCellAtIndex(fw::extension::CCTableView* table,
                                                     unsigned int idx) override;
    /// The number of items.
    unsigned int numberOfCellsInTableView(fw::extension::CCTableView* table) override;
    /// Nothing: the rows are read from the box when drawn.
    void reloadDataList() {}
    /// The cap insets the rows' image is cut with (image points from its top-left corner).
    fw::CCRect const& getCapInsets() const { return m_capInsets; }
    /// The cap insets that keep a rounded frame of an image of that size whole: inset at each side,
    /// or a third of the shorter side in whole points when inset is 0 or less.
    static fw::CCRect capInsetsFor(fw::CCSize image, float inset);

private:
    /// Shows or hides a row's mark and sets its label's colour to match.
    void markRow(fw::extension::CCTableViewCell* cell, bool marked);

    RZ4ComboBox* m_box = nullptr;  // owns this layer
    std::string m_cellImage;
    float m_inset = 0.f;
    float m_fontSize = 0.f;
    std::string m_fontFile;  // empty: a TTF label
    fw::CCRect m_imageRect;
    fw::CCRect m_capInsets;
    fw::CCSize m_cellSize;
    std::vector<std::string>* m_items = nullptr;
    std::map<std::string, std::string>* m_labels = nullptr;
};
