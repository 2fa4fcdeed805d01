// ObjectScript: the script of one processing-object class. It compiles the class's source, which
// defines init, validateSvChange, onSvChange and onParameterChange on the class table, learns which
// of them the class defines and calls them for objects of the class by handle. Made by the embedding
// code, one per class, on the host's engine; used from the host's one thread.
#pragma once

#include <string>

#include "model/scripting/CLuaScript.h"

namespace OV4 {

class SVBase;                    // a state variable of the object
class ScriptedProcessingObject;  // an object of a scripted class

// The functions of QMT that object scripts call. Calls are told apart by these pointers.
extern char const strCallObjectInit[];
extern char const strCallObjectOnSvChange[];
extern char const strCallObjectValidateSvChange[];
extern char const strCallObjectOnParameterChange[];
extern char const strGetObjectFunctions[];

class ObjectScript : public CLuaScript {
public:
    ObjectScript(unsigned short classId, CLuaVirtualMachine& machine);
    ~ObjectScript() override;

    // --- Compiling ---
    /// Runs the source under the chunk name "Object ClassID = <class id>", then learns the class's
    /// functions. Empty or failing source: nothing is learned.
    void compileScript(std::string source);
    /// Asks QMT.GetObjectFunctions which of the four functions the class defines.
    void getFunctions();

    // --- Calls for an object ---
    /// The class's init, when it has one.
    void runInitfunction(ScriptedProcessingObject* object);
    /// The class's onSvChange with the SV id and its value in units (read with a notice).
    void runOnSvChange(ScriptedProcessingObject* object, unsigned short svId, SVBase* sv);
    /// The class's validateSvChange with the SV id and its value in units; the SV takes the value
    /// returned, without a notice. True when that differs from the value read; false without the
    /// function or when the call fails, which leaves the SV untouched.
    bool runValidateSvChange(ScriptedProcessingObject* object, unsigned short svId, SVBase* sv);

    // --- State ---
    unsigned short getClassId() const { return _classId; }
    /// The number returned by the last successful validation call; 0 before one.
    double getValidationResult() const { return _validationResult; }
    bool hasInit() const { return _hasInit; }
    bool hasOnSvChange() const { return _hasOnSvChange; }
    bool hasValidateSvChange() const { return _hasValidateSvChange; }
    bool hasOnParameterChange() const { return _hasOnParameterChange; }

    /// Takes the four answers of GetObjectFunctions or the number of a validation call.
    void vHandleReturns(CLuaVirtualMachine& machine, char const* functionName) override;

private:
    /// Selects a function of the SV calls with the object's handle, the SV id and its value in units.
    bool selectSvCall(char const* function, ScriptedProcessingObject* object, unsigned short svId,
                      double units);

    unsigned short _classId;
    double _validationResult = 0;
    bool _hasInit = false;
    bool _hasOnSvChange = false;
    bool _hasValidateSvChange = false;
    bool _hasOnParameterChange = false;
};

}  // namespace OV4
