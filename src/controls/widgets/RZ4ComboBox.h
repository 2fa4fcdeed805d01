// RZ4ComboBox: the drop-down chooser of the panels.
//
// A box showing the chosen item's label beside a drop-down button, and a list of every item that
// opens below or above it when the box is touched. Each item is a text value with an optional
// display label (the label map). Choosing a row shows its label at once, stores its index and
// hands its value to setValue, which the bound form (OV4ComboBox) sends to the unit; the list
// closes 0.05 s later. Choosing the row the box already shows only closes the list: nothing is
// sent. The open list marks the row of the item the box shows; Up and Down move the mark, Return
// chooses the marked row and Escape closes the list without choosing. Owned by its parent node; GUI
// thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCTableViewDelegate.h"
#include "framework/model/nodes/CCLayer.h"

namespace fw {
class CCLabelProtocol;
class CCNodeRGBA;
namespace extension {
class CCScale9Sprite;
class CCTableView;
}  // namespace extension
}  // namespace fw

class RZ4ComboBoxEventListener;   // told when a row was chosen
class RZ4ComboBoxTableViewLayer;  // the list's rows

class RZ4ComboBox : public fw::CCLayer, public fw::extension::CCTableViewDelegate {
public:
    /// Where the list opens; the panels use 0.
    enum ExpandDirection { EXPAND_UP = 0, EXPAND_DOWN = 1 };

    // --- Creation ---
    /// A box of size over items (copied, with the label map), showing the selected item (the last
    /// one for an index past the end; nothing without items or for a negative index). The third
    /// image is not used; a missing image leaves its part undrawn. Autoreleased; null when no label
    /// can be made (a font that does not load).
    static RZ4ComboBox* create(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                               int selectedIndex, fw::CCSize size, const char* mainBackground,
                               const char* dropDownButton, const char* unusedImage,
                               const char* cellBackground, const char* tableBackground, int listFontSize,
                               float inset, int expandDirection, const char* fontFile);
    ~RZ4ComboBox() override;
    using fw::CCLayer::init;
    virtual bool init(std::vector<std::string>& items, std::map<std::string, std::string>& labels,
                      int selectedIndex, fw::CCSize size, const char* mainBackground,
                      const char* dropDownButton, const char* cellBackground, const char* tableBackground,
                      int listFontSize, float inset, int expandDirection, const char* fontFile);

    // --- What the box shows ---
    /// Shows text's label when the label map has one, else text itself. text is the value the
    /// box now stands for: the open list marks its row.
    void setLabel(const char* text);
    /// The text the box shows.
    std::string getLabel();
    /// Replaces the label map with a copy; what is shown changes at the next lookup.
    void setComboBoxDataList(std::map<std::string, std::string> const& labels);
    void clearDataList();

    // --- State ---
    /// Enabled boxes take touches and show at opacity 255; disabled ones ignore touches, dim to 100
    /// and empty their text.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    virtual int getSelectedIndex() const;
    /// Stores the index only; the shown text does not change.
    virtual void setSelectedIndex(unsigned int index);
    virtual std::string getValue() const;
    /// Stores the value (the bound form sends it instead).
    virtual void setValue(std::string value);
    /// Opens (z-order 150) or closes the list. While open the box draws above its siblings and the
    /// list and box take touches before every control of the screen and the menu bar (first among
    /// the handlers of their priority).
    void setTableVisible(bool visible);
    bool isTableVisible() const;
    /// The row of the item the box shows (the selected index when that item is the one shown,
    /// else the first row holding the shown value, else the first whose label is shown), or -1.
    int getCurrentRow() const;
    /// The row the open list marks: the current row as it opens, then where Up and Down move it;
    /// -1 for none.
    int getMarkedRow() const { return m_markedRow; }
    /// Null leaves the current listener in place.
    void setEventListener(RZ4ComboBoxEventListener* listener);

    // --- Touch ---
    /// A touch on the box toggles the list and goes on; one on the open list is claimed so it does
    /// not reach what lies below; one elsewhere while the list is open only closes it (claimed, it
    /// reaches nothing beneath); one elsewhere while closed goes on. Disabled: nothing.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Targeted at priority 1 (-100 while the list is open), swallowing what it claims.
    void registerWithTouchDispatcher() override;
    /// Sets only the content size.
    void setContentSize(fw::CCSize const& size) override;
    /// Whether touch lies on the box or on the open list.
    bool claimTouch(fw::CCTouch* touch);
    /// Toggles the list.
    void touchUpInside(fw::CCObject* sender, unsigned int event);
    /// Always empty.
    std::string getSelectedText();

    // --- Keys ---
    /// Escape closes an open list and leaves the choice as it was. Heard only while the list is
    /// open.
    void keyEscapeClicked() override;
    /// Return chooses the marked row as a tap on it would (an open list with no row marked just
    /// closes). Heard only while the list is open.
    void keyReturnClicked() override;
    /// Up and Down move the mark a row, within the list (from no mark, Down marks the first row and
    /// Up the last). Heard only while the list is open.
    void keyUpClicked() override;
    void keyDownClicked() override;

    // --- The list's reports ---
    /// A row was tapped: its label shows at once, its index is selected, its value goes to
    /// setValue (unless it is the current row), and the list closes 0.05 s later.
    void tableCellTouched(fw::extension::CCTableView* table, fw::extension::CCTableViewCell* cell) override;
    void scrollViewDidScroll(fw::extension::CCScrollView* view) override { CC_UNUSED_PARAM(view); }
    void scrollViewDidZoom(fw::extension::CCScrollView* view) override { CC_UNUSED_PARAM(view); }
    /// Closes the list and tells the listener.
    void cellTouchCallback();

    // --- Parts ---
    fw::extension::CCScale9Sprite* getMainBackground() const { return m_mainBackground; }
    fw::extension::CCScale9Sprite* getDropDownButton() const { return m_dropDownButton; }
    fw::extension::CCScale9Sprite* getListBackground() const { return m_listBackground; }
    fw::extension::CCTableView* getTableView() const { return m_tableView; }

protected:
    RZ4ComboBox() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it

private:
    /// Whether touch lies within node's own rectangle.
    static bool hits(fw::CCNode* node, fw::CCTouch* touch);
    /// Shows shownText, selects row idx, hands its value to setValue unless it is the current row
    /// already, and closes the list soon.
    void chooseRow(unsigned int idx, std::string const& shownText);
    /// Moves the mark by `rows` (from none: to the first row going down, the last going up).
    void moveMark(int rows);

    int m_selectedIndex = -1;
    int m_markedRow = -1;
    std::string m_value;
    std::string m_shownValue;           // the value (or, from some callers, the label) the box shows
    fw::CCNodeRGBA* m_label = nullptr;  // retained
    fw::CCLabelProtocol* m_labelText = nullptr;
    fw::extension::CCScale9Sprite* m_mainBackground = nullptr;  // retained
    fw::extension::CCScale9Sprite* m_dropDownButton = nullptr;
    fw::extension::CCTableView* m_tableView = nullptr;  // retained
    std::vector<std::string> m_items;
    std::map<std::string, std::string> m_labels;
    RZ4ComboBoxEventListener* m_listener = nullptr;
    RZ4ComboBoxTableViewLayer* m_listLayer = nullptr;  // retained
    fw::extension::CCScale9Sprite* m_listBackground = nullptr;
    std::string m_cellImage;
    std::string m_fontFile;
    float m_inset = 0.f;
    float m_listFontSize = 0.f;
    int m_savedZOrder = 0;        // the box's own z among its siblings while the list is closed
    int m_listTouchPriority = 0;  // the list's touch priority while closed
    bool m_enabled = true;
};
