/*
 * Supplies a combo box's list with its row count, row size and row cells on demand. Creation binds
 * the box and stores the arguments, and the image rectangle and cap insets are worked out once,
 * for use in each new cell. Items and labels are read through their pointers at each request, so a
 * row shows what they hold at that moment. New and reused cells both finish in markRow, which
 * keeps the accent panel and the text colour in step.
 */
#include "controls/widgets/RZ4ComboBoxTableViewLayer.h"

#include <algorithm>
#include <cmath>

#include "controls/widgets/RZ4ComboBox.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/nodes/CCLayerColor.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"

using namespace fw;
using namespace fw::extension;

namespace {
// Drawing order within a cell: the background lies lowest, the accent panel covers it and the text
// stays on top. These are z values, unrelated to the tags of similar numbers that markRow searches
// by.
constexpr int kZCellBackground = 100;
constexpr int kZCellMark = 101;
constexpr int kZCellLabel = 102;
constexpr float kCellLabelX = 5.f;
constexpr float kCellInset = 4.f;
// The mark lies inside the row's frame, which stays visible round it.
constexpr float kCellMarkInset = 2.f;
// On the accent panel the marked row's text is dark, as a selected table row's is.
const ccColor3B kCellMarkedText{0, 0, 0};
const ccColor3B kCellText{255, 255, 255};
}  // namespace

RZ4ComboBoxTableViewLayer* RZ4ComboBoxTableViewLayer::create(
    RZ4ComboBox* box, std::vector<std::string>* items, std::map<std::string, std::string>* labels,
    const char* cellImage, float inset, float fontSize, const char* fontFile, CCSize cellSize) {
    return fw::ccCreate<RZ4ComboBoxTableViewLayer>([&](RZ4ComboBoxTableViewLayer* layer) {
        layer->m_box = box;
        return layer->init(items, labels, cellImage, inset, fontSize, fontFile, cellSize);
    });
}

bool RZ4ComboBoxTableViewLayer::init(std::vector<std::string>* items,
                                     std::map<std::string, std::string>* labels, const char* cellImage,
                                     float inset, float fontSize, const char* fontFile, CCSize cellSize) {
    if (!CCLayer::init()) return false;
    m_items = items;
    m_labels = labels;
    // A std::string cannot be built from a null pointer, so null becomes an empty name here and
    // for the font file.
    m_cellImage = cellImage ? cellImage : "";
    m_inset = inset;
    m_fontSize = fontSize;
    m_fontFile = fontFile ? fontFile : "";
    m_cellSize = cellSize;
    ignoreAnchorPointForPosition(false);
    CCSize image;
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(m_cellImage.c_str()))
        image = texture->getContentSize();
    m_imageRect = CCRect(0.f, 0.f, image.width, image.height);
    m_capInsets = capInsetsFor(image, inset);
    return true;
}

CCRect RZ4ComboBoxTableViewLayer::capInsetsFor(CCSize image, float inset) {
    // A row is far wider than its image: stretched whole, the image's frame and corners would
    // smear across it. Cut on whole points, no edge of a piece falls between two texels.
    const float cap = inset > 0.f ? inset : std::floor(std::min(image.width, image.height) / 3.f);
    // With inset 0, a 30 by 20 image gives cap = floor(20 / 3) = 6 and a stretchable middle of 18
    // by 8 at (6, 6). With inset 12 the height would be 20 - 24, so it is held at 0.
    return CCRect(cap, cap, std::max(0.f, image.width - 2 * cap), std::max(0.f, image.height - 2 * cap));
}

void RZ4ComboBoxTableViewLayer::markRow(CCTableViewCell* cell, bool marked) {
    if (CCNode* mark = cell->getChildByTag(TAG_MARK)) mark->setVisible(marked);
    // The label may be a bitmap font or a TTF one; the cast reaches the colour setter of either,
    // and a cell without a label is passed over.
    if (auto* label = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(TAG_LABEL)))
        label->setColor(marked ? kCellMarkedText : kCellText);
}

CCSize RZ4ComboBoxTableViewLayer::cellSizeForTable(CCTableView* table) {
    CC_UNUSED_PARAM(table);
    return CCSize(m_cellSize.width - kCellInset, m_cellSize.height);
}

CCTableViewCell* RZ4ComboBoxTableViewLayer::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // An item without a label shows an empty row; the map is only read, so the box still shows
    // such an item's value as itself.
    std::string text;
    // An index past the end gives an empty text instead of a read outside the vector.
    if (idx < m_items->size()) {
        auto found = m_labels->find((*m_items)[idx]);
        if (found != m_labels->end()) text = found->second;
    }

    // A negative marked row matches no index, so nothing is marked then.
    const bool marked = m_box && m_box->getMarkedRow() == static_cast<int>(idx);

    // The background is the same for each row, so a recycled cell needs only its text and mark
    // replaced. Both must be set, or it would keep those of the row it showed before.
    if (CCTableViewCell* reused = table->dequeueCell()) {
        if (auto* label = dynamic_cast<CCLabelProtocol*>(reused->getChildByTag(TAG_LABEL)))
            label->setString(text.c_str());
        markRow(reused, marked);
        return reused;
    }

    CCTableViewCell* cell = CCTableViewCell::create();
    CCScale9Sprite* background = CCScale9Sprite::create(m_cellImage.c_str(), m_imageRect, m_capInsets);
    // An empty sprite takes over when the image gives none, so the calls below have an object to
    // work on.
    if (!background) background = CCScale9Sprite::create();
    background->setPreferredSize(cellSizeForTable(table));
    background->setAnchorPoint(CCPointZero);
    background->setPosition(CCPointZero);
    cell->addChild(background, kZCellBackground);

    const CCSize rowSize = cellSizeForTable(table);
    const ccColor3B accent = nsGuiSpecification::ccCYAN;
    // The panel is added to unmarked rows too, so a recycled cell can become the marked one
    // without new children. For a 200 by 30 box the row is 196 by 30 and the panel 192 by 26.
    CCLayerColor* mark =
        CCLayerColor::create(ccColor4B{accent.r, accent.g, accent.b, 255}, rowSize.width - 2 * kCellMarkInset,
                             rowSize.height - 2 * kCellMarkInset);
    mark->setPosition(kCellMarkInset, kCellMarkInset);
    cell->addChild(mark, kZCellMark, TAG_MARK);

    CCNode* label = nullptr;
    if (!m_fontFile.empty())
        label = CCLabelBMFont::create(text.c_str(), m_fontFile.c_str());
    else
        label = CCLabelTTF::create(text.c_str(), "Arial", m_fontSize);
    if (label) {
        label->setAnchorPoint(CCPoint(0.f, 0.5f));
        label->setPosition(kCellLabelX, m_cellSize.height / 2);
        cell->addChild(label, kZCellLabel, TAG_LABEL);
    }
    // Comes after the children are added, since markRow finds them by tag.
    markRow(cell, marked);
    cell->setContentSize(m_cellSize);
    return cell;
}

unsigned int RZ4ComboBoxTableViewLayer::numberOfCellsInTableView(CCTableView* table) {
    CC_UNUSED_PARAM(table);
    return static_cast<unsigned int>(m_items->size());
}
