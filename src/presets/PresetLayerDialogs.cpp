// PresetLayer, its dialogs: the name dialog and the delete dialog, the state machine that opens
// them and reads what they return, and the operations they confirm (store and rename on the unit,
// upload, download under another name, and rename, copy and delete of local files). Every name,
// typed or a slot's on its way into a file, passes PresetNameRules; a refused one is said in the
// open dialog, which stays for another. The lists, buttons and unit reports are in PresetLayer.cpp.
#include "presets/PresetLayer.h"

#include <cassert>
#include <exception>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DefinitionBase.h"
#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/OV4Exception.h"
#include "formats/presets/FileSystem.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "presets/PresetNameRules.h"
#include "shell/LabelFit.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "transfer/UnitNotices.h"

namespace {

using nsPresetLayer::PRESETS_FOLDER;
using nsPresetLayer::PRESETS_TEMP_FOLDER;

constexpr float kPresetDialogY = 500.f;
/// The unit's answer to a fetch of a file it does not hold.
constexpr long kNoSuchFile = 550;

void deletePresetFileIgnoringFailure(std::string const& name, const char* folder) {
    if (name.empty()) return;  // the empty name would remove the whole folder
    try {
        FileSystem::deleteFile(name, folder);
    } catch (...) {
    }
}

}  // namespace

// --- Building ---

void PresetLayer::buildDialogs(float width) {
    const fw::CCPoint centre(width / 2.f, kPresetDialogY);
    const auto action = cccontrol_selector(PresetLayer::handleButton);
    messageBox = RZ4MessageBox::create("");
    if (messageBox) addChild(messageBox, nsGuiSpecification::ZORDER_MESSAGE_BOX);
    nameDialog = RZ4Dialog::create(*this, centre, action, TAG_NAME_OK, TAG_NAME_CANCEL, TAG_NAME_TEXT, "",
                                   "Preset Name", RZ4TextBox::kRZ4TextBoxInputModeFileName,
                                   nsGuiSpecification::ZORDER_DIALOG_BOX);
    deleteDialog = RZ4Dialog::create(
        *this, centre, action, TAG_DELETE_OK, TAG_DELETE_CANCEL, RZ4Dialog::kNoTextBox, kDeleteTitle, "",
        RZ4TextBox::kRZ4TextBoxInputModeAny, nsGuiSpecification::ZORDER_DIALOG_BOX);
    for (RZ4Dialog* dialog : {nameDialog, deleteDialog}) {
        if (!dialog) continue;
        dialog->attachErrorDialog(messageBox);
        addChild(dialog, nsGuiSpecification::ZORDER_DIALOG_BOX);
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
                const std::string title = deleteQuestion(getSelectedFile().name);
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
        // A name proposed from a slot or a file is what the rule keeps of it, never one it refuses.
        case STATE_UNIT_RENAME_REQUESTED:
            showNameDialog("Rename preset " + slotLabel(getSelectedPresetSlot()),
                           PresetNameRules::admittedPart(getSelectedDevicePreset().name));
            state = STATE_UNIT_RENAME_NAMING;
            break;
        case STATE_UNIT_RENAME_CONFIRMED:
        case STATE_STORE_CONFIRMED: {
            const bool store = state == STATE_STORE_CONFIRMED;
            std::string name;
            if (!acceptTypedName(name)) {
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
            showNameDialog("Store preset " + slotLabel(n), PresetNameRules::admittedPart(proposal));
            state = STATE_STORE_NAMING;
            break;
        }
        case STATE_UPLOAD_REQUESTED:
            showNameDialog("Overwrite preset " + slotLabel(getSelectedPresetSlot()),
                           PresetNameRules::admittedPart(getSelectedFile().name));
            state = STATE_UPLOAD_NAMING;
            break;
        case STATE_UPLOAD_CONFIRMED: {
            std::string name;
            if (!acceptTypedName(name)) {
                state = STATE_UPLOAD_NAMING;
                break;
            }
            uploadTyped(name);
            state = STATE_NAME_DIALOG_DONE;
            break;
        }
        case STATE_FILE_RENAME_REQUESTED: {
            std::string const& name = getSelectedFile().name;
            showNameDialog(namingTitle(nameDialog, kFileRenameTitle, name), name);
            // A file named outside the application may hold what no name may: the box shows no
            // such name, and the dialog says why, of the file's name rather than of the box's text.
            const std::string reason = PresetNameRules::refusal(name);
            if (!reason.empty()) refuseName(kFileNameRefused + reason);
            state = STATE_FILE_RENAME_NAMING;
            break;
        }
        case STATE_FILE_RENAME_CONFIRMED:
            if (waitForTypedText()) break;
            state = renameFileTyped() ? STATE_NAME_DIALOG_DONE : STATE_FILE_RENAME_NAMING;
            break;
        case STATE_COPY_REQUESTED:
            try {
                showNameDialog(namingTitle(nameDialog, kCopyTitle, getSelectedFile().name),
                               PresetNameRules::freeName(getSelectedFile().name, PRESETS_FOLDER));
                state = STATE_COPY_NAMING;
            } catch (std::exception const&) {
                failure("Error renaming " + getSelectedFile().name);
                state = STATE_NAME_DIALOG_DONE;
            }
            break;
        case STATE_COPY_CONFIRMED:
            if (waitForTypedText()) break;
            state = copyFileTyped() ? STATE_NAME_DIALOG_DONE : STATE_COPY_NAMING;
            break;
        case STATE_DOWNLOAD_NAME_REFUSED: {
            std::string const& slotName = getSelectedDevicePreset().name;
            try {
                // A slot with nothing of its name left is still told apart from the others.
                const std::string unnamed = "Slot " + slotLabel(getSelectedPresetSlot()) + " preset";
                showNameDialog(PresetNameRules::refusal(PresetNameRules::nameOf(slotName)).empty()
                                   ? kDownloadTakenTitle
                                   : kDownloadRefusedTitle,
                               PresetNameRules::proposedName(slotName, unnamed, PRESETS_FOLDER));
                // The reason speaks of the slot's name, not of the proposal the box holds; a
                // taken name names itself.
                refuseName(PresetNameRules::refusal(PresetNameRules::nameOf(slotName)).empty()
                               ? downloadRefusal
                               : "Slot " + slotLabel(getSelectedPresetSlot()) + kSlotNameRefused +
                                     downloadRefusal);
                state = STATE_DOWNLOAD_NAMING;
            } catch (std::exception const&) {
                failure("Error renaming " + slotName);
                state = STATE_NAME_DIALOG_DONE;
            }
            break;
        }
        case STATE_DOWNLOAD_CONFIRMED:
            if (waitForTypedText()) break;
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

std::string PresetLayer::typedText() const {
    if (!nameDialog) return "";
    // " Show" names the preset "Show": blanks at the ends are easily typed and never seen.
    std::string name = PresetNameRules::nameOf(nameDialog->getString());
    // The dialog's input mode admits no reserved character.
    assert(FileSystem::stripReservedCharacters(name) == name);
    return FileSystem::stripReservedCharacters(name);
}

bool PresetLayer::acceptTypedName(std::string& name) {
    name = typedText();
    // The rule, not the text box's pattern, decides: a name set or pasted past 128 characters is
    // refused for its length, and one the rule takes once its end blanks are gone is taken.
    std::string reason = nameDialog ? PresetNameRules::refusal(name) : PresetNameRules::kEmpty;
    if (reason.empty()) return true;
    refuseTypedName(reason);
    return false;
}

bool PresetLayer::acceptTypedFileName(std::string& name) {
    name = typedText();
    const std::string reason = PresetNameRules::refusalInFolder(name, PRESETS_FOLDER);
    if (reason.empty()) return true;
    refuseTypedName(reason);
    return false;
}

bool PresetLayer::waitForTypedText() {
    if (!nameDialog) return true;
    // The step runs again on every update and acts once a name is typed; until then it says why
    // (no name yet, or one longer than a name may be). A complete text the rule refuses is judged
    // by the step, which says why and waits for another OK.
    const std::string reason = PresetNameRules::refusal(typedText());
    if (nameDialog->isComplete() || reason.empty()) return false;
    if (nameDialog->getReason() != reason) refuseName(reason);
    return true;
}

void PresetLayer::message(std::string const& text, unsigned int flags, std::string const& cause) {
    if (messageBox) messageBox->displayMessage(text, flags, cause);
}

void PresetLayer::transferSaid(std::string const& text, unsigned int flags, std::string const& cause) {
    // What the transfer learnt of the unit on its way (a cut upload the unit will not delete) is
    // said with its failure, a line each, rather than later over another screen.
    std::string said = cause;
    if (flags & RZ4MessageBox::kUntilDismissed)
        for (UnitNotices::Notice const& notice : UnitNotices::take())
            said += (said.empty() ? "" : "\n") + notice.text + ": " + notice.cause;
    message(text, flags, said);
}

void PresetLayer::refuseName(std::string const& reason) {
    // Said whole in the dialog that stays open for another name, until the user edits the name or
    // closes the dialog: a fading, cut line beside it was easily missed.
    if (nameDialog) nameDialog->showReason(reason);
}

void PresetLayer::refuseTypedName(std::string const& reason) {
    if (nameDialog) nameDialog->refuseEntry(reason);
}

void PresetLayer::failure(std::string const& text, std::string const& cause) {
    // A failure is read, not glimpsed: it stays until the user touches, or presses Return or Escape.
    message(text, RZ4MessageBox::kUntilDismissed, cause);
}

std::string PresetLayer::deleteTitle(std::string const& name) {
    return std::string(kDeleteTitle) + " \"" + name + "\"";
}

std::string PresetLayer::deleteQuestion(std::string const& name) const {
    return namingTitle(deleteDialog, kDeleteTitle, name);
}

std::string PresetLayer::namingTitle(RZ4Dialog const* dialog, char const* lead, std::string const& name) {
    const std::string oneLine = std::string(lead) + " \"" + name + "\"";
    fw::CCLabelBMFont* title = dialog ? dialog->getTitleLabel() : nullptr;
    if (!title) return oneLine;
    // Laid out as the dialog's title lays it out: a question wider than its line would break at a
    // blank inside the name ("...preset \"Jazz" over "Trio 02\""), which then reads as two. The
    // name starts a line of its own instead, whole where it fits one.
    fw::CCLabelBMFont* asked = fw::CCLabelBMFont::create(oneLine.c_str(), title->getFntFile(),
                                                         title->getWidth(), fw::kCCTextAlignmentCenter);
    fw::CCLabelBMFont* line = fw::CCLabelBMFont::create(lead, title->getFntFile());
    if (!asked || !line) return oneLine;
    asked->setLineBreakWithoutSpace(true);
    if (asked->getContentSize().height <= line->getContentSize().height) return oneLine;
    // A name too long for its line loses its middle, as names do in the lists, rather than running
    // on over many lines broken inside its words.
    fw::CCLabelBMFont* quotes = fw::CCLabelBMFont::create("\"\"", title->getFntFile());
    fw::CCLabelBMFont* named = fw::CCLabelBMFont::create("", title->getFntFile());
    if (!quotes || !named) return std::string(lead) + "\n\"" + name + "\"";
    LabelFit::fitWidthKeepingEnds(*named, name, title->getWidth() - quotes->getContentSize().width);
    return std::string(lead) + "\n\"" + named->getString() + "\"";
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

void PresetLayer::uploadTyped(std::string const& name) {
    const std::string source = getSelectedFile().name;
    const int n = getSelectedPresetSlot();
    bool rewriting = false;
    std::string cause;
    try {
        FileSystem::deleteFile(name, PRESETS_TEMP_FOLDER);
        FileSystem::copyFile(source, name, PRESETS_FOLDER, PRESETS_TEMP_FOLDER);
        const std::string place = FileSystem::getFilePath(name, PRESETS_TEMP_FOLDER);
        rewriting = true;
        renamePreset(place, name, place);
        rewriting = false;
        transfer.uploadPreset(n, name, PRESETS_TEMP_FOLDER);
        FileSystem::deleteFile(name, PRESETS_TEMP_FOLDER);
        return;
    } catch (OV4::KivStreamWriteException const& e) {
        cause = e.what();
    } catch (OV4::OV4Exception const& e) {
        // The copy was whole: what its rewrite could not read is no preset.
        cause = rewriting ? "not a preset file (" + std::string(e.what()) + ")" : std::string(e.what());
    } catch (std::exception const& e) {
        cause = e.what();
    }
    // The transfer reports its own failures and throws nothing, so this is the local file that
    // could not be copied or read as a preset. The scratch copy must not stay.
    deletePresetFileIgnoringFailure(name, PRESETS_TEMP_FOLDER);
    failure("Error uploading " + source, cause);
}

bool PresetLayer::renameFileTyped() {
    std::string name;
    if (!acceptTypedFileName(name)) return false;
    const std::string old = getSelectedFile().name;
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
    if (!acceptTypedFileName(name)) return false;
    const std::string source = getSelectedFile().name;
    try {
        FileSystem::copyFile(source, name, PRESETS_FOLDER, PRESETS_FOLDER);
        const std::string place = FileSystem::getFilePath(name, PRESETS_FOLDER);
        renamePreset(place, name, place);
        updateFilePresetTable(PresetDefinitionBase(name));
    } catch (std::exception const&) {
        // The name was free before, so whatever lies under it now is this copy's unfinished work.
        deletePresetFileIgnoringFailure(name, PRESETS_FOLDER);
        updateFilePresetTable(PresetDefinitionBase(source));
        failure("Error copying " + source);
    }
    return true;
}

bool PresetLayer::downloadTyped() {
    std::string name;
    if (!acceptTypedFileName(name)) return false;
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

bool PresetLayer::slotHoldsNoPreset(int slot) {
    // A unit that does not answer leaves it open: the download that follows the naming says why.
    return transfer.readSlot(slot, PRESETS_TEMP_FOLDER).kind == PresetTransfer::SlotHolds::Empty;
}

void PresetLayer::downloadSelectedSlot() {
    std::string slotName;
    try {
        slotName = getSelectedDevicePreset().name;
        // The unit's name becomes a file's only as the rule takes it, without blanks at its ends:
        // a name it refuses (an empty one, one holding a reserved, control or non-ASCII character)
        // or one that is taken asks for another, saying why.
        const std::string name = PresetNameRules::nameOf(slotName);
        downloadRefusal = PresetNameRules::refusalInFolder(name, PRESETS_FOLDER);
        if (downloadRefusal.empty()) {
            transfer.downloadPreset(getSelectedPresetSlot(), name);
        } else if (slotHoldsNoPreset(getSelectedPresetSlot())) {
            // Asked for a name first, the user would name a file the unit has nothing to fill.
            failure("Error transferring Slot " + slotLabel(getSelectedPresetSlot()),
                    PresetTransfer::downloadFailureCause(getSelectedPresetSlot(), kNoSuchFile, ""));
        } else {
            state = STATE_DOWNLOAD_NAME_REFUSED;
        }
    } catch (std::exception const&) {
        failure("Error transferring " + slotName);
    }
}
