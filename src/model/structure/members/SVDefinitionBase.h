// SVDefinitionBase: the part of a state-variable definition (member type 3) that does not depend on
// the value type: ids, names, flags, enum texts and the control law of its class id. Reports one SV
// per expansion to the structure, which creates it through createSV. SVDefinition<T> completes it
// for each value type. Owned by its parent member; one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "model/structure/members/DefinitionBase.h"

namespace OV4 {

class ControlLawBase;  // the law registered for the class id
class SVBase;          // a state variable made from the definition

class SVDefinitionBase : public DefinitionBase {
public:
    /// The one script variable a definition answers: "id".
    static const KivString idString;

    /// Id 0, class id 0, flags 0x10000 (kept in presets), default instance flags 7, no enum texts,
    /// no law: waiting for its body to be read.
    SVDefinitionBase();
    /// The other fields as in the default constructor; the typed definition then chooses the law.
    SVDefinitionBase(unsigned short id, unsigned short classId, KivString const& name, KivString const& alias,
                     unsigned int flags, unsigned short defaultInstanceFlags);

    // --- Script variable "id" (a UWord) ---
    KivValue getVariable(KivString const& name) override;
    bool hasVariable(KivString const& name) override;

    // --- Member kind ---
    /// True for the definition's own id (groups have removed their offsets): sets the member level
    /// to the name and the id.
    bool calculateSvInfo(unsigned short svId, MemberInfo& info) override;
    /// True when the text contains the name anywhere (an empty name is in every text).
    bool decodeName(KivString const& name, unsigned int& svId) override;
    /// Reports the SV (id + offset, in 16 bits) with its full name and alias around its children.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 3; }

    // --- Typed part ---
    /// A new SV with its own name and alias, set to the default as Admin without notice; needs the
    /// owner. The caller owns it.
    virtual std::unique_ptr<SVBase> createSV(unsigned short id, KivString const& name,
                                             KivString const& alias) = 0;
    /// As above, with no name of its own: the SV asks the definition for it.
    virtual std::unique_ptr<SVBase> createSV(unsigned short id) = 0;
    virtual KivDataType getKivDataType() const = 0;
    virtual ControlLawBase const& getControlLawBase() const = 0;

    // --- Fields ---
    unsigned short getId() const { return _id; }
    unsigned short getClassId() const { return _classId; }
    KivString getName() const { return _name; }
    KivString getAlias() const { return _alias; }
    unsigned int getFlags() const { return _flags; }
    unsigned short getDefaultInstanceFlags() const { return _defaultInstanceFlags; }
    bool isSensor() const;
    bool isInPresets() const;
    bool areEnumsSet() const { return _enumsSet; }
    /// Copies the texts and marks them set (an empty list too).
    void setEnums(std::vector<KivString> const& enums);
    /// The owner; throws OwnerNotSetException ("SV Owner not set") before the tree is bound.
    KivObject* getOwner() const;
    /// The name the owner gives the SV with that id (empty unless it names SVs dynamically).
    KivString getName(unsigned short id) const;

    // --- Typed framing in the definition stream ---
    /// The value type code, then the body.
    static void serializeDefinition(KivStream& out, SVDefinitionBase const& definition);
    /// A new definition of the type code read; an unknown code is "Stream read error". Nothing is
    /// left behind when the body fails.
    static std::unique_ptr<SVDefinitionBase> deserializeDefinition(KivStream& in);

protected:
    /// Writes the body up to the enum texts; the typed part writes the attributes and the default.
    void serializeFields(KivStream& out) const;
    /// Reads the body up to the enum texts; default instance flags only from version 5 on.
    void deserializeFields(KivStream& in);

    std::vector<KivString> const& ownEnums() const { return _enums; }
    ControlLawBase const* _controlLaw = nullptr;  ///< owned by the law registry; null: the type's default

private:
    unsigned short _id = 0;
    unsigned short _classId = 0;
    KivString _name;
    KivString _alias;
    unsigned int _flags;
    unsigned short _defaultInstanceFlags;
    bool _enumsSet = false;
    std::vector<KivString> _enums;
};

}  // namespace OV4
