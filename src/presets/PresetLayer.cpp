#include "presets/PresetLayer.h"

#include <cassert>
#include <exception>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/bound/ButtonFactory.h"
#include "controls/bound/OV4Button.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/OV4Exception.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/PresetFile.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "link/NetPath.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"

const char* const nsPresetLayer::PRESETS_FOLDER = "Presets";
const char* const nsPresetLayer::PRESETS_TEMP_FOLDER = "PresetsTemp";

int PresetLayer::_deviceSelectionStorage = -1;
int PresetLayer::_fileSelectionStorage = -1;

namespace {

using nsPresetLayer::PRESETS_FOLDER;
using nsPresetLayer::PRESETS_TEMP_FOLDER;

constexpr float kUpdateInterval = 0.2f;
constexpr float kTableTop = 630.f;
constexpr int kVisibleRows = 12;
constexpr float kSlotColumnWidth = 54.f;
constexpr float kButtonRowY = 90.f;
constexpr float kDialogY = 500.f;
constexpr float kTransferButtonWidth = 150.f;

/// Truncated to an integer, then down to an even number.
float even(double v) {
    int i = static_cast<int>(v);
    return static_cast<float>(i - i % 2);
}

Tarnhollow::NetPath presetsPath(std::string const& stateVariable) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD("Storage")
        .addObject("Presets")
        .setSV(stateVariable);
    return path;
}

void deleteTempFolderQuietly() {
    try {
        FileSystem::deleteFile("", PRESETS_TEMP_FOLDER);
    } catch (...) {
    }
}

void deleteQuietly(std::string const& name, const char* folder) {
    if (name.empty()) return;  // the empty name would remove the whole folder
    try {
        FileSystem::deleteFile(name, folder);
    } catch (...) {
    }
}

fw::extension::CCScale9Sprite* scrollImage(const char* file) {
    return fw::extension::CCScale9Sprite::create(file);
}

}  // namespace

// --- Life ---

PresetLayer* PresetLayer::create() {
    return fw::ccCreate<PresetLayer>();
}

PresetLayer::PresetLayer()
    : transfer([this](std::string const& text, unsigned int flags) { message(text, flags); },
               [this](int slot) {
                   if (reloadBinding) reloadBinding->setValue(static_cast<float>(slot));
               },
               [this](std::string const& name) { updateFilePresetTable(PresetDefinitionBase(name)); }) {
    for (int i = 0; i < SLOT_COUNT; ++i) deviceRows.rows.push_back(new PresetDefinition("--", "Loading"));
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
    return kUpdateInterval;
}

void PresetLayer::onLoad() {
    deleteTempFolderQuietly();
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
    const float tableWidth = even(v);
    const float xd = even(v * 0.5 + 50.0);
    const float xf = even(width - (v * 0.5 + 50.0));

    deviceTable = DeviceTable::create(
        fw::CCPoint(xd, kTableTop), deviceRows, nsGuiSpecification::ROW_HEIGHT, kVisibleRows,
        Columns({kSlotColumnWidth, tableWidth - kSlotColumnWidth}), nsGuiSpecification::COLUMN_SPACER);
    deviceTable->createHeader(PresetDefinition("Slot", "Name"), nsGuiSpecification::ROW_HEADER_HEIGHT,
                              nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
    deviceTable->setTableLabel("Presets in the device:", 10.f);
    deviceTable->getView()->setSelectedColor(nsGuiSpecification::ccTABLE_HILITE);
    deviceTable->getView()->setSelectedTextColor(fw::ccBLACK);
    deviceTable->getView()->setHighlightedColor(nsGuiSpecification::ccTABLE_HILITE);
    deviceTable->enableVerticalScrollBar(scrollImage(RZ4TableLook::SCROLL_BAR_IMAGE),
                                         scrollImage(RZ4TableLook::SCROLL_KNOB_IMAGE));
    addChild(deviceTable);

    fileTable = FileTable::create(fw::CCPoint(xf, kTableTop), fileRows, nsGuiSpecification::ROW_HEIGHT,
                                  kVisibleRows, Columns({tableWidth}), nsGuiSpecification::COLUMN_SPACER);
    fileTable->createHeader(PresetDefinitionBase("Name"), nsGuiSpecification::ROW_HEADER_HEIGHT,
                            nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
    fileTable->setTableLabel("Presets in the file system:", 10.f);
    fileTable->getView()->setSelectedColor(nsGuiSpecification::ccTABLE_HILITE);
    fileTable->getView()->setSelectedTextColor(fw::ccBLACK);
    fileTable->enableVerticalScrollBar(scrollImage(RZ4TableLook::SCROLL_BAR_IMAGE),
                                       scrollImage(RZ4TableLook::SCROLL_KNOB_IMAGE));
    addChild(fileTable);
}

void PresetLayer::buildButtons(float width) {
    const double v = (width - 200.0 - 150.0) * 0.5;
    const float xd = even(v * 0.5 + 50.0);
    const float xf = even(width - (v * 0.5 + 50.0));
    const float s = nsGuiSpecification::SHORT_BUTTON_WIDTH;
    const auto action = cccontrol_selector(PresetLayer::handleButton);

    uploadButton = ButtonFactory::create(*this, "< Transfer", width / 2.f, kTableTop, action, *this,
                                         TAG_UPLOAD, kTransferButtonWidth, 0, true);
    downloadButton = ButtonFactory::create(*this, "Transfer >", width / 2.f, 580.f, action, *this,
                                           TAG_DOWNLOAD, kTransferButtonWidth, 0, true);
    for (RZ4ControlButton* button : {uploadButton, downloadButton})
        if (button) button->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    storeButton = ButtonFactory::create(*this, "Store", xd - (10.f + s), kButtonRowY, action, *this,
                                        TAG_STORE, s, 0, true);
    recallButton =
        ButtonFactory::create(*this, "Recall", xd, kButtonRowY, presetsPath("Recall"), *getCtrlMgr(), action,
                              *this, TAG_RECALL, nsGuiSpecification::BUTTON_WIDTH, 0, false);
    deviceRenameButton = ButtonFactory::create(*this, "Rename", xd + (10.f + s), kButtonRowY, action, *this,
                                               TAG_DEVICE_RENAME, s, 0, true);
    fileRenameButton = ButtonFactory::create(*this, "Rename", xf - (10.f + s), kButtonRowY, action, *this,
                                             TAG_FILE_RENAME, s, 0, true);
    copyButton = ButtonFactory::create(*this, "Copy", xf, kButtonRowY, action, *this, TAG_COPY, s, 0, true);
    deleteButton = ButtonFactory::create(*this, "Delete", xf + (10.f + s), kButtonRowY, action, *this,
                                         TAG_DELETE, s, 0, true);
    for (RZ4ControlButton* button :
         {storeButton, static_cast<RZ4ControlButton*>(recallButton), deviceRenameButton})
        if (button) button->setEnabled(false);
}

void PresetLayer::buildDialogs(float width) {
    const fw::CCPoint centre(width / 2.f, kDialogY);
    const auto action = cccontrol_selector(PresetLayer::handleButton);
    messageBox = RZ4MessageBox::create("");
    if (messageBox) addChild(messageBox, nsGuiSpecification::ZORDER_MESSAGE_BOX);
    nameDialog = RZ4Dialog::create(*this, centre, action, TAG_NAME_OK, TAG_NAME_CANCEL, TAG_NAME_TEXT, "",
                                   "Preset Name", RZ4TextBox::kRZ4TextBoxInputModeFileName,
                                   nsGuiSpecification::ZORDER_DIALOG_BOX);
    deleteDialog =
        RZ4Dialog::create(*this, centre, action, TAG_DELETE_OK, TAG_DELETE_CANCEL, RZ4Dialog::kNoTextBox,
                          kDeleteTitle, "", RZ4TextBox::kRZ4TextBoxInputModeAny,
                          nsGuiSpecification::ZORDER_DIALOG_BOX);
    for (RZ4Dialog* dialog : {nameDialog, deleteDialog}) {
        if (!dialog) continue;
        dialog->attachErrorDialog(messageBox);
        addChild(dialog, nsGuiSpecification::ZORDER_DIALOG_BOX);
    }
}

void PresetLayer::onSubscribe() {
    Tarnhollow::ControllerManager& manager = *getCtrlMgr();
    // Every report of a name and of the current preset is passed on, equal ones too: a slot whose
    // name is the empty text would otherwise never count as reported, and a recall of the slot the
    // unit already holds would never end its message.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        const int slot = i + 1;
        nameBindings.emplace_back(OV4GuiSVString::create(
            manager, presetsPath("Name_" + std::to_string(slot)),
            [this, slot](std::string name) { updatePresetName(name, slot); }, CT_SUBSCRIBE_NOTIFY_ALL));
    }
    storeBinding.reset(
        OV4GuiSVUnits<int>::create(manager, presetsPath("Store"), static_cast<int*>(nullptr), CT_SUBSCRIBE));
    reloadBinding.reset(OV4GuiSVUnits<bool>::create(manager, presetsPath("ReloadPreset"),
                                                    static_cast<bool*>(nullptr), CT_SUBSCRIBE));
    renameBinding.reset(OV4GuiSVUnits<bool>::create(manager, presetsPath("RenamePreset"),
                                                    static_cast<bool*>(nullptr), CT_SUBSCRIBE));
    currentPresetBinding.reset(OV4GuiSVUnits<int>::create(
        manager, presetsPath("CurrentPreset"), [this](int slot) { recallChanged(slot); },
        CT_SUBSCRIBE_NOTIFY_ALL));
    changedBinding.reset(
        OV4GuiSVUnits<bool>::create(manager, presetsPath("Changed"), &changed, CT_SUBSCRIBE));
}

void PresetLayer::onUnload() {
    deleteTempFolderQuietly();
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

// --- State machine ---

void PresetLayer::update(float dt) {
    if (state == STATE_IDLE) {
        updateButtons();
        if (deviceTable) deviceTable->update(dt);
        if (fileTable) fileTable->update(dt);
    }
    if (state < STATE_IDLE || state > STATE_NAME_DIALOG_DONE)
        throw OV4::OV4Exception("Preset layer: unknown state");
    try {
        step();
    } catch (std::exception const&) {
        // A selection that went away under an open operation ends it; the screen stays usable.
        state = state >= STATE_DELETE_REQUESTED && state <= STATE_DELETE_DONE ? STATE_DELETE_DONE
                                                                              : STATE_NAME_DIALOG_DONE;
    }
    setVisible(true);
}

PresetLayer::State PresetLayer::confirmedState(State waiting) {
    switch (waiting) {
        case STATE_UNIT_RENAME_NAMING:
            return STATE_UNIT_RENAME_CONFIRMED;
        case STATE_STORE_NAMING:
            return STATE_STORE_CONFIRMED;
        case STATE_UPLOAD_NAMING:
            return STATE_UPLOAD_CONFIRMED;
        case STATE_FILE_RENAME_NAMING:
            return STATE_FILE_RENAME_CONFIRMED;
        case STATE_COPY_NAMING:
            return STATE_COPY_CONFIRMED;
        case STATE_DOWNLOAD_NAMING:
            return STATE_DOWNLOAD_CONFIRMED;
        default:
            return waiting;
    }
}

void PresetLayer::step() {
    switch (state) {
        case STATE_DELETE_REQUESTED:
            if (deleteDialog) {
                // The title names the file, so the user confirms what is actually deleted.
                const std::string title = deleteTitle(getSelectedFile().name);
                deleteDialog->show(true, nullptr, &title);
            }
            state = STATE_DELETE_DIALOG_OPEN;
            break;
        case STATE_DELETE_CONFIRMED:
            deleteSelectedFile();
            state = STATE_DELETE_DONE;
            break;
        case STATE_DELETE_DONE:
            if (deleteDialog) deleteDialog->show(false);
            state = STATE_IDLE;
            break;
        case STATE_UNIT_RENAME_REQUESTED:
            showNameDialog("Rename preset " + slotLabel(getSelectedPresetSlot()),
                           getSelectedDevicePreset().name);
            state = STATE_UNIT_RENAME_NAMING;
            break;
        case STATE_UNIT_RENAME_CONFIRMED:
        case STATE_STORE_CONFIRMED: {
            const bool store = state == STATE_STORE_CONFIRMED;
            std::string name;
            if (!typedName(name)) {
                state = store ? STATE_STORE_NAMING : STATE_UNIT_RENAME_NAMING;
                break;
            }
            const int n = getSelectedPresetSlot();
            message((store ? "Store preset " : "Rename preset ") + slotLabel(n) + ": " + name);
            nameBindings.at(static_cast<size_t>(n - 1))->setValue(name);
            if (store)
                storeBinding->setValue(static_cast<float>(n));
            else
                renameBinding->setValue(static_cast<float>(n));
            state = STATE_NAME_DIALOG_DONE;
            break;
        }
        case STATE_STORE_REQUESTED: {
            const int n = getSelectedPresetSlot();
            // Until the unit names its current preset, the selected slot's name is proposed.
            std::string proposal = getSelectedDevicePreset().name;
            if (currentPreset >= 1 && currentPreset <= SLOT_COUNT)
                proposal =
                    deviceRows.getAtIndex<PresetDefinition>(static_cast<unsigned int>(currentPreset - 1))
                        .name;
            showNameDialog("Store preset " + slotLabel(n), proposal);
            state = STATE_STORE_NAMING;
            break;
        }
        case STATE_UPLOAD_REQUESTED:
            showNameDialog("Overwrite preset " + slotLabel(getSelectedPresetSlot()), getSelectedFile().name);
            state = STATE_UPLOAD_NAMING;
            break;
        case STATE_UPLOAD_CONFIRMED: {
            std::string name;
            if (!typedName(name)) {
                state = STATE_UPLOAD_NAMING;
                break;
            }
            uploadTyped();
            state = STATE_NAME_DIALOG_DONE;
            break;
        }
        case STATE_FILE_RENAME_REQUESTED:
            showNameDialog("Rename preset ", getSelectedFile().name);
            state = STATE_FILE_RENAME_NAMING;
            break;
        case STATE_FILE_RENAME_CONFIRMED:
            if (nameDialog && nameDialog->isComplete())
                state = renameFileTyped() ? STATE_NAME_DIALOG_DONE : STATE_FILE_RENAME_NAMING;
            break;
        case STATE_COPY_REQUESTED:
            try {
                showNameDialog("Copy preset ",
                               FileSystem::getUniqueFileName(getSelectedFile().name, PRESETS_FOLDER));
                state = STATE_COPY_NAMING;
            } catch (std::exception const&) {
                failure("Error renaming " + getSelectedFile().name);
                state = STATE_NAME_DIALOG_DONE;
            }
            break;
        case STATE_COPY_CONFIRMED:
            if (nameDialog && nameDialog->isComplete())
                state = copyFileTyped() ? STATE_NAME_DIALOG_DONE : STATE_COPY_NAMING;
            break;
        case STATE_DOWNLOAD_NAME_TAKEN: {
            std::string const& slotName = getSelectedDevicePreset().name;
            try {
                showNameDialog("File exists, rename",
                               FileSystem::getUniqueFileName(FileSystem::stripReservedCharacters(slotName),
                                                             PRESETS_FOLDER));
                state = STATE_DOWNLOAD_NAMING;
            } catch (std::exception const&) {
                failure("Error renaming " + slotName);
                state = STATE_NAME_DIALOG_DONE;
            }
            break;
        }
        case STATE_DOWNLOAD_CONFIRMED:
            if (nameDialog && nameDialog->isComplete())
                state = downloadTyped() ? STATE_NAME_DIALOG_DONE : STATE_DOWNLOAD_NAMING;
            break;
        case STATE_NAME_DIALOG_DONE:
            if (nameDialog) nameDialog->show(false);
            state = STATE_IDLE;
            break;
        case STATE_IDLE:
        case STATE_DELETE_DIALOG_OPEN:
        case STATE_UNIT_RENAME_NAMING:
        case STATE_STORE_NAMING:
        case STATE_UPLOAD_NAMING:
        case STATE_FILE_RENAME_NAMING:
        case STATE_COPY_NAMING:
        case STATE_DOWNLOAD_NAMING:
            break;  // waiting for a button
    }
}

void PresetLayer::showNameDialog(std::string const& title, std::string const& text) {
    if (nameDialog) nameDialog->show(true, &text, &title);
}

bool PresetLayer::typedName(std::string& name) const {
    if (!nameDialog || !nameDialog->isComplete()) return false;
    name = nameDialog->getString();
    // The dialog's input mode admits no reserved character.
    assert(FileSystem::stripReservedCharacters(name) == name);
    name = FileSystem::stripReservedCharacters(name);
    return !name.empty();
}

void PresetLayer::message(std::string const& text, unsigned int flags) {
    if (messageBox) messageBox->displayMessage(text, flags);
}

void PresetLayer::nameTaken(std::string const& name) {
    // Said whole in the dialog that stays open for another name, until the user edits the name or
    // closes the dialog: a fading, cut line beside it was easily missed.
    if (nameDialog) nameDialog->showReason("File \"" + name + "\" already exists");
}

void PresetLayer::failure(std::string const& text) {
    // A failure is read, not glimpsed: it stays until the user touches, or presses Return or Escape.
    message(text, RZ4MessageBox::kUntilDismissed);
}

std::string PresetLayer::deleteTitle(std::string const& name) {
    return std::string(kDeleteTitle) + " \"" + name + "\"";
}

std::string PresetLayer::slotLabel(int slot) {
    std::string digits = std::to_string(slot);
    return digits.size() < 2 ? "0" + digits : digits;
}

// --- Operations ---

void PresetLayer::deleteSelectedFile() {
    const std::string name = getSelectedFile().name;
    const int i = static_cast<int>(fileRows.selectedIndex);
    const int k = static_cast<int>(fileRows.rows.size());
    try {
        FileSystem::deleteFile(name, PRESETS_FOLDER);
        updateFilePresetTable(i < k - 1 ? i : k - 2);
    } catch (std::exception const&) {
        failure("Error deleting " + name);
    }
}

void PresetLayer::uploadTyped() {
    std::string name;
    typedName(name);
    const std::string source = getSelectedFile().name;
    const int n = getSelectedPresetSlot();
    try {
        FileSystem::deleteFile(name, PRESETS_TEMP_FOLDER);
        FileSystem::copyFile(source, name, PRESETS_FOLDER, PRESETS_TEMP_FOLDER);
        const std::string place = FileSystem::getFilePath(name, PRESETS_TEMP_FOLDER);
        renamePreset(place, name, place);
        transfer.uploadPreset(n, name, PRESETS_TEMP_FOLDER);
        FileSystem::deleteFile(name, PRESETS_TEMP_FOLDER);
    } catch (std::exception const&) {
        // The transfer reports its own failures and throws nothing, so this is the local file that
        // could not be copied or read as a preset. The scratch copy must not stay.
        deleteQuietly(name, PRESETS_TEMP_FOLDER);
        failure("Error uploading " + source);
    }
}

bool PresetLayer::renameFileTyped() {
    std::string name;
    typedName(name);
    const std::string old = getSelectedFile().name;
    if (FileSystem::fileExists(name, PRESETS_FOLDER)) {
        nameTaken(name);
        return false;
    }
    try {
        renamePreset(FileSystem::getFilePath(old, PRESETS_FOLDER), name,
                     FileSystem::getFilePath(name, PRESETS_FOLDER));
        updateFilePresetTable(PresetDefinitionBase(name));
    } catch (std::exception const&) {
        failure("Error renaming " + old);
    }
    return true;
}

bool PresetLayer::copyFileTyped() {
    std::string name;
    typedName(name);
    const std::string source = getSelectedFile().name;
    if (FileSystem::fileExists(name, PRESETS_FOLDER)) {
        nameTaken(name);
        return false;
    }
    try {
        FileSystem::copyFile(source, name, PRESETS_FOLDER, PRESETS_FOLDER);
        const std::string place = FileSystem::getFilePath(name, PRESETS_FOLDER);
        renamePreset(place, name, place);
        updateFilePresetTable(PresetDefinitionBase(name));
    } catch (std::exception const&) {
        // The name was free before, so whatever lies under it now is this copy's unfinished work.
        deleteQuietly(name, PRESETS_FOLDER);
        updateFilePresetTable(PresetDefinitionBase(source));
        failure("Error copying " + source);
    }
    return true;
}

bool PresetLayer::downloadTyped() {
    std::string name;
    typedName(name);
    if (FileSystem::fileExists(name, PRESETS_FOLDER)) {
        nameTaken(name);
        return false;
    }
    try {
        if (transfer.downloadPreset(getSelectedPresetSlot(), name)) {
            const std::string place = FileSystem::getFilePath(name, PRESETS_FOLDER);
            renamePreset(place, name, place);
        }
    } catch (std::exception const&) {
        failure("Error renaming " + name);
    }
    return true;
}

void PresetLayer::downloadSelectedSlot() {
    std::string slotName;
    try {
        slotName = getSelectedDevicePreset().name;
        const std::string name = FileSystem::stripReservedCharacters(slotName);
        // The empty name is the folder itself, so it counts as taken.
        if (FileSystem::fileExists(name, PRESETS_FOLDER))
            state = STATE_DOWNLOAD_NAME_TAKEN;
        else
            transfer.downloadPreset(getSelectedPresetSlot(), name);
    } catch (std::exception const&) {
        failure("Error transferring " + slotName);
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
