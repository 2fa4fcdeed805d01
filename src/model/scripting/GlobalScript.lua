-- The global object script, run first by every engine. It builds QMT, the table that the host and
-- object scripts share: counters, the environment of expressions, the metatables and tables of
-- object and device-abstraction classes and instances, and the functions the host calls.

QMT = {}

QMT.NumObjectClasses = 0
QMT.NumDeviceAbstractionClasses = 0
QMT.NumObjects = 0
QMT.NumDeviceAbstractions = 0

-- --- Expression environment ---
-- An expression sees, in this order, the variables of its context chain, the bit operations and the
-- math functions by bare names, then the globals. A name answered by nil or false falls through.
-- The host evaluates expressions in fresh environments of its own with the same lookup, which no
-- script can change; this one stays for scripts that look names up the same way.
local bitLibrary, mathLibrary, globals, getVariable = bit, math, _G, CgetVariable

QMT.ExpressionEnvironment = {}
QMT.ExpressionEnvironmentMt = {
    _G = globals,
    __index = function(t, k)
        local value = getVariable(k)
        if value then return value end
        value = bitLibrary[k]
        if value then return value end
        value = mathLibrary[k]
        if value then return value end
        return globals[k]
    end,
}
setmetatable(QMT.ExpressionEnvironment, QMT.ExpressionEnvironmentMt)

-- --- Output ---
-- Scripts' output goes to Cprint, which keeps the console quiet.
function QMT.Print(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local value = select(i, ...)
        if value == nil then break end
        parts[#parts + 1] = tostring(value)
    end
    Cprint(table.concat(parts))
end
print = QMT.Print

-- --- Metatables ---
QMT.ObjectMetatable = {
    setSv = CsetSv,
    enableSv = CenableSv,
    getSv = CgetSv,
    setParameter = CsetParameter,
    getParameter = CgetParameter,
    startSensorRead = CstartSensorRead,
    bind = Cbind,
}
QMT.ObjectMetatable.__index = QMT.ObjectMetatable

QMT.DeviceAbstractionMetatable = {
    createByteControl = CcreateByteControl,
    createFloatControl = CcreateFloatControl,
    setFloatCoeff = CsetFloatCoeff,
    get = CgetParameter,
}
QMT.DeviceAbstractionMetatable.__index = QMT.DeviceAbstractionMetatable

-- --- Classes and instances ---
QMT.ObjectClasses = {}
QMT.DeviceAbstractionClasses = {}
QMT.ObjectInstances = {}
QMT.DeviceAbstractionInstances = {}

-- A class is added once; adding it again returns nothing.
local function addClass(classes, classID, metatable, counter)
    if classes[classID] ~= nil then return end
    local class = setmetatable({}, metatable)
    class.__index = class
    classes[classID] = class
    QMT[counter] = QMT[counter] + 1
    return class
end

function QMT.AddObjectClass(classID)
    return addClass(QMT.ObjectClasses, classID, QMT.ObjectMetatable, 'NumObjectClasses')
end

function QMT.AddDeviceAbstractionClass(classID)
    return addClass(QMT.DeviceAbstractionClasses, classID, QMT.DeviceAbstractionMetatable,
                    'NumDeviceAbstractionClasses')
end

local function addObjectInstance(objectID, metatable)
    local object = setmetatable({ id = objectID, events = {} }, metatable)
    QMT.ObjectInstances[objectID] = object
    QMT.NumObjects = QMT.NumObjects + 1
    return object
end

function QMT.AddObject(classID, objectID)
    return addObjectInstance(objectID, QMT.ObjectMetatable)
end

function QMT.AddScriptedObject(classID, objectID)
    return addObjectInstance(objectID, QMT.ObjectClasses[classID])
end

function QMT.RemoveObject(objectID)
    QMT.ObjectInstances[objectID] = nil
    QMT.NumObjects = QMT.NumObjects - 1
end

function QMT.AddScriptedDeviceAbstraction(classID, ccID)
    local da = setmetatable({ id = ccID }, QMT.DeviceAbstractionClasses[classID])
    QMT.DeviceAbstractionInstances[ccID] = da
    QMT.NumDeviceAbstractions = QMT.NumDeviceAbstractions + 1
    return da
end

function QMT.RemoveScriptedDeviceAbstraction(ccID)
    QMT.DeviceAbstractionInstances[ccID] = nil
    QMT.NumDeviceAbstractions = QMT.NumDeviceAbstractions - 1
end

-- --- Calls into object scripts ---
function QMT.CallObjectInit(objectId)
    QMT.ObjectInstances[objectId]:init()
end

function QMT.CallObjectOnSvChange(objectId, sv, value)
    QMT.ObjectInstances[objectId]:onSvChange(sv, value)
end

function QMT.CallObjectValidateSvChange(objectId, sv, value)
    return QMT.ObjectInstances[objectId]:validateSvChange(sv, value)
end

function QMT.CallObjectOnParameterChange(objectId, da, parameter, indexx, indexy, value)
    QMT.ObjectInstances[objectId]:onParameterChange(da, parameter, indexx, indexy, value)
end

function QMT.GetObjectFunctions(classId)
    local class = QMT.ObjectClasses[classId]
    return class.init, class.validateSvChange, class.onSvChange, class.onParameterChange
end

function QMT.CallDeviceAbstractionInit(daId)
    QMT.DeviceAbstractionInstances[daId]:init()
end

function QMT.CallDeviceAbstractionCalculate(daId)
    QMT.DeviceAbstractionInstances[daId]:calculate()
end

-- --- Finding objects and their events ---
function QMT.Find(vd, object)
    local id = CfindPO(vd, object)
    if id == nil then return end
    return QMT.ObjectInstances[id] or QMT.AddObject(nil, id)
end

function QMT.TriggerEvents(object, sv)
    local instance = QMT.ObjectInstances[object]
    if instance == nil or instance.events == nil then return end
    local list = instance.events[sv]
    if list == nil then return end
    -- An event may add or remove events; the ones present when the change came all run, in order.
    local pending = { unpack(list) }
    for _, event in ipairs(pending) do
        event(instance, sv)
    end
end

function QMT.AddEvent(object, sv, event)
    local list = object.events[sv]
    if list == nil then
        list = {}
        object.events[sv] = list
    end
    for _, existing in ipairs(list) do
        if existing == event then
            print('Duplicate event')
            return
        end
    end
    print('Event inserted')
    list[#list + 1] = event
end

function QMT.RemoveEvent(object, sv, event)
    local list = object.events[sv]
    if list == nil then return end
    for i, existing in ipairs(list) do
        if existing == event then
            table.remove(list, i)
            print('Event removed')
            return
        end
    end
end
