// ScriptVariableContext: one link of the chain in which script expressions look up variables: a
// structure member, a binding, a processing object. A lookup asks each context from the current one
// up through getParentContext; the first whose hasVariable accepts the name answers getVariable.
#pragma once

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class ScriptVariableContext {
public:
    virtual ~ScriptVariableContext() = default;

    /// A String value "Variable Not Found!"; asked only for names hasVariable accepted.
    virtual KivValue getVariable(KivString const& name);
    /// False: a context without variables passes every name on to its parent.
    virtual bool hasVariable(KivString const& name);
    /// The next context of the chain; null ends it.
    virtual ScriptVariableContext* getParentContext() = 0;

protected:
    ScriptVariableContext() = default;
    ScriptVariableContext(ScriptVariableContext const&) = default;
    ScriptVariableContext& operator=(ScriptVariableContext const&) = default;
};

}  // namespace OV4
