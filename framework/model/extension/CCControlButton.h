// CCControlButton: a push button with a title label and a nine-slice background per control state.
//
// Per state it keeps a title text, a title colour, a title label and a background sprite; a state
// without its own entry uses the Normal one. needsLayout() shows the current state's label (with
// that state's title and colour) and background, centred, and sizes the button to cover both: the
// background is the preferred size when one is set, else the title plus the margins. Colour and
// opacity cascade to the label and backgrounds. On touch-down the button highlights and, with zoom
// on, scales to 1.1 in 0.05 s (back to 1 when it unhighlights). Main thread only.
#pragma once

#include <map>
#include <string>

#include "framework/model/extension/CCControl.h"

namespace fw {

class CCString;

namespace extension {

class CCScale9Sprite;

/// Tag of the button's zoom action.
constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);

class CCControlButton : public CCControl {
public:
    CCControlButton();
    ~CCControlButton() override;

    // --- Creation (autoreleased; nullptr when initialisation fails) ---
    static CCControlButton* create();
    /// label must also implement CCLabelProtocol and CCRGBAProtocol.
    static CCControlButton* create(CCNode* label, CCScale9Sprite* backgroundSprite);
    /// A TTF title on an empty background.
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    /// An empty TTF title on the background.
    static CCControlButton* create(CCScale9Sprite* backgroundSprite);
    /// An empty TTF title on an empty background.
    bool init() override;
    /// The label becomes the Normal title label and its text and colour the Normal title and title
    /// colour; the sprite becomes the Normal background. False when label is not a label.
    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* backgroundSprite);

    // --- Titles per state ---
    /// The state's title, else the Normal one (nullptr when neither is set).
    virtual CCString* getTitleForState(CCControlState state);
    /// Retains title; nullptr removes the state's own title.
    virtual void setTitleForState(CCString* title, CCControlState state);
    virtual ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(ccColor3B color, CCControlState state);
    /// The state's label, else the Normal one.
    virtual CCNode* getTitleLabelForState(CCControlState state);
    /// label must be a label (CCLabelProtocol and CCRGBAProtocol); it becomes a child.
    virtual void setTitleLabelForState(CCNode* label, CCControlState state);

    // --- Backgrounds per state ---
    /// The state's background, else the Normal one.
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    /// The sprite becomes a child; it takes the preferred size when one is set.
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);

    // --- Shown now (set by needsLayout) ---
    CCNode* getTitleLabel() { return m_titleLabel; }
    CCScale9Sprite* getBackgroundSprite() { return m_backgroundSprite; }
    CCString* getCurrentTitle() { return m_currentTitle; }
    const ccColor3B& getCurrentTitleColor() const { return m_currentTitleColor; }

    // --- Layout ---
    /// Every background takes this size; (0, 0) sizes backgrounds to the title instead.
    virtual void setPreferredSize(CCSize size);
    virtual CCSize getPreferredSize() { return m_preferredSize; }
    /// Whether backgrounds follow the title's size (no preferred size).
    virtual void setAdjustBackgroundImage(bool adjust);
    virtual bool doesAdjustBackgroundImage() { return m_doesAdjustBackgroundImage; }
    /// Room around the title when the background follows it.
    virtual void setMargins(int marginH, int marginV);
    int getHorizontalOrigin() const { return m_marginH; }
    int getVerticalMargin() const { return m_marginV; }
    /// The anchor of the title label.
    virtual void setLabelAnchorPoint(CCPoint anchor);
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual bool getZoomOnTouchDown() { return m_zoomOnTouchDown; }
    void needsLayout() override;

    // --- State ---
    /// State Highlighted, or back to Normal (Disabled while disabled); stops the zoom action and,
    /// with zoom on, scales to 1.1 (highlighted, enabled, not selected) or 1 in 0.05 s.
    void setHighlighted(bool highlighted) override;
    /// True between a claimed touch-down and its end.
    bool isPushed() const { return m_isPushed; }

    // --- Touch ---
    /// Claims a touch inside the button while it is enabled and visible with visible ancestors:
    /// highlights and sends TouchDown.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    /// Sends DragEnter/DragExit when the touch crosses the edge (highlighting follows), else
    /// DragInside/DragOutside.
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    /// Unhighlights, then TouchUpInside or TouchUpOutside; no event when the button was disabled
    /// meanwhile.
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    /// Unhighlights, then TouchCancel.
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    bool m_isPushed = false;
    bool m_zoomOnTouchDown = true;
    bool m_doesAdjustBackgroundImage = true;
    CCSize m_preferredSize;
    CCPoint m_labelAnchorPoint{0.5f, 0.5f};
    int m_marginH = 8;
    int m_marginV = 2;

private:
    /// Retains value into table[state], releasing what it replaces; nullptr removes the entry.
    template <typename T>
    static void store(std::map<CCControlState, T*>& table, CCControlState state, T* value);
    /// Removes node from the children unless another state still uses it.
    void dropChildIfUnused(CCNode* node);

    bool m_bInitialised = false;  // needsLayout and the zoom wait until the tables exist
    bool m_touchInside = false;   // where the claimed touch was last seen
    CCNode* m_titleLabel = nullptr;
    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCString* m_currentTitle = nullptr;
    ccColor3B m_currentTitleColor{255, 255, 255};
    std::map<CCControlState, CCString*> m_titles;
    std::map<CCControlState, ccColor3B> m_titleColors;
    std::map<CCControlState, CCNode*> m_titleLabels;
    std::map<CCControlState, CCScale9Sprite*> m_backgrounds;
};

}  // namespace extension
}  // namespace fw
