// StructureMember: one member of a processing-object class definition, a tree whose root is the
// object structure. Holds what every member kind shares: properties, children (owned), a condition
// evaluated by the scripting host, debug text, and the common part of the definition stream with
// the framing by member type code. It is the script variable context of its expressions; lookups go
// on through its enclosing members. One thread at a time.
#pragma once

#include <map>
#include <vector>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

class DAParameterIndex;    // element of a parameter, named by toString
class DefinitionBase;      // a member that defines something its object will own
class ExpandInfo;          // where an expansion stands
class KivObject;           // the processing object the tree is bound to
class KivObjectStructure;  // the root of a definition tree
class KivStream;           // the definition stream
class MemberInfo;          // the naming levels of an expansion

class StructureMember : public ScriptVariableContext {
public:
    using Properties = std::map<KivString, KivValue>;

    StructureMember() = default;
    StructureMember(StructureMember const&) = delete;
    StructureMember& operator=(StructureMember const&) = delete;
    /// Deletes the children in order.
    ~StructureMember() override;

    // --- Context ---
    /// The enclosing member; the root answers its object.
    ScriptVariableContext* getParentContext() override;

    // --- Member kinds ---
    /// Maps an SV id back to naming levels; false here.
    virtual bool calculateSvInfo(unsigned short svId, MemberInfo& info);
    /// Maps an SV name back to its id; false here.
    virtual bool decodeName(KivString const& name, unsigned int& svId);
    /// Takes part in an expansion; nothing here.
    virtual void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                        bool reevaluate);
    /// Numbers the definitions below in pre-order, counting on from counter.
    virtual void initializeDefinitions(KivObject* owner, unsigned int& counter);
    /// The member type code of the definition stream.
    virtual unsigned int getMemberType() const = 0;
    /// The definition numbered uniqueId in this subtree, or null.
    virtual DefinitionBase* getDefinition(unsigned int uniqueId);
    /// The name unchanged.
    virtual KivString toString(KivString const& name, DAParameterIndex const& index) const;
    /// Whether an enclosing group (not this member) has the group id.
    virtual bool isMemberOfGroup(unsigned int groupId) const;
    /// The common part: properties, condition, debug info, children with their framing.
    virtual void serialize(KivStream& out) const;
    /// Reads the common part; the debug info only from version 3 on.
    virtual void deserialize(KivStream& in);

    // --- Tree ---
    void setParent(StructureMember* parent) { _parent = parent; }
    StructureMember* getParent() const { return _parent; }
    /// Takes ownership of the child and becomes its parent.
    void addMember(StructureMember* child);
    std::vector<StructureMember*> const& getChildren() const { return _children; }

    // --- Condition ---
    void setCondition(KivString const& condition) { _condition = condition; }
    KivString const& getCondition() const { return _condition; }
    /// With reevaluate, evaluates the condition afresh (empty or failing: true); else the last result.
    bool evaluateCondition(bool reevaluate);

    // --- Properties and debug info ---
    void setProperties(Properties const& properties) { _properties = properties; }
    void getProperties(Properties& out) const { out = _properties; }
    KivValue getProperty(KivString const& name, KivValue const& fallback) const;
    void addProperty(KivString const& name, KivValue const& value);
    void setDebugInfo(KivString const& info) { _debugInfo = info; }
    KivString getDebugInfo() const { return _debugInfo; }

    // --- Definition stream ---
    /// Writes the member type code, then the member (typed kinds through their definition writer).
    static void serializeMember(KivStream& out, StructureMember const& member);
    /// Reads one framed member; the caller owns it. An unknown code, or nesting more than 100 levels
    /// below the outermost read: KivStreamReadException.
    static StructureMember* deserializeMember(KivStream& in);

protected:
    /// Deletes the children in order and forgets them.
    void deleteMembers();
    /// Expands each child afresh; a failure gets the child's debug info and stops the expansion.
    void expandChildren(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info);

private:
    Properties _properties;
    StructureMember* _parent = nullptr;
    std::vector<StructureMember*> _children;  ///< owned
    KivString _condition;
    bool _conditionResult = true;  ///< a member never evaluated takes part
    KivString _debugInfo;
};

}  // namespace OV4
