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
// name, and the unit is remembered as one that takes uploads so (UnitAbilities); a folder that
// refused both the rename and the delete of a whole copy gets no more temporaries.
// What a sending left on the unit is settled by what the unit says of that very name, on a fresh
// session (UnitCleanup, UnitFileJudgement): a lost STOR or RNFR answer has the temporary's size or
// bytes asked and a whole one renamed; a lost RNTO answer has the target compared (every byte sent
// and no more is the upload done) and else the whole temporary renamed; a cut or refused STOR has
// the name asked about and what is ours removed, kept on record where the unit cannot say now, and
// spared where it is not ours. Whole is said only on the unit's word (unitHoldsAll()).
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
    /// After a failed upload: what it left on the unit that stays there, as the screen says it
    /// ("the unit will not delete presets/.rz4-upload-...: 553 Could not delete file.", or what
    /// the unit kept that was not ours); "" when nothing is left so.
    std::string const& keptOnUnit() const { return _keptOnUnit; }

private:
    using Clock = std::chrono::steady_clock;
    /// How one sending ended.
    enum class Sent {
        Done,
        Failed,         ///< failed; what it left is settled
        WayRefused,     ///< the unit refuses the temporary name or the rename
        RenameRefused,  ///< the unit refused the rename onto this target only
    };
    /// What one sending left on the unit that must be settled.
    struct Cut {
        std::string name;               ///< the name the STOR went to; "" when nothing is left
        bool storeEnded = false;        ///< the unit answered the STOR
        bool renameAnswerLost = false;  ///< the whole temporary's rename went out unanswered
        bool storeAnswerLost = false;   ///< every byte went; the STOR's or the RNFR's answer did not
        bool whole = false;             ///< the unit answered the STOR 2xx after every byte
        std::unique_ptr<UnitUploadRecords::Record> record;  ///< its record (may be null)
    };

    /// Before a unit transfer: the first one to a unit sweeps it; the first upload asks whether it
    /// renames. False (and the failure) when the transfer ends here.
    bool prepareUnit(bool upload);
    void performUpload();
    Sent sendOnce(bool temporary, Cut& cut);
    Sent settleCut(Sent sent, Cut& cut);
    /// A lost rename answer: true (the upload done) when the target holds every byte sent.
    bool targetHoldsAll(UnitCleanup& cleanup, Clock::time_point deadline);
    /// A whole temporary (`cut`): true when the unit holds all of it and renames it onto the target
    /// on a session of its own (the upload is then done). `knownWhole`: the unit said so already.
    bool renameWhole(UnitCleanup& cleanup, Cut& cut, Clock::time_point deadline, bool knownWhole);
    bool renameAnswerLost() const;
    bool wholeStoreAnswerLost() const;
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
    std::string _storeName;
    std::string _keptOnUnit;
    Clock::time_point _cancelledAt{};
    std::unique_ptr<UnitUploadRecords::Record> _ownNameRecord;
    UnitUploadRecords::Proof _ownNameProof;
    /// Keeps the own name's record fresh with the unit's time while its STOR runs.
    std::unique_ptr<UnitStoreWatch> _storeWatch;
};
