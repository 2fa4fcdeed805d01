#include "controls/widgets/RZ4ComboBoxTableViewLayer.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"

using namespace fw;
using namespace fw::extension;

namespace {
constexpr int kZCellBackground = 100;
constexpr int kZCellLabel = 101;
constexpr float kCellLabelX = 5.f;
constexpr float kCellInset = 4.f;
}  // namespace

RZ4ComboBoxTableViewLayer* RZ4ComboBoxTableViewLayer::create(
    RZ4ComboBox* box, std::vector<std::string>* items, std::map<std::string, std::string>* labels,
    const char* cellImage, float inset, float fontSize, const char* fontFile, CCSize cellSize) {
    CC_UNUSED_PARAM(box);
    return fw::ccCreate<RZ4ComboBoxTableViewLayer>([&](RZ4ComboBoxTableViewLayer* layer) {
        return layer->init(items, labels, cellImage, inset, fontSize, fontFile, cellSize);
    });
}

bool RZ4ComboBoxTableViewLayer::init(std::vector<std::string>* items,
                                     std::map<std::string, std::string>* labels, const char* cellImage,
                                     float inset, float fontSize, const char* fontFile, CCSize cellSize) {
    if (!CCLayer::init()) return false;
    m_items = items;
    m_labels = labels;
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
    m_capInsets = CCRect(inset, inset, image.width - 2 * inset, image.height - 2 * inset);
    return true;
}

CCSize RZ4ComboBoxTableViewLayer::cellSizeForTable(CCTableView* table) {
    CC_UNUSED_PARAM(table);
    return CCSize(m_cellSize.width - kCellInset, m_cellSize.height);
}

CCTableViewCell* RZ4ComboBoxTableViewLayer::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    // An item without a label shows an empty row; the map is only read, so the box still shows
    // such an item's value as itself.
    std::string text;
    if (idx < m_items->size()) {
        auto found = m_labels->find((*m_items)[idx]);
        if (found != m_labels->end()) text = found->second;
    }

    if (CCTableViewCell* reused = table->dequeueCell()) {
        if (auto* label = dynamic_cast<CCLabelProtocol*>(reused->getChildByTag(TAG_LABEL)))
            label->setString(text.c_str());
        return reused;
    }

    CCTableViewCell* cell = CCTableViewCell::create();
    CCScale9Sprite* background = CCScale9Sprite::create(m_cellImage.c_str(), m_imageRect, m_capInsets);
    if (!background) background = CCScale9Sprite::create();
    background->setPreferredSize(cellSizeForTable(table));
    background->setAnchorPoint(CCPointZero);
    background->setPosition(CCPointZero);
    cell->addChild(background, kZCellBackground);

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
    cell->setContentSize(m_cellSize);
    return cell;
}

unsigned int RZ4ComboBoxTableViewLayer::numberOfCellsInTableView(CCTableView* table) {
    CC_UNUSED_PARAM(table);
    return static_cast<unsigned int>(m_items->size());
}
