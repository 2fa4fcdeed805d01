// UnitUpload: the one owner of the way a transfer to the unit takes above the engine (CurlTransfer).
//
// Every unit transfer runs through it, so the first one to a unit in this process first removes
// what earlier uploads left there (UnitCleanup's sweep), and the first upload asks whether the unit
// renames (RNFR of a name that is not there). An upload then goes:
// - to a unit that renames, under a hidden temporary name in the target's folder, recorded
//   (UnitUploadRecords) until it is renamed over the target once whole, or removed;
// - to a plain unit, under the target's own name, recorded once the unit took the STOR with what
//   proves the unit's file ours.
// When the unit refuses the temporary name or the rename, the upload goes once more under its own
// name. Where the refusal was of the temporary name or the rename as such (not of the rename onto
// this one target), a unit that then takes it under its own name is remembered as one that takes
// uploads so (UnitAbilities); a refusal of the rename onto this target alone is not remembered. A
// folder that refused both the rename and the delete of a whole copy gets no more temporaries.
// A STOR answered 226 is stored only where the unit holds every byte sent: its size is asked of
// the name written (the temporary before its rename) where the unit answers SIZE; a short one is a
// failure that says what the unit holds, and the temporary is never renamed over the target.
// What a sending left on the unit is settled by what the unit says of that very name, on a fresh
// session (UnitCleanup, UnitFileJudgement): a lost STOR or RNFR answer has the temporary's size or
// bytes asked and a whole one renamed; a lost RNTO answer has the target compared (every byte sent
// and no more is the upload done) and else the whole temporary renamed; a cut or refused STOR has
// the name asked about and what is ours removed, kept on record where the unit cannot say now, and
// spared where it is not ours. A file is a cut of ours only up to the bytes that went out on its
// data connection: a STOR refused before any data leaves nothing of ours under the target's own
// name. Whole is said only on the unit's word (unitHoldsAll()).
//
// Usage, on the transfer's thread:
//   auto transfer = CurlTransfer::unit(handle, host, port, "presets/Preset_5.preset", limits);
//   transfer->send(bytes, size);
//   UnitUpload upload(*transfer);
//   if (upload.perform() != CurlTransfer::Outcome::Done) show(transfer->failureText(), upload.keptOnUnit());
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "transfer/CurlTransfer.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitUploadRecords.h"

class UnitCleanup;

class UnitUpload {
public:
    using Outcome = CurlTransfer::Outcome;

    /// The way of `transfer` (borrowed; alive while this is).
    explicit UnitUpload(CurlTransfer& transfer);
    UnitUpload(UnitUpload const&) = delete;
    UnitUpload& operator=(UnitUpload const&) = delete;

    /// Runs the transfer: the unit's preparation first (a unit transfer), then the transfer, an
    /// upload its whole way. The outcome and failure text are the transfer's.
    Outcome perform();

    // --- After perform ---
    /// An upload went under the target's own name (a unit that does not rename, or one that
    /// refused the temporary name or the rename this time).
    bool landedUnderOwnName() const { return !_storeName.empty() && _storeName == _transfer.unitName(); }
    /// The unit said it holds every byte sent under the target's name: its answer to the upload,
    /// its size equal to what was sent, or its bytes compared. Never on "every byte went" alone.
    bool unitHoldsAll() const { return _holdsAll; }
    /// After a failed upload: what the unit holds now where it may differ from before, as the
    /// screen says it ("the unit will not delete presets/.rz4-upload-...: 553 Could not delete
    /// file.", what the unit kept that was not ours, the target's name left empty, or that part of
    /// the upload may still be there); "" when the unit is as it was (UnitCleanup::leftSaid()).
    std::string const& keptOnUnit() const { return _keptOnUnit; }
    /// After a failed upload: the unit refused for good to delete what it left (said in
    /// keptOnUnit()); asking again would hear the same.
    bool removalRefused() const { return _removalRefused; }

private:
    using Clock = std::chrono::steady_clock;
    /// How one sending ended for the way of the upload.
    enum class Sent {
        Done,
        Failed,         ///< failed; what it left is settled
        WayRefused,     ///< the unit refuses the temporary name or the rename
        RenameRefused,  ///< the unit refused the rename onto this target only
    };
    /// Where one sending stands: read once from the engine after the STOR (standAfterStore()),
    /// moved by the unit's answers after it, and settled by its own row (settle()).
    enum class Stand {
        Untouched,          ///< nothing reached the unit's file: not reached, or the STOR refused
        RefusedBeforeData,  ///< the STOR refused (425, 426) before its data: the unit may have made the
                            ///< file, yet no byte of ours is in it
        Cut,                ///< the unit ended the STOR short of every byte, or refused its data
        CutUnheard,         ///< the data stopped and the STOR's end was not heard: the unit may still write
        Stored,             ///< 226 after every byte: whole only once the unit's size agrees
        Short,              ///< 226, yet the unit holds fewer bytes than were sent
        Whole,              ///< the unit holds every byte under the name written
        StoreAnswerLost,    ///< every byte went to a temporary; the STOR's answer did not come
        RenameFromLost,     ///< the whole temporary's RNFR went out; its answer did not come
        RenameAnswerLost,   ///< the whole temporary's RNTO went out; its answer did not come
        NotRenamed,         ///< the whole temporary's rename was refused: a whole copy beside the target
        Done,               ///< the unit holds every byte under the target's name
    };
    /// What one sending left on the unit that must be settled.
    struct Cut {
        std::string name;  ///< the name the STOR went to
        Stand stand = Stand::Untouched;
        unsigned long long wentOut = 0;  ///< bytes that went out on its data connection after the unit's 1xx
        long long held = -1;             ///< Short: the size the unit gave
        std::unique_ptr<UnitUploadRecords::Record> record;  ///< its record (may be null)
    };

    /// Before a unit transfer: the first one to a unit sweeps it; the first upload asks whether it
    /// renames. False (and the failure) when the transfer ends here.
    bool prepareUnit(bool upload);
    void performUpload();
    /// Sends once under a temporary name or the target's own, and reads where the STOR left it.
    void sendOnce(bool temporary, Cut& cut);
    /// Where the STOR just ended left the upload: the one reading of the engine's replies to it.
    Stand standAfterStore(bool temporary) const;
    /// Moves `cut` through the unit's answers to its end and settles what it left; how it ended.
    Sent settle(Cut& cut);
    /// Stored: the unit's size of the name written decides Whole or Short.
    void checkStored(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline);
    /// Whole under a temporary name: renames it over the target; how the unit answered.
    Sent renameOnto(Cut& cut);
    /// A cut, short or refused sending: what is ours of it removed through the judgement.
    Sent removeWhatIsOurs(UnitCleanup& cleanup, Cut& cut, Sent sent, Clock::time_point deadline);
    /// A lost rename answer: true (the upload done) when the target holds every byte sent.
    bool targetHoldsAll(UnitCleanup& cleanup, Clock::time_point deadline);
    /// A whole temporary (`cut`): true when the unit holds all of it and renames it onto the target
    /// on a session of its own (the upload is then done).
    bool renameWhole(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline);
    void recordOwnNameUpload();
    std::function<bool()> stillWanted();
    bool cancelledMeanwhile();
    void done(std::string const& log);
    std::string where() const;

    CurlTransfer& _transfer;
    bool _renames = true;
    bool _renamesRefused = false;
    bool _removalCancelled = false;
    bool _holdsAll = false;
    bool _removalRefused = false;
    std::string _storeName;
    std::string _keptOnUnit;
    Clock::time_point _cancelledAt{};
    std::unique_ptr<UnitUploadRecords::Record> _ownNameRecord;
    UnitUploadRecords::Proof _ownNameProof;
    /// Keeps the own name's record fresh with the unit's time while its STOR runs.
    std::unique_ptr<UnitStoreWatch> _storeWatch;
};
