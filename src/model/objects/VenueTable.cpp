/*
 * Edits, streams, checks and prints the map from venue id to action list. Editing calls
 * notifyParent only after the map has changed, so the listener sees the new contents. The recall
 * data type decides which target field of an action goes through the stream, and serialize and
 * deserialize leave that choice to writeTarget and readTarget, which must stay mirror images.
 * Reading replaces the table venue by venue and reports to the listener even when it fails.
 */
#include "model/objects/VenueTable.h"

#include <algorithm>
#include <limits>

#include "core/Diagnostics.h"
#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "model/objects/VenueTableListener.h"
#include "model/objects/errors/VenueTableContentException.h"

namespace OV4 {

namespace {

// The largest count a UWord holds, 65535. A table using every id from 0 to 65535 has 65536 venues,
// one too many: its count would be written as 0.
constexpr unsigned int MAX_COUNT = std::numeric_limits<unsigned short>::max();
constexpr unsigned int MAX_CODE = std::numeric_limits<unsigned char>::max();

// These are the types writeTarget and readTarget have a branch for; a new type has to be added in
// all three places.
bool recallsByKnownType(KivDataType type) {
    return type == KIV_UWORD || type == KIV_STRING;
}

void printRule() {
    diag::infof("-------------------------------------------------------\n");
}

}  // namespace

// --- Parent and contents ---

VenueTable::Actions* VenueTable::getLocalActions(short venueId) {
    // The map's keys are unsigned, so a negative argument means the upper half of the range: -1
    // looks up venue 65535. The returned pointer leads into the map; it dangles once the venue is
    // erased, and edits made through it do not reach the parent.
    auto venue = _venues.find(static_cast<unsigned short>(venueId));
    return venue == _venues.end() ? nullptr : &venue->second;
}

// --- Editing ---

bool VenueTable::addLocalAction(unsigned short venueId, LocalAction const& action) {
    Actions& actions = _venues[venueId];
    // Overwriting keeps the action's place in the recall order, while a new action goes to the
    // end.
    auto equal = std::find(actions.begin(), actions.end(), action);
    if (equal != actions.end())
        *equal = action;
    else
        actions.push_back(action);
    notifyParent();
    return true;
}

bool VenueTable::deleteLocalAction(unsigned short venueId, LocalAction const& action) {
    auto venue = _venues.find(venueId);
    if (venue == _venues.end()) return false;
    Actions& actions = venue->second;
    auto equal = std::find(actions.begin(), actions.end(), action);
    if (equal == actions.end()) return false;
    actions.erase(equal);
    // This also destroys the vector that actions refers to, so neither it nor the iterators may be
    // used below. Dropping the empty venue makes getLocalActions answer null for it.
    if (actions.empty()) _venues.erase(venue);
    notifyParent();
    return true;
}

void VenueTable::removeAll() {
    _venues.clear();
    notifyParent();
}

void VenueTable::notifyParent() {
    if (_parent != nullptr) _parent->onVenueTableChange();
}

// --- Streams and checks ---

void VenueTable::serialize(KivStream& out) const {
    // The counts go as UWords and the codes as UBytes: anything wider would read back as another
    // table (a code of 256 as "SVs Only"), so such a table is refused whole.
    if (_venues.size() > MAX_COUNT) throw KivStreamWriteException();
    for (auto const& venue : _venues) {
        if (venue.second.size() > MAX_COUNT) throw KivStreamWriteException();
        for (LocalAction const& action : venue.second)
            if (action.action > MAX_CODE) throw KivStreamWriteException();
    }

    // From here on bytes are written. The recall data type has to precede the venues, because the
    // reader needs it to choose the form of each target.
    out.writeKivUWord(static_cast<unsigned short>(_venues.size()));
    out.writeKivUByte(_recallDataType);
    for (auto const& venue : _venues) {
        out.writeKivUWord(venue.first);
        out.writeKivUWord(static_cast<unsigned short>(venue.second.size()));
        for (LocalAction const& action : venue.second) {
            writeTarget(out, action);
            out.writeKivUByte(action.vdId);
            out.writeKivUByte(static_cast<unsigned char>(action.action));
        }
    }
}

void VenueTable::deserialize(KivStream& in) {
    // The parent is told here of an empty table and again at the end, so one read brings it two
    // notices.
    removeAll();
    try {
        unsigned short venueCount = in.readKivUWord();
        // Any byte is accepted here; an unknown type only fails once readTarget meets an action,
        // so a stream without actions still reads through.
        _recallDataType = static_cast<KivDataType>(in.readKivUByte());
        for (unsigned int i = 0; i < venueCount; ++i) {
            unsigned short venueId = in.readKivUWord();
            unsigned short actionCount = in.readKivUWord();
            // The list is built aside and moved into the map when complete, so a failure halfway
            // leaves no partly read venue behind.
            Actions actions;
            for (unsigned int j = 0; j < actionCount; ++j) {
                LocalAction action;
                readTarget(in, action);
                action.vdId = in.readKivUByte();
                action.action = in.readKivUByte();
                actions.push_back(action);
            }
            _venues[venueId] = std::move(actions);
        }
    } catch (...) {
        // The venues read so far stay, so the parent must hear of them too.
        notifyParent();
        throw;
    }
    notifyParent();
}

bool VenueTable::validate() {
    for (auto const& venue : _venues) {
        for (LocalAction const& action : venue.second) {
            // The type is checked before the code, so under an unknown type the first action
            // throws even if its code is also out of range.
            if (!recallsByKnownType(_recallDataType)) throw VenueTableContentException();
            if (action.action > LocalAction::DO_NOTHING) return false;
        }
    }
    return true;
}

// Only the field matching the type is written; the other one does not survive a round trip and
// reads back as a new LocalAction has it.
void VenueTable::writeTarget(KivStream& out, LocalAction const& action) const {
    if (_recallDataType == KIV_UWORD)
        out.writeKivUWord(action.localRecallId);
    else if (_recallDataType == KIV_STRING)
        out.writeKivString(action.localRecallName);
    else
        throw VenueTableContentException();
}

void VenueTable::readTarget(KivStream& in, LocalAction& action) const {
    if (_recallDataType == KIV_UWORD)
        action.localRecallId = in.readKivUWord();
    else if (_recallDataType == KIV_STRING)
        in.readKivString(action.localRecallName);
    else
        throw VenueTableContentException();
}

// --- Diagnosis ---

void VenueTable::vPrintVenueTable() const {
    printRule();
    // The cast is needed because %d expects an int and size() returns a wider unsigned type on
    // common platforms.
    diag::infof("Number of Venue Ids = %d\n", static_cast<int>(_venues.size()));
    for (auto const& venue : _venues) {
        diag::infof("Venue Recall Id %d\n", venue.first);
        for (LocalAction const& action : venue.second) action.print(_recallDataType);
    }
    printRule();
}

}  // namespace OV4
