#include "transfer/UnitFileJudgement.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "transfer/CurlHandle.h"

#include "transfer/CurlEngine.h"
#include "transfer/UnitAbilities.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"

// In the order of the header: one file's size, listing and bytes; many files of a folder; the
// commands; the judgement of the answers.

namespace {

using Clock = std::chrono::steady_clock;

bool isDotName(std::string const& name) {
    return !name.empty() && name[0] == '.';
}

unsigned formBit(std::string const& form) {
    if (form == "NLST") return UnitAbilities::NameList;
    if (form == "LIST -a") return UnitAbilities::LongListingAll;
    return UnitAbilities::LongListing;
}

unitftp::Form readingOf(std::string const& form) {
    return form == "NLST" ? unitftp::Form::NameList : unitftp::Form::LongListing;
}

/// True when `listing` of `view` speaks for `name`: it came, is not empty and was read whole; it
/// showed the name before, or it lists every name the name list lists; and for a dot-name its form
/// has shown a dot-name on this unit.
bool speaksFor(UnitFileJudgement::Listing const& listing, UnitFileJudgement::FolderView const& view,
               UnitFileJudgement::FolderView const* before, std::string const& name, unsigned dotNameForms) {
    if (!listing.came || listing.text.empty()) return false;
    unitftp::ReadListing const read = unitftp::readListing(listing.text, readingOf(listing.form));
    // A listing without a name (blank lines only) is no more an answer than an empty one.
    if (!read.understood || read.entries.empty()) return false;
    if (isDotName(name) && !(dotNameForms & formBit(listing.form))) return false;
    if (before) {
        if (UnitFileJudgement::Listing const* then = before->form(listing.form))
            if (then->came &&
                unitftp::find(unitftp::readListing(then->text, readingOf(then->form)), name).present)
                return true;
    }
    UnitFileJudgement::Listing const* nameList = view.form("NLST");
    if (!nameList || !nameList->came || nameList->text.empty()) return false;
    unitftp::ReadListing const names = unitftp::readListing(nameList->text, unitftp::Form::NameList);
    if (!names.understood || names.entries.empty()) return false;
    if (listing.form == "NLST") return true;
    // A long listing that lacks a name the name list has hides some: it speaks for none.
    for (unitftp::Entry const& entry : names.entries)
        if (!unitftp::find(read, entry.name).present) return false;
    return true;
}

}  // namespace

// --- Making one ---

bool UnitFileJudgement::FolderView::anyCame() const {
    return std::any_of(listings.begin(), listings.end(), [](Listing const& l) { return l.came; });
}

UnitFileJudgement::Listing const* UnitFileJudgement::FolderView::form(std::string const& form) const {
    for (Listing const& listing : listings)
        if (listing.form == form) return &listing;
    return nullptr;
}

UnitFileJudgement::UnitFileJudgement(CURL* handle, std::string host, long port,
                                     std::function<bool()> stillWanted)
    : _handle(handle), _host(std::move(host)), _port(port), _stillWanted(std::move(stillWanted)) {}

// --- One file ---

UnitFileJudgement::Said UnitFileJudgement::size(std::string const& folder, std::string const& name,
                                                Clock::time_point deadline) {
    auto run = CurlTransfer::unit(_handle, _host, _port, folder + name, limitsUntil(deadline));
    run->askSizeOnly();
    run->onProgress([this](long long, long long) {
        // A cancel lets the question end within its deadline: what a cancel leaves to do.
        keepDrawing();
        return true;
    });
    CurlTransfer::Outcome const outcome = run->perform();
    if (outcome != CurlTransfer::Outcome::Done && outcome != CurlTransfer::Outcome::Refused)
        CurlEngine::drop(_handle, SHUT_RDWR);
    if (!run->lastRefusalLine().empty()) _lastRefusal = run->lastRefusalLine();
    noteSession(*run);
    long const code = run->replyTo("SIZE ");
    Said said;
    if (_folderRefused) {
        // The folder is gone, and every file it held with it.
        said.holds = Holds::No;
        said.answered = true;
        said.why = "its folder is not on the unit";
        return said;
    }
    if (code == 213 && run->unitFileSize() >= 0) {
        UnitAbilities::learnSizeAnswers(_host, _port);
        said.holds = Holds::Yes;
        said.size = run->unitFileSize();
        said.answered = true;
        return said;
    }
    if (code == 0) {
        said.why = run->failureText().empty() ? "no answer to SIZE" : run->failureText();
        return said;
    }
    said = judgeSize(code, code == 213 ? std::string() : run->lastRefusalLine(),
                     UnitAbilities::of(_host, _port).sizeAnswers);
    if (code == 213) said.why = run->failureText();
    return said;
}

UnitFileJudgement::Said UnitFileJudgement::listed(std::string const& folder, std::string const& name,
                                                  Clock::time_point deadline, FolderView const* before) {
    FolderView const& view = listings(folder, deadline);
    Said said = judgeListings(view, before, name, UnitAbilities::of(_host, _port).dotNameForms);
    if (said.holds == Holds::Yes && isDotName(name)) {
        // A dot-name known to be there, shown: that form speaks for dot-names on this unit.
        unsigned forms = 0;
        for (Listing const& listing : view.listings)
            if (listing.came &&
                unitftp::find(unitftp::readListing(listing.text, readingOf(listing.form)), name).present)
                forms |= formBit(listing.form);
        UnitAbilities::learnListsDotNames(_host, _port, forms);
    }
    return said;
}

UnitFileJudgement::Said UnitFileJudgement::presence(std::string const& folder, std::string const& name,
                                                    Clock::time_point deadline, FolderView const* before) {
    Said const bySize = size(folder, name, deadline);
    // A cancel asked meanwhile lets the question end within its deadline: what a cancel leaves to do.
    // A unit that turned the session away would turn the listings' away too.
    if (bySize.holds != Holds::Unknown || TransferLimits::secondsUntil(deadline) <= 0 || _turnedAway) return bySize;
    Said byListing = listed(folder, name, deadline, before);
    if (byListing.holds == Holds::Unknown && byListing.why.empty()) byListing.why = bySize.why;
    byListing.answered = byListing.answered || bySize.answered;
    return byListing;
}

UnitFileJudgement::Compared UnitFileJudgement::compare(std::string const& folder, std::string const& name,
                                                       Sent const& sent, Clock::time_point deadline,
                                                       std::function<bool(unsigned long long)> progress) {
    Compared result;
    if (!sent.bytes && sent.descriptor < 0 && sent.size > 0) {
        result.why = "what was sent cannot be read again";
        return result;
    }
    TransferLimits limits = limitsUntil(deadline);
    // One byte more than was sent is already another file.
    limits.maxBytes = sent.size + 1;
    auto run = CurlTransfer::unit(_handle, _host, _port, folder + name, limits);
    run->readToTheEnd();
    std::string arrived;
    run->receiveInto(arrived);
    bool same = true;
    bool sourceFailed = false;
    std::vector<char> source;
    // Compared as it comes, so a large image is never held whole.
    auto takeArrived = [&] {
        if (arrived.empty() || !same) {
            arrived.clear();
            return;
        }
        unsigned long long const at = result.received;
        result.received += arrived.size();
        if (at > sent.size || arrived.size() > sent.size - at) {
            same = false;
        } else if (sent.bytes) {
            same = std::memcmp(sent.bytes + at, arrived.data(), arrived.size()) == 0;
        } else {
            source.resize(arrived.size());
            size_t done = 0;
            while (done < source.size()) {
                ssize_t const n =
                    ::pread(sent.descriptor, source.data() + done, source.size() - done,
                            static_cast<off_t>(sent.offset + static_cast<long long>(at + done)));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (done < source.size()) {
                sourceFailed = true;
                same = false;
            } else {
                same = std::memcmp(source.data(), arrived.data(), arrived.size()) == 0;
            }
        }
        arrived.clear();
    };
    run->onProgress([&](long long, long long) {
        takeArrived();
        keepDrawing();
        if (progress && !progress(result.received)) return false;
        return same;
    });
    CurlTransfer::Outcome const outcome = run->perform();
    takeArrived();
    if (outcome != CurlTransfer::Outcome::Done && outcome != CurlTransfer::Outcome::Refused)
        CurlEngine::drop(_handle, SHUT_RDWR);
    if (!run->lastRefusalLine().empty()) _lastRefusal = run->lastRefusalLine();
    noteSession(*run);
    if (sourceFailed) {
        result.bytes = Bytes::Unknown;
        result.why = "what was sent cannot be read again";
    } else if (!same || outcome == CurlTransfer::Outcome::TooLarge) {
        result.bytes = Bytes::Other;
    } else if (outcome == CurlTransfer::Outcome::Done) {
        result.bytes = result.received == sent.size ? Bytes::Same : Bytes::StartOnly;
    } else {
        result.bytes = Bytes::Unknown;
        result.refused =
            result.received == 0 &&
            unitreplies::meaningOf(run->status(), run->lastRefusalLine()) == unitreplies::Meaning::Refused;
        result.why = run->failureText();
    }
    return result;
}

// --- Many files of one folder ---

std::vector<UnitFileJudgement::Said> UnitFileJudgement::sizes(std::string const& folder,
                                                              std::vector<std::string> const& names,
                                                              Clock::time_point deadline) {
    std::vector<Said> said(names.size());
    if (names.empty()) return said;
    // Binary mode first: a server may refuse SIZE in ASCII mode.
    std::vector<std::string> commands{"TYPE I"};
    for (std::string const& name : names) commands.push_back("SIZE " + name);
    std::vector<long> replies;
    std::string failure;
    long status = 0;
    std::vector<std::string> lines;
    runCommands(folder, commands, deadline, replies, failure, status, &lines);
    if (_folderRefused) {
        for (Said& one : said) {
            one.holds = Holds::No;
            one.answered = true;
            one.why = "its folder is not on the unit";
        }
        return said;
    }
    bool sizeAnswers = UnitAbilities::of(_host, _port).sizeAnswers;
    for (size_t i = 0; i < names.size(); ++i) {
        if (replies[i + 1] == 213) {
            if (!sizeAnswers) UnitAbilities::learnSizeAnswers(_host, _port);
            sizeAnswers = true;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        long const code = replies[i + 1];
        if (code == 213) {
            said[i].holds = Holds::Yes;
            said[i].answered = true;
        } else if (code != 0) {
            // Each reply is read with its own words ("550 File busy." to one of them).
            said[i] = judgeSize(code, lines[i + 1], sizeAnswers);
        } else {
            said[i].why = failure.empty() ? "no answer to SIZE" : failure;
        }
    }
    return said;
}

UnitFileJudgement::FolderView const& UnitFileJudgement::listings(std::string const& folder,
                                                                 Clock::time_point deadline) {
    auto found = _views.find(folder);
    if (found != _views.end()) return found->second;
    return _views[folder] = listFolder(folder, deadline);
}

void UnitFileJudgement::forgetListings(std::string const& folder) {
    _views.erase(folder);
}

UnitFileJudgement::FolderView const* UnitFileJudgement::keptListings(std::string const& folder) const {
    auto found = _views.find(folder);
    return found == _views.end() ? nullptr : &found->second;
}

UnitFileJudgement::FolderView UnitFileJudgement::listFolder(std::string const& folder,
                                                            Clock::time_point deadline) {
    FolderView view;
    // The name list is what every unit gives; a long listing shows hidden names ("-a") and sizes. A
    // unit that reads "-a" as a folder gives an empty or another listing, which the name list
    // shows for what it is: then the plain long listing is asked.
    for (char const* form : {"NLST", "LIST -a", "LIST"}) {
        if (view.listings.size() == 2 && view.listings[1].came) {
            unitftp::ReadListing const names =
                view.listings[0].came ? unitftp::readListing(view.listings[0].text, unitftp::Form::NameList)
                                      : unitftp::ReadListing{};
            unitftp::ReadListing const all =
                unitftp::readListing(view.listings[1].text, unitftp::Form::LongListing);
            bool covers = !view.listings[1].text.empty() && all.understood;
            for (unitftp::Entry const& entry : names.entries)
                covers = covers && unitftp::find(all, entry.name).present;
            if (covers) break;
        }
        if (TransferLimits::secondsUntil(deadline) <= 0) break;
        Listing listing;
        listing.form = form;
        auto run = CurlTransfer::unit(_handle, _host, _port, folder, limitsUntil(deadline));
        if (listing.form == "NLST") {
            run->listNamesOnly();
        } else {
            run->listWith(form);
        }
        run->receiveListingInto(listing.text);
        run->onProgress([this](long long, long long) {
            // A cancel lets the question end within its deadline: what a cancel leaves to do.
            keepDrawing();
            return true;
        });
        CurlTransfer::Outcome const outcome = run->perform();
        view.answered = view.answered || run->peerAnswered();
        noteSession(*run);
        listing.came = outcome == CurlTransfer::Outcome::Done;
        if (_folderRefused) {
            // No listing of a folder the unit does not have: one refusal says it.
            view.folderGone = true;
            break;
        }
        if (!listing.came) {
            listing.text.clear();
            // Cut short, the session may still owe a reply; a refusal left it clean.
            if (outcome != CurlTransfer::Outcome::Refused) CurlEngine::drop(_handle, SHUT_RDWR);
            // A unit gone quiet is asked nothing more.
            if (!run->peerAnswered() || outcome == CurlTransfer::Outcome::Deadline || _turnedAway) {
                view.listings.push_back(std::move(listing));
                break;
            }
        }
        view.listings.push_back(std::move(listing));
    }
    return view;
}

// --- Commands ---

CurlTransfer::Outcome UnitFileJudgement::runCommands(std::string const& folder,
                                                     std::vector<std::string> const& commands,
                                                     Clock::time_point deadline, std::vector<long>& replies,
                                                     std::string& failure, long& status,
                                                     std::vector<std::string>* lines) {
    auto run = CurlTransfer::unit(_handle, _host, _port, folder, limitsUntil(deadline));
    run->commandsOnly();
    run->discardReceived();
    // Each may fail without failing the others: its answer is read from its reply.
    for (std::string const& command : commands) run->commandAfter("*" + command);
    run->onProgress([this](long long, long long) {
        // A cancel lets the question end within its deadline: what a cancel leaves to do.
        keepDrawing();
        return true;
    });
    CurlTransfer::Outcome const outcome = run->perform();
    // Cut short, the session may still owe a reply: the transfer after these must not read it.
    if (outcome != CurlTransfer::Outcome::Done) CurlEngine::drop(_handle, SHUT_RDWR);
    replies.clear();
    if (lines) lines->clear();
    for (CurlTransfer::Reply const& answer : run->answersTo(commands)) {
        replies.push_back(answer.code);
        if (lines) lines->push_back(answer.line);
    }
    failure = run->failureText();
    status = run->status();
    if (!run->lastRefusalLine().empty()) _lastRefusal = run->lastRefusalLine();
    noteSession(*run);
    return outcome;
}

void UnitFileJudgement::waitUntil(Clock::time_point at) {
    // A frame is drawn at each step, so the window never stands still through a wait.
    for (;;) {
        keepDrawing();
        Clock::time_point const now = Clock::now();
        if (now >= at) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(at - now, kDrawingStep));
    }
}

void UnitFileJudgement::keepDrawing() {
    if (_stillWanted && !_stillWanted()) _cancelled = true;
}

void UnitFileJudgement::noteSession(CurlTransfer const& run) {
    _turnedAway = run.outcome() != CurlTransfer::Outcome::Done &&
                  unitreplies::turnsSessionAway(run.status(), run.lastRefusalLine());
    long const cwd = run.replyTo("CWD ");
    _folderRefused = cwd >= 400 && folderRefused(cwd, run.lastRefusalLine());
}

TransferLimits UnitFileJudgement::limitsUntil(Clock::time_point deadline) {
    TransferLimits limits = TransferLimits::listing();
    // In tenths of a second, rounded up: a question that has the whole bound says so ("5 s"), not
    // the microseconds spent before it began, and one the bound cuts ends at or past the bound.
    double const left = std::ceil(TransferLimits::secondsUntil(deadline) * 10) / 10;
    limits.deadlineSeconds = std::max(0.1, std::min(limits.deadlineSeconds, left));
    return limits;
}

// --- The judgement ---

UnitFileJudgement::Said UnitFileJudgement::judgeListings(FolderView const& view, FolderView const* before,
                                                         std::string const& name, unsigned dotNameForms) {
    Said said;
    said.answered = view.answered;
    if (view.folderGone) {
        said.holds = Holds::No;
        said.why = "its folder is not on the unit";
        return said;
    }
    for (Listing const& listing : view.listings) {
        if (!listing.came) continue;
        unitftp::Listed const found =
            unitftp::find(unitftp::readListing(listing.text, readingOf(listing.form)), name);
        if (!found.present) continue;
        said.holds = Holds::Yes;
        if (said.size < 0) said.size = found.size;
    }
    if (said.holds == Holds::Yes) return said;
    for (Listing const& listing : view.listings) {
        if (speaksFor(listing, view, before, name, dotNameForms)) {
            said.holds = Holds::No;
            said.why = "its listing (" + listing.form + ") does not show it";
            return said;
        }
    }
    said.why = !view.anyCame() ? "its folder could not be listed" : "no listing of its folder speaks for it";
    return said;
}

UnitFileJudgement::Said UnitFileJudgement::judgeSize(long code, std::string const& line, bool sizeAnswers) {
    Said said;
    said.answered = code != 0;
    std::string const reply = std::to_string(code) + unitftp::replyTextOf(line, code);
    switch (unitreplies::meaningOf(code, line)) {
        case unitreplies::Meaning::None:
            said.why = "no answer to SIZE";
            break;
        case unitreplies::Meaning::Positive:
            said.why = "its size reply was not understood";
            break;
        case unitreplies::Meaning::LacksCommand:
            said.why = "it gives no sizes";
            break;
        case unitreplies::Meaning::Passing:
            said.why = "SIZE answered " + reply;
            break;
        case unitreplies::Meaning::Refused:
            // A unit whose SIZE answers for the files it holds says by a refusal that it holds none.
            if (sizeAnswers) said.holds = Holds::No;
            said.why = "SIZE answered " + reply;
            break;
    }
    return said;
}

bool UnitFileJudgement::folderRefused(long code, std::string const& line) {
    return unitreplies::meaningOf(code, line) == unitreplies::Meaning::Refused;
}

// --- When the unit wrote a file ---

UnitFileJudgement::Written UnitFileJudgement::mdtm(std::string const& folder, std::string const& name,
                                                   Clock::time_point deadline) {
    std::vector<long> replies;
    std::vector<std::string> lines;
    std::string failure;
    long status = 0;
    runCommands(folder, {"MDTM " + name}, deadline, replies, failure, status, &lines);
    Written written;
    if (!replies.empty() && replies[0] == 213) {
        written.seconds = unitftp::timeOfMdtmReply(lines[0]);
        written.span = 1;
    }
    if (written.seconds < 0) written.span = 0;
    return written;
}

UnitFileJudgement::Written UnitFileJudgement::writtenAt(std::string const& folder, std::string const& name,
                                                        Clock::time_point deadline, long long near) {
    Written written = mdtm(folder, name, deadline);
    if (written.seconds >= 0 || _turnedAway || TransferLimits::secondsUntil(deadline) <= 0) return written;
    // No MDTM: the date a long listing gives the file, where it gives one.
    FolderView const& view = listings(folder, deadline);
    for (char const* form : {"LIST -a", "LIST"}) {
        Listing const* listing = view.form(form);
        if (!listing || !listing->came) continue;
        for (unitftp::Entry const& entry :
             unitftp::readListing(listing->text, unitftp::Form::LongListing).entries) {
            if (entry.name != name || entry.date.empty()) continue;
            if (unitftp::timeOfListedDate(entry.date, near, written.seconds, written.span)) {
                written.byListing = true;
                return written;
            }
        }
    }
    return Written{};
}

// --- The watch of an upload ---

struct UnitStoreWatch::State {
    std::mutex guard;
    std::condition_variable wake;
    bool stopping = false;  ///< guarded by guard
    std::thread thread;
};

UnitStoreWatch::UnitStoreWatch(std::string host, long port, std::string folder, std::string name,
                               std::function<void(long long)> keeper)
    : _state(std::make_shared<State>()) {
    State* const state = _state.get();
    state->thread = std::thread([state, host = std::move(host), port, folder = std::move(folder),
                                 name = std::move(name), keeper = std::move(keeper)] {
        CurlHandle handle = CurlHandle::make();
        {
            // An upload that ends within the first moment costs the unit no session of the watch.
            std::unique_lock<std::mutex> held(state->guard);
            if (state->wake.wait_for(held, kFirstLook, [state] { return state->stopping; })) return;
        }
        for (;;) {
            UnitFileJudgement judge(handle.get(), host, port);
            UnitFileJudgement::Written const written =
                judge.mdtm(folder, name, UnitFileJudgement::Clock::now() + kQuestionBound);
            keeper(written.seconds);
            std::unique_lock<std::mutex> held(state->guard);
            if (state->wake.wait_for(held, kEvery, [state] { return state->stopping; })) return;
        }
    });
}

UnitStoreWatch::~UnitStoreWatch() {
    {
        std::lock_guard<std::mutex> held(_state->guard);
        _state->stopping = true;
        _state->wake.notify_all();
    }
    _state->thread.join();
}
