#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareReadBack.h"
#include "presets/FirmwareUpdate.h"
#include "presets/FirmwareUpdateWork.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitCleanup.h"
#include "transfer/UnitFileJudgement.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"
#include "transfer/UnitUpload.h"

// What the unit holds as its image after an upload: its bytes read back and compared with the
// image sent, else the size it gives, else its folder's listing; the strongest answer decides. And
// what becomes of an image the unit is not rebooted on.

namespace {

/// Where the unit's image is read back to, beside the local image in the cache.
const char* const kUnitCopySuffix = ".unit";
/// The end of one question to the unit: a command's limits (5 s).
UnitFileJudgement::Clock::time_point questionDeadline() {
    return TransferLimits::commandDeadlineFromNow();
}

/// A size the unit gives (`verb` "gives") or lists (`verb` "lists") against the size sent.
std::string sizeContradiction(const char* verb, long long unitSize, long long sentSize) {
    return std::string("the unit ") + verb + " " + std::to_string(unitSize) +
           " bytes as its image's size, the image sent has " + std::to_string(sentSize);
}

/// The unit's image (`Image`, FirmwareUpdate::UnitImage) by what the unit said of it, a size it
/// `verb`s ("gives", "lists") against the `sentSize`.
template <class Image>
Image imageBy(UnitFileJudgement::Said const& said, const char* verb, long long sentSize, std::string& why) {
    switch (said.holds) {
        case UnitFileJudgement::Holds::No:
            diag::errorf("The unit says its image is no longer there (%s)\n",
                         PeerText::escaped(said.why).c_str());
            why = FirmwareUpdate::kGoneText;
            return Image::Gone;
        case UnitFileJudgement::Holds::Unknown:
            why = FirmwareUpdate::kNotAnsweredText + (said.why.empty() ? std::string("no answer") : said.why);
            return Image::Unknown;
        case UnitFileJudgement::Holds::Yes:
            break;
    }
    if (said.size < 0) {
        why = FirmwareUpdate::kNotAnsweredText + std::string("it ") + verb + " no size";
        return Image::Unknown;
    }
    if (said.size != sentSize) {
        // Whose it is cannot be told from its size: it is said as what it is.
        diag::errorf("The unit %s %lld bytes as its image's size, the image sent has %lld\n", verb, said.size,
                     sentSize);
        why = sizeContradiction(verb, said.size, sentSize);
        return Image::OtherSize;
    }
    return Image::Same;
}

}  // namespace

FirmwareUpdate::UnitImage FirmwareUpdate::unitHolds(Job& job, CurlHandle const& session, std::FILE* image,
                                                    Proof& proof, std::string& why) {
    // The strongest answer the unit gives decides: its bytes read back, else the size it gives, else
    // its listing's entry; a weaker answer never undoes a stronger one.
    proof = Proof::ReadBack;
    UnitImage found = readBack(job, session, image, why);
    if (found == UnitImage::Unknown) {
        proof = Proof::Size;
        found = sizeOnUnit(job, session, why);
    }
    // Neither its bytes nor its size: a refused RETR may also mean that the image is gone (another
    // program removed it), so only the unit's listing can still confirm it.
    if (found == UnitImage::Unknown) {
        proof = Proof::Listing;
        found = listedOnUnit(job, session, why);
    }
    return found == UnitImage::Unknown ? UnitImage::NotConfirmed : found;
}

FirmwareUpdate::UnitImage FirmwareUpdate::confirmBeforeReboot(Job& job, CurlHandle const& session,
                                                              Proof proof, std::FILE* image,
                                                              std::string& why) {
    std::string said;
    UnitImage again = sizeOnUnit(job, session, said);
    if (again == UnitImage::Unknown) {
        again = listedOnUnit(job, session, said);
    } else if (again == UnitImage::Gone) {
        // A refused SIZE reads as absence on a unit whose SIZE has answered: it undoes what the unit
        // showed before only where its listing agrees.
        std::string listedSaid;
        UnitImage const listed = listedOnUnit(job, session, listedSaid);
        if (listed != UnitImage::Gone) {
            again = listed;
            said = listedSaid;
        }
    }
    switch (again) {
        case UnitImage::Same:
            return UnitImage::Same;
        case UnitImage::Gone:
            why = said;
            return UnitImage::Gone;
        case UnitImage::OtherSize:
            break;
        default:
            // A refusal, or a reply that cannot be read, says nothing against what the unit showed.
            diag::infof("The unit says nothing more of its image (%s): what it showed before stands\n",
                        PeerText::escaped(said).c_str());
            return UnitImage::Same;
    }
    // A size against what was confirmed: only the bytes can tell whether the unit's size is wrong or
    // its image changed, and they are read again where the unit serves them and there is time.
    if (proof != Proof::ReadBack || isEnding()) {
        why = said;
        return UnitImage::OtherSize;
    }
    diag::errorf("The unit's size contradicts the image read back (%s): it is read back again\n",
                 PeerText::escaped(said).c_str());
    // The screen already says that the unit restarts: this reading shows no progress of its own.
    job.quietReadBack = true;
    UnitImage bytes = readBack(job, session, image, why);
    job.quietReadBack = false;
    if (bytes == UnitImage::Same) {
        diag::error("The unit's image is the one sent, whatever size the unit gives for it");
        return UnitImage::Same;
    }
    if (bytes == UnitImage::Unknown || bytes == UnitImage::NotConfirmed || bytes == UnitImage::Unchecked ||
        bytes == UnitImage::CheckStopped) {
        why = said;
        return UnitImage::OtherSize;
    }
    return bytes;
}

bool FirmwareUpdate::stopUnitCheck() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_phase != PHASE_UPLOAD || _readBackJob != _started || _readBackStopped) return false;
    _readBackStopped = true;
    return true;
}

bool FirmwareUpdate::readBackStopped() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _readBackStopped;
}

FirmwareUpdate::UnitImage FirmwareUpdate::readBack(Job& job, CurlHandle const& session, std::FILE* image,
                                                   std::string& why) {
    diag::info(kCheckingUnitCopyText);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _readBackJob = job.number;
        _readBackStopped = false;
    }
    job.readingBack = true;
    job.lastPercent = 0;
    if (!job.quietReadBack) queueFor(job, {Report::Step, 0, false, kCheckingUnitCopyText});
    bool unanswered = false;
    UnitImage found = readBackOnce(job, session, image, why, unanswered);
    if (unanswered) {
        // The reading ended with no word of the unit's against it (its connection lost, at its
        // greeting or where an answer was due): a new session asks it what it holds, once. Nothing
        // differed so far, so nothing is concluded from the cut.
        diag::infof("%s: the unit is asked again on a new session\n", PeerText::escaped(why).c_str());
        job.lastPercent = 0;
        found = readBackOnce(job, session, image, why, unanswered);
        // Twice no answer is still no refusal: the image could not be checked, and nothing goes.
        if (unanswered) found = UnitImage::Unchecked;
    }
    job.readingBack = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _readBackJob = 0;
    }
    return found;
}

FirmwareUpdate::UnitImage FirmwareUpdate::readBackOnce(Job& job, CurlHandle const& session, std::FILE* image,
                                                       std::string& why, bool& unanswered) {
    unanswered = false;
    // Within the image's own cap: another program's image, of any size an image may have, is told
    // from a mix.
    auto transfer = CurlTransfer::unit(session.get(), job.unit.address, static_cast<long>(job.ftpPort),
                                       firmwareupdate::kUnitImageName,
                                       Callbacks::limitsFor(TransferLimits::firmwareImage()));
    // Every byte the unit holds counts, not only as many as it declares.
    transfer->readToTheEnd();
    // What arrives is compared and dropped at each progress call, so the buffer holds only what
    // came since the last one.
    FirmwareReadBack copy(fileno(image), job.imageSize, _imagePath + kUnitCopySuffix);
    std::string arrived;
    transfer->receiveInto(arrived);
    transfer->onProgress([this, &job, &copy, &arrived](long long done, long long total) {
        copy.takeAll(arrived);
        if (readBackStopped()) return false;
        if (job.quietReadBack) return !isEnding();
        return Callbacks::progress(job, done, total);
    });
    const CurlTransfer::Outcome outcome = UnitUpload(*transfer).perform();
    copy.takeAll(arrived);
    const bool stopped = readBackStopped();
    const std::string received =
        std::to_string(copy.received()) + " of the " + std::to_string(job.imageSize) + " bytes sent";
    if (!copy.matchesSoFar() || outcome == CurlTransfer::Outcome::TooLarge) {
        // The bytes that came are not the image sent, however the reading ended. Whose they are
        // shows only in them: another program's whole image stays its own, a mix is removed.
        const std::string problem =
            copy.localFailure().empty() && outcome != CurlTransfer::Outcome::TooLarge &&
                    !copy.copyPath().empty()
                ? FirmwareImageCheck::problemAt(copy.copyPath(), TransferLimits::firmwareImage().maxBytes,
                                                [this] { return isEnding() || readBackStopped(); })
                : std::string("not read whole");
        const bool wholeImage = problem.empty() && outcome == CurlTransfer::Outcome::Done;
        diag::errorf("The unit's image is not the one sent: %s%s\n",
                     outcome == CurlTransfer::Outcome::TooLarge
                         ? "it is larger than an image may be"
                         : ("it differs from byte " + std::to_string(copy.difference()) +
                            (copy.localFailure().empty() ? "" : " (" + copy.localFailure() + ")"))
                               .c_str(),
                     wholeImage ? " (another whole image)" : "");
        why = wholeImage ? kReplacedText : kCopyDiffersText;
        return wholeImage ? UnitImage::Replaced : UnitImage::Different;
    }
    if (stopped || isEnding()) {
        why = stopped ? kReadBackCancelledText : kNotAnsweredText + std::string("cancelled");
        return UnitImage::CheckStopped;
    }
    if (copy.matchesWhole()) {
        // Every byte came and matched: that is the proof, whatever reply ended the reading (a 426
        // after the last byte). Whether more would have followed, the size asked before the reboot
        // tells.
        if (outcome != CurlTransfer::Outcome::Done)
            diag::infof("Every byte of the image came back and matches, though the reading ended so: %s\n",
                        PeerText::escaped(transfer->failureText()).c_str());
        return UnitImage::Same;
    }
    if (outcome == CurlTransfer::Outcome::Done) {
        // The unit holds the start of the image sent and no more: a cut copy, ours to remove.
        diag::errorf("The unit's image holds %s\n", received.c_str());
        why = kShortCopyText + received;
        return UnitImage::Short;
    }
    // The reply that ended the reading, read the one way: a data connection that failed (425, 426)
    // says nothing of the file.
    using unitreplies::Meaning;
    const long status = transfer->status();
    const Meaning meaning =
        transfer->unansweredCommand().empty() && !unitreplies::dataConnectionFailed(status)
            ? unitreplies::meaningOf(status, transfer->lastRefusalLine())
            : Meaning::None;
    // A unit that will not serve the file (RETR refused for good, or not known) may still give
    // its size.
    if (copy.received() == 0 && (meaning == Meaning::Refused || meaning == Meaning::LacksCommand)) {
        diag::infof("The unit does not serve its image back: %s\n",
                    PeerText::escaped(transfer->failureText()).c_str());
        return UnitImage::Unknown;
    }
    // A reading the unit refused for the moment ("450 File busy.", "550 File busy.") was answered;
    // one whose connection was lost, or that fell silent, was not, and is asked again.
    const std::string ended =
        transfer->failureText() + (copy.received() > 0 ? " after " + received : std::string());
    unanswered =
        meaning != Meaning::Passing && meaning != Meaning::Refused && meaning != Meaning::LacksCommand;
    why = (unanswered ? kUncheckedText : kNotAnsweredText) + ended;
    return UnitImage::NotConfirmed;
}

FirmwareUpdate::UnitImage FirmwareUpdate::sizeOnUnit(Job const& job, CurlHandle const& session,
                                                     std::string& why) const {
    // A command's limits (5 s in all): this also runs while the application ends.
    UnitFileJudgement judge(session.get(), job.unit.address, static_cast<long>(job.ftpPort));
    return imageBy<UnitImage>(judge.size("", firmwareupdate::kUnitImageName, questionDeadline()), "gives",
                              job.imageSize, why);
}

FirmwareUpdate::UnitImage FirmwareUpdate::listedOnUnit(Job const& job, CurlHandle const& session,
                                                       std::string& why) const {
    // A listing speaks only where the unit showed that it lists such a name and every line of it
    // was read: a line the app does not understand is no answer, and nothing outranks the bytes.
    UnitFileJudgement judge(session.get(), job.unit.address, static_cast<long>(job.ftpPort));
    return imageBy<UnitImage>(judge.listed("", firmwareupdate::kUnitImageName, questionDeadline()), "lists",
                              job.imageSize, why);
}

void FirmwareUpdate::refuseReboot(Job const& job, CurlHandle const& session, std::FILE* image,
                                  UnitImage found, std::string const& why) {
    diag::errorf("No reboot is sent: %s\n", PeerText::escaped(why).c_str());
    // Another program's image is its own to confirm and reboot on: removing it could pull it from
    // under a unit that program has just rebooted.
    // An image that is gone leaves nothing to remove.
    // One of another size may be another program's as well: a size alone cannot tell.
    // One whose reading back never came was not refused: it stays, as does the local image, for
    // the next try to check.
    std::string removed = ".";
    if (found == UnitImage::Unchecked)
        removed = kCopyKeptText;
    else if (found == UnitImage::Short)
        removed = removeCutFromUnit(job, session, image);
    else if (found != UnitImage::Replaced && found != UnitImage::Gone && found != UnitImage::OtherSize)
        removed = removeFromUnit(job, session);
    // The unit's reply may end its sentence where the removal's begins.
    std::string said = why;
    if (!said.empty() && said.back() == '.') said.pop_back();
    queueNetworkError(job, kNotConfirmedText + said + removed);
}

void FirmwareUpdate::refuseFailedUpload(Job const& job, CurlHandle const& session, std::FILE* image,
                                        UnitImage found, std::string const& why, std::string const& failure,
                                        std::string const& kept, bool keptIsImage) {
    diag::errorf("The unit does not hold the image sent whole: %s\n", PeerText::escaped(why).c_str());
    // Only the start of the image sent, and no more, is ours to remove: the file under the image's
    // name may be an earlier image, or another program's.
    std::string holds;
    std::string after = ".";
    switch (found) {
        case UnitImage::Gone:
            holds = kNotOnUnitText;
            break;
        case UnitImage::Replaced:
        case UnitImage::Different:
            holds = kOtherFileText;
            break;
        case UnitImage::Short:
            holds = why;
            // The upload's own removal of it was refused already, and said in `kept`.
            if (!keptIsImage) after = removeCutFromUnit(job, session, image);
            break;
        case UnitImage::Unchecked:
            holds = why;
            after = kCopyKeptText;
            break;
        default:
            holds = why;
            break;
    }
    // What the upload left that the unit will not delete (a cut temporary) is said there too.
    if (!kept.empty()) holds += "; " + kept;
    while (!holds.empty() && holds.back() == '.') holds.pop_back();
    std::string ended = failure;
    while (!ended.empty() && ended.back() == '.') ended.pop_back();
    queueNetworkError(job, kSentUnconfirmedText + ended + "; " + holds + after);
}

std::string FirmwareUpdate::removeFromUnit(Job const& job, CurlHandle const& session) const {
    // The unit may take an image it holds at its next power cycle: one that is not the image sent,
    // or is not confirmed, must not stay. 550 may mean "no such file" as well as "not allowed", and a
    // unit may answer a delete before it is done: the removal is done once the unit, asked about the
    // image after it, says it is gone. A command's limits keep it within the shutdown's bound.
    UnitCleanup cleanup(session.get(), job.unit.address, static_cast<long>(job.ftpPort), {});
    std::string why;
    if (cleanup.removeJudged("", firmwareupdate::kUnitImageName, questionDeadline(), why) ==
        UnitCleanup::Removal::Gone)
        return kCopyRemovedText;
    return kCopyNotRemovedText + why;
}

std::string FirmwareUpdate::removeCutFromUnit(Job const& job, CurlHandle const& session,
                                              std::FILE* image) const {
    // Whose the short file is, the one judgement of a cut upload decides: the start of the image
    // sent, not growing when asked again, is ours and goes; another program's upload under way, or
    // a file the unit will not send back, stays and is said.
    UnitCleanup cleanup(session.get(), job.unit.address, static_cast<long>(job.ftpPort), {});
    UnitFileJudgement::Sent sent;
    sent.descriptor = fileno(image);
    sent.offset = 0;
    sent.size = static_cast<unsigned long long>(job.imageSize);
    const UnitCleanup::Removal removal =
        cleanup.removeCut("", firmwareupdate::kUnitImageName, questionDeadline(), true, nullptr, &sent);
    if (removal == UnitCleanup::Removal::Gone) return kCopyRemovedText;
    const std::string left = cleanup.leftSaid(removal, "", firmwareupdate::kUnitImageName);
    return kCopyNotRemovedText +
           (left.empty() ? std::string("the unit does not say whether it is gone") : left);
}
