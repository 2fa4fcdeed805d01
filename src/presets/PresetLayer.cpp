// PresetLayer, its lists: building the screen (tables and buttons), the unit's reports of slot
// names and the current preset, the buttons' enabled states and actions, the local file list and the
// selections. The dialogs, the state machine behind them and the operations they confirm are in
// PresetLayerDialogs.cpp; the name rule in PresetNameRules.
#include "presets/PresetLayer.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/bound/ButtonFactory.h"
#include "controls/bound/OV4Button.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/PresetFile.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "link/NetPath.h"
#include "shell/RZ4MessageBox.h"

const char* const nsPresetLayer::PRESETS_FOLDER = "Presets";
const char* const nsPresetLayer::PRESETS_TEMP_FOLDER = "PresetsTemp";

int PresetLayer::_deviceSelectionStorage = -1;
int PresetLayer::_fileSelectionStorage = -1;

namespace {

using nsPresetLayer::PRESETS_FOLDER;
using nsPresetLayer::PRESETS_TEMP_FOLDER;

constexpr float kPresetUpdateInterval = 0.2f;
constexpr float kPresetTableTop = 630.f;
constexpr int kPresetVisibleRows = 12;
constexpr float kPresetSlotColumnWidth = 54.f;
constexpr float kPresetButtonRowY = 90.f;
constexpr float kPresetTransferButtonWidth = 150.f;

/// Truncated to an integer, then down to an even number.
float truncatedToEven(double v) {
    int i = static_cast<int>(v);
    return static_cast<float>(i - i % 2);
}

Tarnhollow::NetPath presetsStateVariablePath(std::string const& stateVariable) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD("Storage")
        .addObject("Presets")
        .setSV(stateVariable);
    return path;
}

void deletePresetsTempFolderIgnoringFailure() {
    try {
        FileSystem::deleteFile("", PRESETS_TEMP_FOLDER);
    } catch (...) {
    }
}

// Kept free on each side of the widest title in a row of buttons, so no title touches its edges.
constexpr float kPresetButtonTitlePadding = 10.f;

/// Scales the titles of a row of buttons of one width by one factor, so the widest keeps the padding
/// on both sides and the row reads alike; titles that fit stay as they are.
void fitPresetButtonTitles(std::initializer_list<RZ4ControlButton*> buttons, float width) {
    float widest = 0.f;
    for (RZ4ControlButton* button : buttons)
        if (button && button->getTitleLabel())
            widest = std::max(widest, button->getTitleLabel()->getContentSize().width);
    const float room = width - 2.f * kPresetButtonTitlePadding;
    if (widest <= room || widest <= 0.f) return;
    const float scale = room / widest;
    for (RZ4ControlButton* button : buttons) {
        if (!button) continue;
        for (fw::extension::CCControlState state :
             {fw::extension::CCControlStateNormal, fw::extension::CCControlStateHighlighted,
              fw::extension::CCControlStateDisabled, fw::extension::CCControlStateSelected})
            if (fw::CCNode* title = button->getTitleLabelForState(state)) title->setScale(scale);
    }
}

fw::extension::CCScale9Sprite* presetScrollBarSprite(const char* file) {
    return fw::extension::CCScale9Sprite::create(file);
}

}  // namespace

// --- Life ---

PresetLayer* PresetLayer::create() {
    return fw::ccCreate<PresetLayer>();
}

PresetLayer::PresetLayer()
    : transfer([this](std::string const& text, unsigned int flags,
                      std::string const& cause) { transferSaid(text, flags, cause); },
               [this](int slot) {
                   if (reloadBinding) reloadBinding->setValue(static_cast<float>(slot));
               },
               [this](std::string const& name) { updateFilePresetTable(PresetDefinitionBase(name)); }) {
    for (int i = 0; i < SLOT_COUNT; ++i) deviceRows.rows.push_back(new PresetDefinition("--", "Loading"));
    transfer.whenSlotRead(
        [this](int slot, PresetTransfer::SlotHolds const& holds) { showSlotHolds(slot, holds); });
}

PresetLayer::~PresetLayer() {
    releaseBindings();
}

void PresetLayer::reset() {
    _deviceSelectionStorage = -1;
    _fileSelectionStorage = -1;
}

const char* PresetLayer::getDisplayName() {
    return "Preset";
}

const char* PresetLayer::getPanelName() {
    return "";
}

float PresetLayer::updateInterval() const {
    return kPresetUpdateInterval;
}

void PresetLayer::onLoad() {
    deletePresetsTempFolderIgnoringFailure();
    setVisible(false);
    fw::CCDirector::sharedDirector()->setDisplayStats(false);
    transfer.setUnitAddress(_deviceDefinition.address);
    const float width = fw::CCEGLView::sharedOpenGLView()->getDesignResolutionSize().width;
    buildTables(width);
    buildButtons(width);
    buildDialogs(width);
    updateFilePresetTable();
    deviceRows.selectDataElementByIndex(static_cast<unsigned int>(_deviceSelectionStorage));
    fileRows.selectDataElementByIndex(static_cast<unsigned int>(_fileSelectionStorage));
}

void PresetLayer::buildTables(float width) {
    const double v = (width - 200.0 - 150.0) * 0.5;
    const float tableWidth = truncatedToEven(v);
    const float xd = truncatedToEven(v * 0.5 + 50.0);
    const float xf = truncatedToEven(width - (v * 0.5 + 50.0));

    deviceTable = DeviceTable::create(fw::CCPoint(xd, kPresetTableTop), deviceRows,
                                      nsGuiSpecification::ROW_HEIGHT, kPresetVisibleRows,
                                      Columns({kPresetSlotColumnWidth, tableWidth - kPresetSlotColumnWidth}),
                                      nsGuiSpecification::COLUMN_SPACER);
    deviceTable->createHeader(PresetDefinition("Slot", "Name"), nsGuiSpecification::ROW_HEADER_HEIGHT,
                              nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
    deviceTable->setTableLabel("Presets in the device:", 10.f);
    deviceTable->getView()->setSelectedColor(nsGuiSpecification::ccTABLE_HILITE);
    deviceTable->getView()->setSelectedTextColor(fw::ccBLACK);
    deviceTable->getView()->setHighlightedColor(nsGuiSpecification::ccTABLE_HILITE);
    deviceTable->enableVerticalScrollBar(presetScrollBarSprite(RZ4TableLook::SCROLL_BAR_IMAGE),
                                         presetScrollBarSprite(RZ4TableLook::SCROLL_KNOB_IMAGE));
    addChild(deviceTable);

    fileTable =
        FileTable::create(fw::CCPoint(xf, kPresetTableTop), fileRows, nsGuiSpecification::ROW_HEIGHT,
                          kPresetVisibleRows, Columns({tableWidth}), nsGuiSpecification::COLUMN_SPACER);
    fileTable->createHeader(PresetDefinitionBase("Name"), nsGuiSpecification::ROW_HEADER_HEIGHT,
                            nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
    fileTable->setTableLabel("Presets in the file system:", 10.f);
    fileTable->getView()->setSelectedColor(nsGuiSpecification::ccTABLE_HILITE);
    fileTable->getView()->setSelectedTextColor(fw::ccBLACK);
    fileTable->enableVerticalScrollBar(presetScrollBarSprite(RZ4TableLook::SCROLL_BAR_IMAGE),
                                       presetScrollBarSprite(RZ4TableLook::SCROLL_KNOB_IMAGE));
    addChild(fileTable);
}

void PresetLayer::buildButtons(float width) {
    const double v = (width - 200.0 - 150.0) * 0.5;
    const float xd = truncatedToEven(v * 0.5 + 50.0);
    const float xf = truncatedToEven(width - (v * 0.5 + 50.0));
    const float s = nsGuiSpecification::SHORT_BUTTON_WIDTH;
    const auto action = cccontrol_selector(PresetLayer::handleButton);

    uploadButton = ButtonFactory::create(*this, "< Transfer", width / 2.f, kPresetTableTop, action, *this,
                                         TAG_UPLOAD, kPresetTransferButtonWidth, 0, true);
    downloadButton = ButtonFactory::create(*this, "Transfer >", width / 2.f, 580.f, action, *this,
                                           TAG_DOWNLOAD, kPresetTransferButtonWidth, 0, true);
    for (RZ4ControlButton* button : {uploadButton, downloadButton})
        if (button) button->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    storeButton = ButtonFactory::create(*this, "Store", xd - (10.f + s), kPresetButtonRowY, action, *this,
                                        TAG_STORE, s, 0, true);
    recallButton = ButtonFactory::create(*this, "Recall", xd, kPresetButtonRowY,
                                         presetsStateVariablePath("Recall"), *getCtrlMgr(), action, *this,
                                         TAG_RECALL, nsGuiSpecification::BUTTON_WIDTH, 0, false);
    deviceRenameButton = ButtonFactory::create(*this, "Rename", xd + (10.f + s), kPresetButtonRowY, action,
                                               *this, TAG_DEVICE_RENAME, s, 0, true);
    fileRenameButton = ButtonFactory::create(*this, "Rename", xf - (10.f + s), kPresetButtonRowY, action,
                                             *this, TAG_FILE_RENAME, s, 0, true);
    copyButton =
        ButtonFactory::create(*this, "Copy", xf, kPresetButtonRowY, action, *this, TAG_COPY, s, 0, true);
    deleteButton = ButtonFactory::create(*this, "Delete", xf + (10.f + s), kPresetButtonRowY, action, *this,
                                         TAG_DELETE, s, 0, true);
    for (RZ4ControlButton* button :
         {storeButton, static_cast<RZ4ControlButton*>(recallButton), deviceRenameButton})
        if (button) button->setEnabled(false);
    fitPresetButtonTitles({storeButton, static_cast<RZ4ControlButton*>(recallButton), deviceRenameButton,
                           fileRenameButton, copyButton, deleteButton},
                          s);
}

void PresetLayer::onSubscribe() {
    Tarnhollow::ControllerManager& manager = *getCtrlMgr();
    // Every report of a name and of the current preset is passed on, equal ones too: a slot whose
    // name is the empty text would otherwise never count as reported, and a recall of the slot the
    // unit already holds would never end its message.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const int slot = i + 1;
        nameBindings.emplace_back(OV4GuiSVString::create(
            manager, presetsStateVariablePath("Name_" + std::to_string(slot)),
            [this, slot](std::string name) { updatePresetName(name, slot); }, CT_SUBSCRIBE_NOTIFY_ALL));
    }
    storeBinding.reset(OV4GuiSVUnits<int>::create(manager, presetsStateVariablePath("Store"),
                                                  static_cast<int*>(nullptr), CT_SUBSCRIBE));
    reloadBinding.reset(OV4GuiSVUnits<bool>::create(manager, presetsStateVariablePath("ReloadPreset"),
                                                    static_cast<bool*>(nullptr), CT_SUBSCRIBE));
    renameBinding.reset(OV4GuiSVUnits<bool>::create(manager, presetsStateVariablePath("RenamePreset"),
                                                    static_cast<bool*>(nullptr), CT_SUBSCRIBE));
    currentPresetBinding.reset(OV4GuiSVUnits<int>::create(
        manager, presetsStateVariablePath("CurrentPreset"), [this](int slot) { recallChanged(slot); },
        CT_SUBSCRIBE_NOTIFY_ALL));
    changedBinding.reset(
        OV4GuiSVUnits<bool>::create(manager, presetsStateVariablePath("Changed"), &changed, CT_SUBSCRIBE));
}

void PresetLayer::onUnload() {
    deletePresetsTempFolderIgnoringFailure();
    if (deviceRows.selectedIndex != TableDataSource::NO_INDEX)
        _deviceSelectionStorage = static_cast<int>(deviceRows.selectedIndex);
    if (fileRows.selectedIndex != TableDataSource::NO_INDEX)
        _fileSelectionStorage = static_cast<int>(fileRows.selectedIndex);
    releaseBindings();
}

void PresetLayer::releaseBindings() {
    nameBindings.clear();
    storeBinding.reset();
    reloadBinding.reset();
    renameBinding.reset();
    currentPresetBinding.reset();
    changedBinding.reset();
}

// --- Unit reports ---

void PresetLayer::updatePresetName(std::string const& name, int slot) {
    if (slot < 1 || slot > SLOT_COUNT) return;
    if (!nameReported[slot - 1]) {
        nameReported[slot - 1] = true;
        ++namesReceived;
    }
    PresetDefinition& row = deviceRows.getAtIndex<PresetDefinition>(static_cast<unsigned int>(slot - 1));
    const std::string label = slotLabel(slot);
    if (!deviceRows.updateDataSourceElement(static_cast<unsigned long>(slot - 1),
                                            PresetDefinition(label, name)) &&
        row.slot != label) {
        // A first name equal to the placeholder still replaces the "--" label.
        row.slot = label;
        row.dirty = true;
    }
}

void PresetLayer::showSlotHolds(int slot, PresetTransfer::SlotHolds const& holds) {
    switch (holds.kind) {
        case PresetTransfer::SlotHolds::Preset:
            updatePresetName(holds.name, slot);
            break;
        case PresetTransfer::SlotHolds::Empty:
            updatePresetName("", slot);
            break;
        case PresetTransfer::SlotHolds::NotAPreset:
            updatePresetName(notAPresetText(holds.bytes), slot);
            break;
        case PresetTransfer::SlotHolds::Unknown:
            break;  // nothing better to show than what the unit last said
    }
}

std::string PresetLayer::notAPresetText(unsigned long long bytes) {
    return "Not a preset (" + std::to_string(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

void PresetLayer::recallChanged(int slot) {
    currentPreset = slot;
    updateButtons();
    deviceRows.highlightDataElementByIndex(static_cast<unsigned int>(slot - 1));
    // The report ends the recall's message; a failure stays for the user to dismiss.
    if (messageBox && !messageBox->awaitsDismissal()) messageBox->endMessage(true);
}

// --- Buttons ---

RZ4ControlButton* PresetLayer::getButton(int tag) const {
    switch (tag) {
        case TAG_STORE:
            return storeButton;
        case TAG_RECALL:
            return recallButton;
        case TAG_DEVICE_RENAME:
            return deviceRenameButton;
        case TAG_COPY:
            return copyButton;
        case TAG_DELETE:
            return deleteButton;
        case TAG_FILE_RENAME:
            return fileRenameButton;
        case TAG_UPLOAD:
            return uploadButton;
        case TAG_DOWNLOAD:
            return downloadButton;
        default:
            return nullptr;
    }
}

void PresetLayer::updateButtons() {
    const bool loaded = namesReceived == SLOT_COUNT;
    const bool device = deviceRows.selectedIndex < deviceRows.rows.size();
    const bool file = fileRows.selectedIndex < fileRows.rows.size();
    bool notCurrent = true;
    bool user = true;
    if (device) {
        const int n = static_cast<int>(deviceRows.selectedIndex) + 1;
        if (recallButton) {
            recallButton->setOnValue(n);
            recallButton->setOffValue(n);
        }
        notCurrent = n != currentPreset || changed;
        user = n < FIRST_FACTORY_SLOT;
    }
    auto enable = [](RZ4ControlButton* button, bool on) {
        if (button) button->setEnabled(on);
    };
    enable(recallButton, loaded && device && notCurrent);
    enable(storeButton, loaded && device && notCurrent && user);
    enable(deviceRenameButton, loaded && device && user);
    enable(downloadButton, loaded && device);
    enable(uploadButton, loaded && device && user && file);
    enable(fileRenameButton, loaded && file);
    enable(copyButton, loaded && file);
    enable(deleteButton, loaded && file);
}

void PresetLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case TAG_STORE:
            state = STATE_STORE_REQUESTED;
            break;
        case TAG_RECALL: {
            // The bound button has already written the slot to the unit's Recall.
            const int n = getSelectedPresetSlot();
            message(
                "Recall preset " + slotLabel(n) + ": " + getSelectedDevicePreset().name,
                RZ4MessageBox::kStays | RZ4MessageBox::kModal | RZ4MessageBox::kBusy | RZ4MessageBox::kQueue);
            break;
        }
        case TAG_DEVICE_RENAME:
            state = STATE_UNIT_RENAME_REQUESTED;
            break;
        case TAG_COPY:
            state = STATE_COPY_REQUESTED;
            break;
        case TAG_DELETE:
            if (fileRows.selectedIndex < fileRows.rows.size()) state = STATE_DELETE_REQUESTED;
            break;
        case TAG_FILE_RENAME:
            state = STATE_FILE_RENAME_REQUESTED;
            break;
        case TAG_UPLOAD:
            state = STATE_UPLOAD_REQUESTED;
            break;
        case TAG_DOWNLOAD:
            downloadSelectedSlot();
            break;
        case TAG_NAME_OK:
        case TAG_NAME_TEXT:
            state = confirmedState(state);
            break;
        case TAG_NAME_CANCEL:
            state = STATE_NAME_DIALOG_DONE;
            break;
        case TAG_DELETE_OK:
            state = STATE_DELETE_CONFIRMED;
            break;
        case TAG_DELETE_CANCEL:
            state = STATE_DELETE_DONE;
            break;
        default:
            break;
    }
}

// --- Local files ---

void PresetLayer::updateFilePresetTable() {
    try {
        std::vector<std::string> names;
        FileSystem::getFileList(names, PRESETS_FOLDER);
        std::vector<DefinitionBase*> rows;
        for (std::string const& name : names) rows.push_back(new PresetDefinitionBase(name));
        fileRows.updateDataSource<PresetDefinitionBase>(rows);
    } catch (std::exception const&) {
        failure("Error reading file list");
    }
}

void PresetLayer::updateFilePresetTable(int index) {
    updateFilePresetTable();
    try {
        fileRows.selectDataElementByIndex(static_cast<unsigned int>(index));
    } catch (...) {
    }
}

void PresetLayer::updateFilePresetTable(PresetDefinitionBase const& row) {
    updateFilePresetTable();
    try {
        fileRows.selectDataElement(row, false);
    } catch (...) {
    }
}

void PresetLayer::renamePreset(std::string const& oldPath, std::string const& newName,
                               std::string const& newPath) {
    PresetFile::renamePreset(oldPath, newName, newPath);
}

// --- Selections ---

PresetDefinitionBase& PresetLayer::getSelectedFile() {
    return fileRows.getAtSelected<PresetDefinitionBase>();
}

PresetDefinition& PresetLayer::getSelectedDevicePreset() {
    return deviceRows.getAtSelected<PresetDefinition>();
}

int PresetLayer::getSelectedPresetSlot() {
    return static_cast<int>(deviceRows.getSelectedIndex()) + 1;
}

int PresetLayer::getSelectedFileSlot() {
    return static_cast<int>(fileRows.getSelectedIndex()) + 1;
}
