// PresetTransfer: moves one preset file between a slot of the unit and the local store by FTP.
//
// An upload sends a local file into slot n and then asks the unit to reload that slot; a download
// fetches slot n into a file of the folder "Presets". Each call is synchronous, within a preset's
// transfer limits (TransferLimits::preset: 100,000 bytes, 5 s), can be stopped from the progress
// band, and uses its own transfer handle. An upload reads the file into one RZ4File record and
// lands on the unit under a temporary name renamed over the slot's file when whole; a download lands
// under a temporary name beside its target and replaces it when whole. It never looks inside the
// file, and
// reports its own failure through the message sink. The preset screen owns one, fills the three
// hooks and forwards to it. GUI thread only.
#pragma once

#include <functional>
#include <string>

class PresetTransfer {
public:
    /// Shows a text in the screen's message box with the given flags (0: fades on its own), and
    /// under it its cause (empty: none).
    using MessageSink =
        std::function<void(std::string const& text, unsigned int flags, std::string const& cause)>;
    /// Writes the slot number to the unit's ReloadPreset state variable.
    using ReloadSink = std::function<void(int slot)>;
    /// Refreshes the local file table and selects the file just downloaded.
    using DownloadedHook = std::function<void(std::string const& fileName)>;
    /// What a slot's file on the unit holds, as read back after a failed upload.
    struct SlotHolds {
        enum Kind {
            Unknown,    ///< the file could not be read (the unit no longer answers)
            Empty,      ///< the unit has no file for the slot
            Preset,     ///< a preset: `name` is its name
            NotAPreset  ///< a file that does not read as a preset (an upload cut short): `bytes` long
        };
        Kind kind = Unknown;
        std::string name;
        unsigned long long bytes = 0;
        std::string said;  ///< Unknown: the unit's reply, or what ended the reading
    };
    /// Shows what the slot holds now in the unit's list.
    using SlotReadHook = std::function<void(int slot, SlotHolds const& holds)>;

    /// The unit's FTP port.
    static constexpr unsigned int FTP_PORT = 21;

    PresetTransfer(MessageSink message, ReloadSink reload, DownloadedHook downloaded);
    PresetTransfer(PresetTransfer const&) = delete;
    PresetTransfer& operator=(PresetTransfer const&) = delete;

    // --- Unit ---
    /// The connected unit's address text, the host of every transfer.
    void setUnitAddress(std::string const& address) { _address = address; }
    /// The FTP port; the connected unit's (ControlServices::unitFtpPort) unless set here.
    void setPort(unsigned int port) { _port = port; }
    /// "presets/Preset_" + n + ".preset"
    static std::string slotPath(int slot);

    // --- Transfers ---
    /// Sends folder/fileName into the slot and, on success, reloads the slot. On failure the local
    /// file is deleted, "Error uploading <fileName>" is shown over its cause (uploadFailureCause, or
    /// why the file could not be read), and the result is false; when the unit was reached, the
    /// slot's file is then read back (readSlot, through `folder`) and given to the slot-read hook,
    /// since a cut upload may have changed what the slot holds.
    bool uploadPreset(int slot, std::string const& fileName, std::string const& folder);
    /// Reads the slot's file from the unit into `scratchFolder` (left without it) and says what it
    /// holds.
    SlotHolds readSlot(int slot, std::string const& scratchFolder);
    /// The hook given what a slot holds after a failed upload; none by default.
    void whenSlotRead(SlotReadHook hook) { _slotRead = std::move(hook); }
    /// Fetches the slot into Presets/fileName, then calls the downloaded hook. On failure, a name
    /// PresetNameRules refuses among them (nothing is fetched then), no file of that name is left
    /// behind, "Error downloading <fileName>" is shown over its cause, and the result is false.
    bool downloadPreset(int slot, std::string const& fileName);
    /// The cause said under a failed download of the slot: "the unit has no preset in slot N" when
    /// the unit answered 550 (it has no such file), else "slot N: " and the transfer's failure text
    /// ("the unit refused: 450 File busy", "no connection", "nothing moved for 5 s", ...).
    static std::string downloadFailureCause(int slot, long unitReply, std::string const& failureText);
    /// The cause said under a failed upload into the slot: "slot N: " and the transfer's failure
    /// text, the unit's whole reason among them ("slot 9: the unit refused: 550 Permission denied."),
    /// then what the unit holds now where the upload may have changed it (`kept`,
    /// UnitUpload::keptOnUnit(): "slot 5: the unit answered 426 Aborted; the unit kept its earlier
    /// Preset_5.preset (52 bytes)").
    static std::string uploadFailureCause(int slot, std::string const& failureText,
                                          std::string const& kept = std::string());

private:
    void fail(char const* what, std::string const& fileName, std::string const& cause = std::string());

    MessageSink _message;
    ReloadSink _reload;
    DownloadedHook _downloaded;
    SlotReadHook _slotRead;
    std::string _address;
    unsigned int _port = FTP_PORT;
};
