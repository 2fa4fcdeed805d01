// PresetLayer: screen 6, the presets: the unit's 100 preset slots beside the preset files of the
// local folder "Presets", with recall, store and rename on the unit, rename, copy and delete of local
// files, and transfers both ways between a slot and a file.
//
// The screen has no panel file: it builds its tables, buttons, dialogs and message box in onLoad and
// binds the slot names and preset commands of the unit's object "Presets" (virtual device "Storage")
// in onSubscribe. The buttons only move a state machine, which its update (every 0.2 s) runs; the
// unit does the recalls, stores and renames and reports the names back. Files move through the
// preset transfer. Made by the main scene each time the screen shows; the two table selections
// outlive it in statics until a unit is connected. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/table/RZ4Table.h"
#include "controls/table/TableDataSource.h"
#include "presets/PresetCell.h"
#include "presets/PresetDefinition.h"
#include "presets/PresetTransfer.h"
#include "shell/ControlLayer.h"

class OV4Button;
class OV4GuiSVString;
class RZ4ControlButton;
class RZ4Dialog;
class RZ4MessageBox;
template <typename T>
class OV4GuiSVUnits;

namespace nsPresetLayer {
extern const char* const PRESETS_FOLDER;       ///< "Presets"
extern const char* const PRESETS_TEMP_FOLDER;  ///< "PresetsTemp"
}  // namespace nsPresetLayer

class PresetLayer : public ControlLayer {
public:
    static constexpr int SLOT_COUNT = 100;
    /// Slots from this number on are the unit's own: no store, rename or upload.
    static constexpr int FIRST_FACTORY_SLOT = 76;
    /// Titles of the dialog "Transfer >" opens for a slot whose name cannot name a new file.
    static constexpr char const* kDownloadTakenTitle = "File exists, rename";
    static constexpr char const* kDownloadRefusedTitle = "Name not allowed, rename";
    /// Before the rule's reason, where the name dialog proposes another name for one refused: the
    /// reason speaks of that name, not of the proposal in the box ("Slot 14" + this + reason).
    static constexpr char const* kSlotNameRefused = "'s name was refused. ";
    static constexpr char const* kFileNameRefused = "This file's name was refused. ";
    /// The delete dialog's title, followed by the file's name in quotes while it asks.
    static constexpr char const* kDeleteTitle = "Confirm delete preset";
    /// "Confirm delete preset \"NAME\"".
    static std::string deleteTitle(std::string const& name);
    /// The delete dialog's question for the file NAME: deleteTitle, or, where that takes more than
    /// one line of the dialog's title, the quoted name on a line of its own after kDeleteTitle.
    std::string deleteQuestion(std::string const& name) const;
    /// Titles of the name dialog for a local file, followed by its name in quotes as the delete
    /// question is: the file renamed or copied stays named while the box holds another.
    static constexpr char const* kFileRenameTitle = "Rename preset";
    static constexpr char const* kCopyTitle = "Copy preset";
    /// `lead` and the quoted NAME as the dialog's title lays them out: on one line where they fit,
    /// else the name on a line of its own, so that a blank inside it never breaks it in two.
    static std::string namingTitle(RZ4Dialog const* dialog, char const* lead, std::string const& name);

    /// Button and dialog tags.
    enum : int {
        TAG_STORE = 10,
        TAG_RECALL = 11,
        TAG_DEVICE_RENAME = 12,
        TAG_COPY = 20,
        TAG_DELETE = 21,
        TAG_FILE_RENAME = 22,
        TAG_UPLOAD = 1000,
        TAG_DOWNLOAD = 1001,
        TAG_NAME_OK = 3000,
        TAG_NAME_CANCEL = 3001,
        TAG_NAME_TEXT = 3002,
        TAG_DELETE_OK = 4000,
        TAG_DELETE_CANCEL = 4001,
    };

    /// The state machine's states. A "naming" state waits with the name dialog open for OK or
    /// Enter; the "confirmed" state after it acts on the typed name.
    enum State : int {
        STATE_IDLE = 0,  ///< buttons and tables follow the unit and the selections
        STATE_DELETE_REQUESTED = 1,
        STATE_DELETE_DIALOG_OPEN = 2,
        STATE_DELETE_CONFIRMED = 3,
        STATE_DELETE_DONE = 4,  ///< finished or cancelled: closes the delete dialog
        STATE_UNIT_RENAME_REQUESTED = 5,
        STATE_UNIT_RENAME_NAMING = 6,
        STATE_UNIT_RENAME_CONFIRMED = 7,
        STATE_STORE_REQUESTED = 8,
        STATE_STORE_NAMING = 9,
        STATE_STORE_CONFIRMED = 10,
        STATE_UPLOAD_REQUESTED = 11,
        STATE_UPLOAD_NAMING = 12,
        STATE_UPLOAD_CONFIRMED = 13,
        STATE_FILE_RENAME_REQUESTED = 14,
        STATE_FILE_RENAME_NAMING = 15,
        STATE_FILE_RENAME_CONFIRMED = 16,
        STATE_COPY_REQUESTED = 17,
        STATE_COPY_NAMING = 18,
        STATE_COPY_CONFIRMED = 19,
        STATE_DOWNLOAD_NAME_REFUSED = 20,  ///< "Transfer >" found the slot's name refused or taken
        STATE_DOWNLOAD_NAMING = 21,
        STATE_DOWNLOAD_CONFIRMED = 22,
        STATE_NAME_DIALOG_DONE = 23,  ///< finished or cancelled: closes the name dialog
    };

    using DeviceTable = RZ4Table<PresetCell, PresetDefinition>;
    using FileTable = RZ4Table<PresetCell, PresetDefinitionBase>;

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static PresetLayer* create();
    /// 100 unit rows "--" / "Loading", idle.
    PresetLayer();
    ~PresetLayer() override;

    /// Forgets both saved selections (a new unit starts without them).
    static void reset();

    // --- What the screen is ---
    const char* getDisplayName() override;  ///< "Preset"
    const char* getPanelName() override;    ///< "" (no panel)

    // --- Actions ---
    /// The action of every button and dialog: moves the state machine by the sender's tag.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Runs the state machine's step; when idle, first the buttons and the tables' row changes.
    void update(float dt) override;
    float updateInterval() const override;
    /// Sets every button's enabled state from the reports and the selections.
    void updateButtons();

    // --- Unit reports ---
    /// A CurrentPreset report: highlights the slot, updates the buttons, ends the recall message.
    void recallChanged(int slot);
    /// A report of slot `slot`'s name (1 to 100).
    void updatePresetName(std::string const& name, int slot);
    /// What the slot's file holds, read back after a failed upload, becomes its row: the name of
    /// the preset it holds, no name when the unit has no file for it, notAPresetText for a file that
    /// is no preset (a cut upload); unknown leaves the row as the unit last reported it.
    void showSlotHolds(int slot, PresetTransfer::SlotHolds const& holds);
    /// "Not a preset (20 bytes)".
    static std::string notAPresetText(unsigned long long bytes);

    // --- Local files ---
    /// Lists "Presets" into the file table; "Error reading file list" when it cannot be listed.
    void updateFilePresetTable();
    /// The same, then selects row `index` (-1 or past the end: nothing).
    void updateFilePresetTable(int index);
    /// The same, then selects the row of that name (none: nothing).
    void updateFilePresetTable(PresetDefinitionBase const& row);
    /// Gives the file at oldPath the scene name newName and places it at newPath.
    static void renamePreset(std::string const& oldPath, std::string const& newName,
                             std::string const& newPath);

    // --- Selections (throw without one) ---
    PresetDefinitionBase& getSelectedFile();
    PresetDefinition& getSelectedDevicePreset();
    int getSelectedPresetSlot();
    int getSelectedFileSlot();

    // --- Inspection ---
    State getState() const { return state; }
    int getNamesReceived() const { return namesReceived; }
    int getCurrentPreset() const { return currentPreset; }
    bool isChanged() const { return changed; }
    TableDataSource& getDeviceRows() { return deviceRows; }
    TableDataSource& getFileRows() { return fileRows; }
    DeviceTable* getDeviceTable() const { return deviceTable; }
    FileTable* getFileTable() const { return fileTable; }
    RZ4Dialog* getNameDialog() const { return nameDialog; }
    RZ4Dialog* getDeleteDialog() const { return deleteDialog; }
    RZ4MessageBox* getMessageBox() const { return messageBox; }
    PresetTransfer& getTransfer() { return transfer; }
    /// The button of that tag; null before loading.
    RZ4ControlButton* getButton(int tag) const;

    static int _deviceSelectionStorage;
    static int _fileSelectionStorage;

protected:
    void onLoad() override;
    void onSubscribe() override;
    void onUnload() override;

private:
    void buildTables(float width);
    void buildButtons(float width);
    void buildDialogs(float width);
    void releaseBindings();
    /// Runs the current state's step.
    void step();
    /// Where OK or Enter in the name dialog leads from `waiting`: a naming state's confirmed
    /// state; any other state stays.
    static State confirmedState(State waiting);
    void showNameDialog(std::string const& title, std::string const& text);
    /// The name the dialog's text stands for: without blanks at its ends (its input mode admits no
    /// reserved character).
    std::string typedText() const;
    /// The typed name when the name rule takes it; else says why in the dialog and returns false.
    bool acceptTypedName(std::string& name);
    /// The same, and the name must be free in "Presets".
    bool acceptTypedFileName(std::string& name);
    /// True, saying the rule's reason in the dialog, while the dialog's text is incomplete (empty,
    /// or longer than a name) and no name the rule takes: the file steps wait on it and act once a
    /// name is typed.
    bool waitForTypedText();
    /// Shows text in the message box, with its cause (empty: none) under it.
    void message(std::string const& text, unsigned int flags = 0, std::string const& cause = std::string());
    /// What the transfer says: a failure carries, a line each under its cause, what the transfer
    /// learnt of the unit on its way (UnitNotices).
    void transferSaid(std::string const& text, unsigned int flags, std::string const& cause);
    /// A failure, shown until the user acts, with its cause (empty: none) under it.
    void failure(std::string const& text, std::string const& cause = std::string());
    /// Why a name was refused, whole, in the name dialog kept open for another name.
    void refuseName(std::string const& reason);
    /// The same for a name the user entered, which the dialog's field keeps selected to be mended.
    void refuseTypedName(std::string const& reason);
    /// "07", "100".
    static std::string slotLabel(int slot);

    void deleteSelectedFile();
    void uploadTyped(std::string const& name);
    bool renameFileTyped();
    bool copyFileTyped();
    bool downloadTyped();
    /// "Transfer >": the slot's file under the slot's name, or, where that name is refused or taken,
    /// the naming dialog; a slot the unit holds no file for is said at once, before any naming.
    void downloadSelectedSlot();
    /// Whether the unit answered that it has no file for the slot (read into PresetsTemp and left).
    bool slotHoldsNoPreset(int slot);

    State state = STATE_IDLE;
    DeviceTable* deviceTable = nullptr;  ///< child
    FileTable* fileTable = nullptr;      ///< child
    TableDataSource deviceRows;
    TableDataSource fileRows;
    OV4Button* recallButton = nullptr;  ///< child
    RZ4ControlButton* storeButton = nullptr;
    RZ4ControlButton* deviceRenameButton = nullptr;
    RZ4ControlButton* downloadButton = nullptr;
    RZ4ControlButton* uploadButton = nullptr;
    RZ4ControlButton* fileRenameButton = nullptr;
    RZ4ControlButton* copyButton = nullptr;
    RZ4ControlButton* deleteButton = nullptr;
    RZ4Dialog* nameDialog = nullptr;      ///< child
    RZ4Dialog* deleteDialog = nullptr;    ///< child
    RZ4MessageBox* messageBox = nullptr;  ///< child
    std::vector<std::unique_ptr<OV4GuiSVString>> nameBindings;
    std::unique_ptr<OV4GuiSVUnits<int>> storeBinding;
    std::unique_ptr<OV4GuiSVUnits<bool>> reloadBinding;
    std::unique_ptr<OV4GuiSVUnits<bool>> renameBinding;
    std::unique_ptr<OV4GuiSVUnits<int>> currentPresetBinding;
    std::unique_ptr<OV4GuiSVUnits<bool>> changedBinding;
    /// Slots whose name the unit has reported; each counts once.
    std::array<bool, SLOT_COUNT> nameReported{};
    /// Why "Transfer >" cannot use the slot's name, said in the dialog it opens for another.
    std::string downloadRefusal;
    int namesReceived = 0;
    int currentPreset = 0;
    bool changed = false;
    PresetTransfer transfer;
};
