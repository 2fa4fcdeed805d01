// ScriptInterpreter: how the rest of the model uses the scripting host: evaluating the expressions
// of definitions in a variable context, and announcing objects to scripts. ScriptManager is the one
// implementation.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class KivObject;              // a processing object known to scripts
class ScriptVariableContext;  // the chain in which an expression looks up its variables

class ScriptInterpreter {
public:
    /// The expression's number (a number, numeric text or boolean); else the default.
    virtual double evaluate(KivString const& expression, ScriptVariableContext* context, double fallback) = 0;
    /// Sets text to the expression's number or text; anything else leaves it unchanged.
    virtual void evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text) = 0;
    /// True with number set for a number or boolean; false with text set for a text, or to the
    /// error message of a failed run.
    virtual bool evaluate(KivString const& expression, ScriptVariableContext* context, KivString& text,
                          double& number) = 0;
    /// Makes a newly built object known to scripts.
    virtual void objectCreated(KivObject* object, bool scripted) = 0;
    /// Forgets the object; an object the host never knew changes nothing.
    virtual void objectDestroyed(KivObject* object) = 0;

protected:
    ~ScriptInterpreter() = default;
};

}  // namespace OV4
