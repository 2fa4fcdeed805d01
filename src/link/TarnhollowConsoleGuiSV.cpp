/*
 * Keeps a local mirror of one path on a console unit: a record per aspect with its value and its
 * request marks, and the callbacks to tell about changes. Adding a callback leads through
 * subscribe and send to a text line queued on the device; the unit's answer comes back through
 * applyLine, which settles the marks, stores the converted value and fires the callbacks. The
 * request and subscription methods first call link, which holds the manager's mutex while a device
 * exists. While a set awaits its answer, setValue keeps just the newest later value, and applyLine
 * sends it once the answer is in.
 */
#include "link/TarnhollowConsoleGuiSV.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "link/ControllerManager.h"
#include "link/TarnhollowConsoleDevice.h"

namespace Tarnhollow {

namespace {

// The step aspect has no conversion of its own; all mirrors share one record of it.
TarnhollowConsoleGuiSV::SVAspect& stepRecord() {
    static TarnhollowConsoleGuiSV::SVAspect record;
    return record;
}

const OV4::KivString kEmpty;
const char kRefusedText[] = ": a field holds a double quote, CR, LF or NUL\n";

// A number as the unit writes it, with a '.': atof would stop at the point in a locale whose
// decimal mark is a comma, and read "5.25" as 5.
double numberAsTheUnitWritesIt(std::string const& text) {
    // Built on the first call and kept, so that parsing a number does not create a locale each
    // time. If it cannot be created, atof takes over and follows the program's locale. Parsing
    // ends at the first character that does not fit: "-12.5dB" gives -12.5, and a text with no
    // number at its start gives 0.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c ? strtod_l(text.c_str(), nullptr, c) : std::atof(text.c_str());
}

}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

TarnhollowConsoleGuiSV::TarnhollowConsoleGuiSV(std::weak_ptr<TarnhollowConsoleDevice> device,
                                               NetPath const& path, uint32_t flags)
    : GuiSV(path, flags), _device(std::move(device)) {
    // These loops fix the type each aspect starts with: text, Float64, or an unsigned char used as
    // a flag. The raw aspect gets none here; its type comes from setRawDataType.
    for (int a : {SV_ASPECT_STRING, SV_ASPECT_ATTRIBUTE}) {
        _aspects[a].value.set(kEmpty);
        _aspects[a].pendingValue.set(kEmpty);
    }
    for (int a : {SV_ASPECT_UNITS, SV_ASPECT_PERCENT}) {
        _aspects[a].value.set(0.0);
        _aspects[a].pendingValue.set(0.0);
    }
    for (int a : {SV_ASPECT_ENABLED, SV_ASPECT_EXISTS}) {
        _aspects[a].value.set<unsigned char>(0);
        _aspects[a].pendingValue.set<unsigned char>(0);
    }
    // Composed once, because send puts this text into each line; it must be in place before the
    // first request.
    _path.getPath(_pathText, NetPath::NP_CONSOLE, true);
}

// Naming the class makes plain which unsubscribe runs, since an override in a derived class is
// already out of reach in a destructor. If the device is gone, just the marks change and nothing
// is sent.
TarnhollowConsoleGuiSV::~TarnhollowConsoleGuiSV() {
    try {
        TarnhollowConsoleGuiSV::unsubscribe();
    } catch (...) {
        // A failing unsubscription must not end the program; the unit then keeps sending for a path
        // that has no mirror, and those lines are dropped.
    }
}

// Turns the weak pointer into an owning one and holds the manager's mutex for as long as the
// returned Link lives. Without a device no mutex is taken, so callers must test `device` before
// using it. The mutex is recursive, which lets a method holding a Link call another that takes its
// own, as resubscribe does with subscribe.
TarnhollowConsoleGuiSV::Link TarnhollowConsoleGuiSV::link() const {
    Link l;
    l.device = _device.lock();
    if (l.device) l.lock = std::unique_lock<std::recursive_mutex>(l.device->getManager().getMutex());
    return l;
}

// ============================================================================================
// Callbacks
// ============================================================================================

bool TarnhollowConsoleGuiSV::hasLiveCallbacks() const {
    // An entry with a null callback was removed during a walk and awaits compaction, so it must
    // not count as a listener.
    return std::any_of(_callbacks.begin(), _callbacks.end(), [](SVCallback const& c) { return c.callback; });
}

bool TarnhollowConsoleGuiSV::anyCallbacksForAspect(int aspect) const {
    return std::any_of(_callbacks.begin(), _callbacks.end(),
                       [aspect](SVCallback const& c) { return c.callback && c.aspect == aspect; });
}

bool TarnhollowConsoleGuiSV::mustSubscribeEachAspect() const {
    // Meters are polled per aspect and a text variable has no numeric forms, so only the others use
    // the one all-aspects subscription.
    return isMeter() || getRawDataType() == OV4::KIV_STRING;
}

// Adding the same callback for the same aspect again changes nothing. The subscription is not
// forced, so a second listener on a form already subscribed sends no line. With no device the
// entry stays in the list, and resubscribe can subscribe for it later.
void TarnhollowConsoleGuiSV::addCallback(Callback* callback, SV_ASPECT_TYPE aspect) {
    Link l = link();
    for (const SVCallback& c : _callbacks) {
        if (c.callback == callback && c.aspect == aspect) return;
    }
    _callbacks.push_back({aspect, callback});
    if (isMeter() || aspect == SV_ASPECT_ENUMS || getRawDataType() == OV4::KIV_STRING) {
        subscribe(aspect, false);
    } else {
        subscribe(SV_ASPECT_ALL, false);
    }
}

void TarnhollowConsoleGuiSV::removeCallback(Callback* callback, SV_ASPECT_TYPE aspect) {
    Link l = link();
    for (auto it = _callbacks.begin(); it != _callbacks.end(); ++it) {
        if (it->callback != callback || it->aspect != aspect) continue;
        if (_firing > 0) {
            it->callback = nullptr;  // the list is being walked; compacted when the walk ends
            _removedWhileFiring = true;
        } else {
            _callbacks.erase(it);
        }
        break;
    }
    // Neither call sends anything for a form that is not marked subscribed. Take a numeric
    // variable with listeners on the text and on the units, both served by the all-aspects
    // subscription: removing the first sends nothing, and removing the second ends the all-aspects
    // subscription.
    if (!anyCallbacksForAspect(aspect)) unsubscribe(aspect, false);
    if (!hasLiveCallbacks() && getRawDataType() != OV4::KIV_STRING) unsubscribe(SV_ASPECT_ALL, false);
}

// `aspect` selects the listeners and `reported` is what they are told. The two differ for a
// dropped set, where the listeners of the units, say, receive SV_ASPECT_SET_DROPPED.
void TarnhollowConsoleGuiSV::fireCallbacks(SV_ASPECT_TYPE aspect, SV_ASPECT_TYPE reported) {
    // Counts nested walks, and does so in a destructor so that the count also falls when a
    // callback throws. Only the outermost walk compacts the list, because erasing earlier would
    // shift the entries under the indexes of a walk still running.
    struct Walk {
        TarnhollowConsoleGuiSV& sv;
        explicit Walk(TarnhollowConsoleGuiSV& s) : sv(s) { ++sv._firing; }
        ~Walk() {
            if (--sv._firing > 0 || !sv._removedWhileFiring) return;
            sv._removedWhileFiring = false;
            auto& list = sv._callbacks;
            list.erase(
                std::remove_if(list.begin(), list.end(), [](SVCallback const& c) { return !c.callback; }),
                list.end());
        }
    } walk(*this);

    // Whether the path is enabled or exists concerns listeners of every form, so these two changes
    // ignore the aspect each one registered for.
    const bool everyone = aspect == SV_ASPECT_ENABLED || aspect == SV_ASPECT_EXISTS;
    // Callbacks added during the walk are appended past `count` and wait for the next firing.
    const size_t count = _callbacks.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, because the callback may add another one and make the vector move its storage.
        // The index itself stays good: removeCallback only nulls entries during a walk.
        const SVCallback entry = _callbacks[i];
        if (!entry.callback || !*entry.callback) continue;
        if (everyone || entry.aspect == aspect) (*entry.callback)(*this, reported);
    }
}

// ============================================================================================
// Values held
// ============================================================================================

TarnhollowConsoleGuiSV::SVAspect& TarnhollowConsoleGuiSV::getAspectForType(int aspect) {
    if (aspect == SV_ASPECT_STEP) return stepRecord();
    // A number outside the table, such as -1, gets the text record, so the array is not indexed
    // out of bounds. The caller cannot tell, and a write through the result lands in the text
    // aspect.
    if (aspect < 1 || aspect >= kAspectCount) return _aspects[SV_ASPECT_STRING];
    return _aspects[aspect];
}

TarnhollowConsoleGuiSV::SVAspect const& TarnhollowConsoleGuiSV::getAspectForType(int aspect) const {
    return const_cast<TarnhollowConsoleGuiSV*>(this)->getAspectForType(aspect);
}

// Until a list has been opened `out` keeps what it held; an opened but empty list empties it.
void TarnhollowConsoleGuiSV::getEnums(std::vector<OV4::KivString>& out) const {
    if (_choices) out = *_choices;
}

// Returns a copy made before the Link lets go of the mutex. Before the first report this is just
// the starting value; isCurrentValueValid tells the two apart.
OV4::KivValue TarnhollowConsoleGuiSV::getCurrentValue(SV_ASPECT_TYPE aspect) const {
    Link l = link();
    return getAspectForType(aspect).value;
}

bool TarnhollowConsoleGuiSV::isCurrentValueValid(SV_ASPECT_TYPE aspect) const {
    Link l = link();
    return getAspectForType(aspect).valid;
}

OV4::KivDataType TarnhollowConsoleGuiSV::getRawDataType() const {
    return _aspects[SV_ASPECT_RAW].value.getKivDataType();
}

// The type is not stored apart: it is the type of the raw value, so setting it also replaces that
// value. It decides between one subscription per aspect and a single one for all, so it should be
// settled before the first callback is added; otherwise unsubscribing may look at other records
// than subscribing marked.
void TarnhollowConsoleGuiSV::setRawDataType(OV4::KivDataType type) {
    _aspects[SV_ASPECT_RAW].value = OV4::KivValue(type);
}

bool TarnhollowConsoleGuiSV::waitingForResponse() const {
    for (int a = 0; a < kAspectCount; ++a) {
        const SVAspect& r = getAspectForType(a);
        if (r.setInFlight || r.pollInFlight) return true;
    }
    return false;
}

// Fires on a real change only, which lets applyLine call this and setExists for each answer
// without waking the listeners every time.
void TarnhollowConsoleGuiSV::enable(bool enabled) {
    OV4::KivValue& v = _aspects[SV_ASPECT_ENABLED].value;
    if ((v.toDouble() != 0) == enabled) return;
    v.set<unsigned char>(enabled ? 1 : 0);
    fireCallbacks(SV_ASPECT_ENABLED, SV_ASPECT_ENABLED);
}

void TarnhollowConsoleGuiSV::setExists(bool exists) {
    OV4::KivValue& v = _aspects[SV_ASPECT_EXISTS].value;
    if ((v.toDouble() != 0) == exists) return;
    v.set<unsigned char>(exists ? 1 : 0);
    fireCallbacks(SV_ASPECT_EXISTS, SV_ASPECT_EXISTS);
}

bool TarnhollowConsoleGuiSV::hasPollInFlight() const {
    for (SVAspect const& r : _aspects) {
        if (r.pollInFlight) return true;
    }
    return false;
}

// `state` becomes both the enabled and the exists flag. Values are kept but marked invalid, so the
// next report counts as a change even when it brings the same value.
void TarnhollowConsoleGuiSV::reset(bool state) {
    std::vector<SV_ASPECT_TYPE> dropped;
    for (int a : {0, 1, 2, 3, 4, 5, 9}) {
        SVAspect& r = _aspects[a];
        // Noted before the marks are cleared, and reported at the very end, so a callback that
        // sets a value again finds no set in flight. An aspect with both a set in flight and a
        // value waiting is reported once.
        if (r.setInFlight || r.pending) dropped.push_back(static_cast<SV_ASPECT_TYPE>(a));
        r.setInFlight = r.pollInFlight = r.pending = r.subscribed = r.valid = false;
    }
    enable(state);
    setExists(state);
    // The sets went with the connection (or its queue): whoever waits for their answer stops.
    for (SV_ASPECT_TYPE aspect : dropped) fireCallbacks(aspect, SV_ASPECT_SET_DROPPED);
}

// ============================================================================================
// Requests to the unit
// ============================================================================================

bool TarnhollowConsoleGuiSV::send(TarnhollowConsoleDevice& device, char const* word, char const* suffix,
                                  OV4::KivValue const* value, bool async) {
    // The buffer belongs to the device and is shared by those who compose lines on it, so
    // composing and queueing must happen under the mutex the caller's Link holds.
    OV4::KivString& line = device.lineBuffer();
    bool composed;
    if (value) {
        const OV4::KivString text = value->toString();
        composed = composeConsoleLine(line, word, _pathText, suffix, &text);
    } else {
        composed = composeConsoleLine(line, word, _pathText, suffix, nullptr);
    }
    if (!composed) {
        // The protocol has no escape: such a field would end the line early or inject a command.
        device.trace(std::string("Refused to send ") + word + kRefusedText);
        return false;
    }
    // True here means only that the line was handed over; the other queue reports its own result,
    // which callers use to decide whether to mark the request.
    if (async) {
        device.sendMsgToAsyncOutputQueue(line);
        return true;
    }
    return device.sendMsgToOutputQueue(line);
}

void TarnhollowConsoleGuiSV::reportNotSent(char const* word, char const* suffix) const {
    diag::info(std::string("No connection, not sent: ") + word + " " + PeerText::escaped(_pathText) + suffix);
}

// Leaves no mark on the record, so repeated calls queue repeated requests, unlike
// requestMeterValue.
void TarnhollowConsoleGuiSV::requestValue(SV_ASPECT_TYPE aspect) {
    Link l = link();
    const bool list = aspect == SV_ASPECT_ENUMS;
    const char* word = list ? "lc" : "get";
    const char* suffix = list ? aspectSuffix(SV_ASPECT_ENUMS) : aspectSuffix(aspect);
    if (!l.device) return reportNotSent(word, suffix);
    send(*l.device, word, suffix, nullptr, false);
}

// Allows one unanswered poll per aspect, so a slow unit does not pile up requests. applyLine
// clears the mark when the answer comes. It is set only after send succeeded; a refused line gets
// no answer and would otherwise block later polls.
void TarnhollowConsoleGuiSV::requestMeterValue(SV_ASPECT_TYPE aspect) {
    Link l = link();
    if (!l.device) return reportNotSent("asyncget", aspectSuffix(aspect));
    SVAspect& r = getAspectForType(aspect);
    if (r.pollInFlight) return;
    if (send(*l.device, "asyncget", aspectSuffix(aspect), nullptr, true)) r.pollInFlight = true;
}

// True means the value was sent or is held to be sent; false means it was refused or there is no
// connection.
bool TarnhollowConsoleGuiSV::setValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) {
    Link l = link();
    if (!l.device) {
        reportNotSent("set", aspectSuffix(aspect));
        return false;
    }
    // Checked before the in-flight test, so that a value that cannot be sent is refused now, while
    // the caller can still be told, and is not put in the waiting place.
    if (!isSafeConsoleField(value.toString())) {
        l.device->trace(std::string("Refused to send set") + kRefusedText);
        return false;
    }
    SVAspect& r = getAspectForType(aspect);
    // Only the newest value waits. Setting 1, 2 and 3 in quick succession sends 1, holds 2, then
    // replaces it with 3; the answer to 1 sends 3, and 2 is never sent.
    if (r.setInFlight) {
        r.pending = true;
        r.pendingValue = value;
        return true;
    }
    if (!send(*l.device, "set", aspectSuffix(aspect), &value, false)) return false;
    r.setInFlight = true;
    r.pending = false;
    return true;
}

// Bumps are neither marked nor merged: each call queues its own line, even while a set is in
// flight.
void TarnhollowConsoleGuiSV::bumpValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) {
    Link l = link();
    if (!l.device) return reportNotSent("bump", aspectSuffix(aspect));
    send(*l.device, "bump", aspectSuffix(aspect), &value, false);
}

void TarnhollowConsoleGuiSV::getAttribute() {
    Link l = link();
    if (!l.device) return reportNotSent("get", "");
    send(*l.device, "get", "", nullptr, true);
}

// Sends a request to the unit; the mutex taken by link is released again on return.
void TarnhollowConsoleGuiSV::lock() {
    Link l = link();
    if (!l.device) return reportNotSent("lock", "");
    send(*l.device, "lock", "", nullptr, false);
}

void TarnhollowConsoleGuiSV::unlock() {
    Link l = link();
    if (!l.device) return reportNotSent("unlock", "");
    send(*l.device, "unlock", "", nullptr, false);
}

// ============================================================================================
// Subscription
// ============================================================================================

void TarnhollowConsoleGuiSV::subscribe(SV_ASPECT_TYPE aspect, bool force) {
    Link l = link();
    SVAspect& r = getAspectForType(aspect);
    // A meter is polled instead of subscribed. This sends the first request, and the subscribed
    // mark makes applyLine send the next one after each answer that carries a value. Without
    // FLAG_AUTO_POLL no polling starts here.
    if (isMeter() && aspect >= SV_ASPECT_STRING && aspect <= SV_ASPECT_ALL) {
        if (!(_flags & FLAG_AUTO_POLL) || !(force || !r.subscribed)) return;
        if (!l.device) return reportNotSent("asyncget", aspectSuffix(aspect));
        requestMeterValue(aspect);
        r.subscribed = true;
        return;
    }
    // Nothing to ask the unit for: enabled and exists are worked out here from its answers.
    if (aspect == SV_ASPECT_ENABLED || aspect == SV_ASPECT_EXISTS || aspect == SV_ASPECT_STEP) return;
    if (!force && r.subscribed) return;
    const bool list = aspect == SV_ASPECT_ENUMS;
    const char* word = list ? "lc" : "sub";
    if (!l.device) return reportNotSent(word, aspectSuffix(aspect));
    // Marked only when the line was queued, so a later unforced call tries again after a failure.
    if (send(*l.device, word, aspectSuffix(aspect), nullptr, false)) r.subscribed = true;
}

void TarnhollowConsoleGuiSV::unsubscribe(SV_ASPECT_TYPE aspect, bool force) {
    Link l = link();
    SVAspect& r = getAspectForType(aspect);
    if (!force && !r.subscribed) return;
    // Meters were only polled, and the aspects from the choice list to the step have no
    // subscription to end, so for these clearing the marks is enough.
    const bool unitKnows = !isMeter() && (aspect < SV_ASPECT_ENUMS || aspect > SV_ASPECT_STEP);
    // Without a connection the unit forgets the subscription by itself; only the marks change.
    if (unitKnows && l.device) send(*l.device, "unsub", aspectSuffix(aspect), nullptr, false);
    r.subscribed = false;
    // With this mark gone, the next setValue sends at once and does not wait for an answer to the
    // earlier set.
    r.setInFlight = false;
}

void TarnhollowConsoleGuiSV::unsubscribe() {
    Link l = link();
    if (mustSubscribeEachAspect()) {
        for (int a = 0; a < kAspectCount; ++a) unsubscribe(static_cast<SV_ASPECT_TYPE>(a), false);
    } else {
        unsubscribe(SV_ASPECT_ALL, false);
    }
}

// Forced, because the marks may still say subscribed from before. Where each aspect is subscribed
// by itself, only those with a live callback are renewed; the all-aspects subscription is renewed
// even with no callback.
void TarnhollowConsoleGuiSV::resubscribe() {
    Link l = link();
    if (mustSubscribeEachAspect()) {
        for (int a = 0; a < kAspectCount; ++a) {
            if (anyCallbacksForAspect(a)) subscribe(static_cast<SV_ASPECT_TYPE>(a), true);
        }
    } else {
        subscribe(SV_ASPECT_ALL, true);
        if (anyCallbacksForAspect(SV_ASPECT_ENUMS)) subscribe(SV_ASPECT_ENUMS, true);
    }
}

// ============================================================================================
// Received lines
// ============================================================================================

void TarnhollowConsoleGuiSV::convertValue(int aspect, ConsoleString const& token, OV4::KivValue& out) const {
    switch (aspect) {
        case SV_ASPECT_STRING:
        case SV_ASPECT_ATTRIBUTE:
            out.set(token.toString());
            break;
        case SV_ASPECT_UNITS:
        case SV_ASPECT_PERCENT:
            out.set(numberAsTheUnitWritesIt(token.toString()));
            break;
        case SV_ASPECT_RAW:
            // Starts from the current raw value so that the text is read into the type that value
            // has.
            out = _aspects[SV_ASPECT_RAW].value;
            out.fromString(token.toString());
            break;
        case SV_ASPECT_ENABLED:
            // Any token other than "true", "1" included, counts as not enabled.
            out.set<unsigned char>(token == "true" ? 1 : 0);
            break;
        default:
            out = OV4::KivValue();
            break;
    }
}

// Needs at least two tokens, or the subtraction wraps round; applyLine calls it with three or
// more. A line of four tokens carries two values, so only the text and the units are updated. The
// loop index doubles as the aspect number, which ties the order of the first four aspects to the
// order of the tokens.
void TarnhollowConsoleGuiSV::applyAllAspects(std::vector<ConsoleString> const& tokens) {
    // Tokens 2 to 5 carry the text, the value in units, the percent and the raw value. The raw value
    // is read into `v` while it still holds the percent's Float64, so the raw aspect ends up a Float64.
    const size_t carried = std::min<size_t>(tokens.size() - 2, 4);
    bool changed[4] = {false, false, false, false};
    OV4::KivValue v;
    for (size_t n = 0; n < carried; ++n) {
        const ConsoleString& token = tokens[2 + n];
        if (n < 3) {
            convertValue(static_cast<int>(n), token, v);
        } else {
            v.fromString(token.toString());
        }
        SVAspect& r = _aspects[n];
        // A first report always counts: it may equal the empty value the aspect started with.
        changed[n] = !r.valid || !(r.value == v);
        r.value = v;
        r.valid = true;
    }
    // Fired only after all carried values are stored, so a callback that reads another form sees
    // the same report. With FLAG_NOTIFY_UNCHANGED all four forms fire, also those the line did not
    // carry.
    for (int n = 0; n < 4; ++n) {
        if (changed[n] || (_flags & FLAG_NOTIFY_UNCHANGED)) {
            fireCallbacks(static_cast<SV_ASPECT_TYPE>(n), static_cast<SV_ASPECT_TYPE>(n));
        }
    }
}

// Works in a fixed order: settle the marks, store the value, send a waiting set, then report. It
// takes no mutex itself, unlike the request methods it calls.
void TarnhollowConsoleGuiSV::applyLine(ConsoleCommand command, SV_ASPECT_TYPE aspect,
                                       std::vector<ConsoleString> const& tokens) {
    SVAspect& r = getAspectForType(aspect);
    switch (command) {
        case CONSOLE_SETR:
            // Must come before the waiting value is sent below, or setValue would find a set in
            // flight and only hold the value again.
            r.setInFlight = false;
            break;
        case CONSOLE_SUBR:
        case CONSOLE_GET:
            setExists(true);
            enable(true);
            // Frees the poll mark so that requestMeterValue can send the next poll further down.
            if (isMeter()) r.pollInFlight = false;
            break;
        case CONSOLE_UNSUB: {
            // "\*" ends the subscription of the value in all its forms, so it ends the set in flight
            // of each form too: a set left marked would hold back every later one for good.
            std::vector<SV_ASPECT_TYPE> dropped;
            auto end = [&dropped](SVAspect& record, SV_ASPECT_TYPE named) {
                if (record.setInFlight || record.pending) dropped.push_back(named);
                record.subscribed = record.setInFlight = record.pollInFlight = record.pending = false;
            };
            if (aspect == SV_ASPECT_ALL) {
                for (int a = SV_ASPECT_STRING; a <= SV_ASPECT_ALL; ++a)
                    end(_aspects[a], static_cast<SV_ASPECT_TYPE>(a));
            } else {
                end(r, aspect);
            }
            // The marks are already cleared when these two fire callbacks, and the dropped sets
            // are reported last. An ended subscription carries no value to store, hence the
            // return.
            enable(false);
            setExists(false);
            for (SV_ASPECT_TYPE form : dropped) fireCallbacks(form, SV_ASPECT_SET_DROPPED);
            return;
        }
        default:
            break;
    }

    bool changed = false;
    const bool hasValue = tokens.size() >= 3;
    if (hasValue) {
        OV4::KivValue v;
        if (aspect == SV_ASPECT_ALL) {
            applyAllAspects(tokens);
            // The all-aspects record keeps a copy of the raw value, so its own listeners hear of a
            // change in the raw value only. If just the text differs, the text listeners fire and
            // these do not, unless FLAG_NOTIFY_UNCHANGED is set.
            v = _aspects[SV_ASPECT_RAW].value;
        } else {
            convertValue(aspect, tokens[2], v);
        }
        changed = !r.valid || !(r.value == v);
        r.value = v;
        r.valid = true;
    }
    // Whatever the reply carries, the set in flight is over: the value the user gave meanwhile goes
    // out now, or it would never be sent.
    bool pendingDropped = false;
    if (command == CONSOLE_SETR && r.pending) {
        // A copy, because setValue works on the same record and has a branch that writes its
        // pendingValue.
        const OV4::KivValue pending = r.pendingValue;
        pendingDropped = !setValue(aspect, pending);
        // Cleared after a failure too, so a refused value is not tried again at the next answer;
        // its listeners are told below that it was dropped.
        r.pending = false;
    }
    if (hasValue) {
        // Each answer asks for the next one only while the aspect is subscribed, so clearing that
        // mark is what ends the polling.
        if (command == CONSOLE_GET && isMeter() && r.subscribed) requestMeterValue(aspect);
        if (changed || (_flags & FLAG_NOTIFY_UNCHANGED)) fireCallbacks(aspect, aspect);
    }
    // After the report: the answer to the set that went out still reaches those who wait for it.
    if (pendingDropped) fireCallbacks(aspect, SV_ASPECT_SET_DROPPED);
}

// Call this at the start of each new list, or its entries are added to the old ones. Once opened,
// the list exists even when empty, which getEnums tells apart from none at all.
void TarnhollowConsoleGuiSV::openChoiceList() {
    if (_choices) {
        _choices->clear();
    } else {
        _choices = std::make_unique<std::vector<OV4::KivString>>();
    }
}

void TarnhollowConsoleGuiSV::appendChoice(OV4::KivString const& entry) {
    if (!_choices) openChoiceList();
    _choices->push_back(entry);
}

}  // namespace Tarnhollow
