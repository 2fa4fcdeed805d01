// ScriptManager: the process-wide scripting host that evaluates the expressions of definitions and
// runs object scripts. Here: the one host and its notice that an object is going away.
#pragma once

namespace OV4 {

class KivObject;  // a processing object known to the host

class ScriptManager {
public:
    /// The one host, built on first use and kept until the program ends.
    static ScriptManager* getScriptManager();

    /// Forgets the object; an object the host never knew changes nothing.
    virtual void objectDestroyed(KivObject* object);

protected:
    ScriptManager() = default;
    virtual ~ScriptManager() = default;
};

}  // namespace OV4
