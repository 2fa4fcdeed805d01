// VenueTable: per venue recall id, the local actions a recall of that venue carries out, in the
// order they were added, plus how local recall targets are given (UWord ids or String names). Its
// node owns it and is told of every change through the listener it sets. One thread.
#pragma once

#include <map>
#include <vector>

#include "core/values/KivDataType.h"
#include "model/objects/LocalAction.h"

namespace OV4 {

class KivStream;           // the node's stream
class VenueTableListener;  // the owning node

class VenueTable {
public:
    using Actions = std::vector<LocalAction>;
    using VenueRecallMap = std::map<unsigned short, Actions>;

    /// Recalls by id (UWord), no parent.
    VenueTable() = default;
    explicit VenueTable(KivDataType recallDataType) : _recallDataType(recallDataType) {}
    /// Empties the table without telling the parent, which may be going away itself.
    virtual ~VenueTable() = default;
    VenueTable(VenueTable const&) = delete;
    VenueTable& operator=(VenueTable const&) = delete;

    // --- Parent and contents ---
    /// Told of every later change; null tells no one. Not owned.
    void setParentNode(VenueTableListener* parent) { _parent = parent; }
    KivDataType getRecallDataType() const { return _recallDataType; }
    VenueRecallMap const& getVenueRecallMap() const { return _venues; }
    /// The venue's actions; null when the venue is not in the table.
    Actions* getLocalActions(short venueId);

    // --- Editing (each tells the parent) ---
    /// Appends the action to the venue (made for it when new); an equal action is overwritten
    /// in place instead. Always true.
    bool addLocalAction(unsigned short venueId, LocalAction const& action);
    /// Removes the venue's first action equal to `action`, and the venue once it has none left.
    /// False, telling no one, when there is no such venue or action.
    bool deleteLocalAction(unsigned short venueId, LocalAction const& action);
    void removeAll();

    // --- Streams and checks ---
    /// Venue count, recall data type, then each venue in id order with its actions. A table whose
    /// venue or action count does not fit a UWord, or with an action code past a UByte, throws
    /// KivStreamWriteException before a byte is written; an action under a recall data type other
    /// than UWord or String throws VenueTableContentException where it stands.
    virtual void serialize(KivStream& out) const;
    /// Replaces the table by the stream's (a venue repeated keeps its later list). An action target
    /// under an unknown recall data type throws VenueTableContentException and drops the venue
    /// being read; the venues read before a failure stay. The parent hears of the emptying and of the
    /// read, also when it fails.
    virtual void deserialize(KivStream& in);
    /// False at the first action code past DO_NOTHING; an action under a recall data type other
    /// than UWord or String throws VenueTableContentException. A table without actions is valid.
    virtual bool validate();

    // --- Diagnosis ---
    /// The table to standard output between two rules of hyphens.
    void vPrintVenueTable() const;

private:
    void notifyParent();
    /// An action's target as the recall data type says; VenueTableContentException for another type.
    void writeTarget(KivStream& out, LocalAction const& action) const;
    void readTarget(KivStream& in, LocalAction& action) const;

    VenueRecallMap _venues;
    KivDataType _recallDataType = KIV_UWORD;
    VenueTableListener* _parent = nullptr;  ///< not owned
};

}  // namespace OV4
