// The small device the end-to-end suite and benchmark drive as an embedding protocol layer would.
//
// Index:
//   Definition streams  - member trees written from the member tables, read by the structure reader
//   Amp                 - the device-abstraction type 2 and the factory whose blocks count updates
//   Channel             - the class 100 objects a creator makes
//   Log                 - one log of the device's hooks and the operator's VD callback
//   Registrations       - start-up, the three classes and the creator; shut down when it goes
//   Model               - users, device, VD 1 "Console" built in the embedding order, permissions
//
// The tree: VD 1 "Console" (class 300) holds Mixer (class 200, object 1) with Master; Mixer holds
// Ch1 (2) and Ch2 (3) of class 100: Gain (alias Level), Mute, the sensor Meter, attribute Colour,
// DA 1 "Amp" bound to Gain and Meter, ports In and Out with a single path between them.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/Startup.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterDefinitionBase.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "model/da/Wire.h"
#include "model/objects/Device.h"
#include "model/objects/KivInterface.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectPort.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/security/SecurityManager.h"
#include "model/objects/security/User.h"
#include "model/scripting/ScriptedProcessingObject.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/VDFactory.h"
#include "model/sv/SVBase.h"

namespace e2e {

// ============================================================================================
// Definition streams
// ============================================================================================

/// One member as the definition stream carries it: its member type (and, for the typed kinds, its
/// value type), its children, then its own fields, which `body` writes.
struct Member {
    Member(unsigned int type, std::function<void(OV4::KivStream&)> body, std::vector<Member> children = {},
           int valueType = -1)
        : type(type), body(std::move(body)), children(std::move(children)), valueType(valueType) {}

    unsigned int type;
    std::function<void(OV4::KivStream&)> body;
    std::vector<Member> children;
    int valueType;  ///< only the typed kinds 3 and 17 carry one; -1 for the others
};

inline void writeMember(OV4::KivStream& out, Member const& member);

/// The part every member writes first: no properties, no condition, no debug text, the children.
inline void writeCommon(OV4::KivStream& out, std::vector<Member> const& children) {
    out.writeKivULong(0);
    out.writeKivString("");
    out.writeKivString("");
    out.writeKivULong(static_cast<unsigned int>(children.size()));
    for (auto const& child : children) writeMember(out, child);
}

inline void writeMember(OV4::KivStream& out, Member const& member) {
    out.writeKivULong(member.type);
    if (member.valueType >= 0) out.writeKivUByte(static_cast<unsigned char>(member.valueType));
    writeCommon(out, member.children);
    member.body(out);
}

/// A limit of an SV definition: an attribute body whose value is the limit.
template <class T>
void writeLimit(OV4::KivStream& out, T value, void (OV4::KivStream::*write)(T)) {
    out.writeKivUWord(0);
    out.writeKivString("");
    (out.*write)(value);
    (out.*write)(value);
    (out.*write)(value);
    out.writeKivULong(0);  // enum texts
    out.writeKivULong(0);  // instance properties
}

/// Member 3 of value type T (code `code`): no enums, default instance flags 7.
template <class T>
Member sv(unsigned short id, unsigned short classId, OV4::KivString const& name, OV4::KivString const& alias,
          unsigned int flags, unsigned char code, void (OV4::KivStream::*write)(T), T min, T max,
          T fallback) {
    return {3,
            [=](OV4::KivStream& out) {
                out.writeKivULong(0);  // unique id, renumbered when the tree is bound
                out.writeKivUWord(id);
                out.writeKivUWord(classId);
                out.writeKivString(name);
                out.writeKivString(alias);
                out.writeKivULong(flags);
                out.writeKivUWord(7);
                out.writeKivUByte(0);
                out.writeKivULong(0);
                writeLimit(out, min, write);
                writeLimit(out, max, write);
                (out.*write)(fallback);
            },
            {},
            code};
}

inline Member floatSV(unsigned short id, unsigned short classId, OV4::KivString const& name,
                      OV4::KivString const& alias, unsigned int flags, float min, float max, float fallback) {
    return sv<float>(id, classId, name, alias, flags, 6, &OV4::KivStream::writeKivFloat32, min, max,
                     fallback);
}

/// Member 17 of value type UWord.
inline Member uwordAttribute(unsigned short id, OV4::KivString const& name, unsigned short min,
                             unsigned short max, unsigned short value) {
    return {17,
            [=](OV4::KivStream& out) {
                out.writeKivULong(0);
                out.writeKivUWord(id);
                out.writeKivString(name);
                out.writeKivUWord(min);
                out.writeKivUWord(max);
                out.writeKivUWord(value);
            },
            {},
            3};
}

/// Member 4: a DA of a type given by id.
inline Member deviceAbstraction(unsigned int id, unsigned int type, OV4::KivString const& name) {
    return {4, [=](OV4::KivStream& out) {
                out.writeKivULong(id);
                out.writeKivULong(type);
                out.writeKivString(name);
                out.writeKivString("");
            }};
}

/// Member 7: element (0, 0), copied in units, also when unchanged.
inline Member binding(OV4::KivString const& svName, OV4::KivString const& daName,
                      OV4::KivString const& parameter, OV4::KivString const& script) {
    return {7, [=](OV4::KivStream& out) {
                out.writeKivString(svName);
                out.writeKivString(daName);
                out.writeKivString(parameter);
                out.writeKivUByte(0);  // raw copy
                out.writeKivUByte(0);  // on change
                out.writeKivULong(0);
                out.writeKivULong(0);
                out.writeKivString(script);
            }};
}

/// Members 8, 9, 11 and 12: a name and a type mask.
inline Member named(unsigned int memberType, OV4::KivString const& name, unsigned int type) {
    return {memberType, [=](OV4::KivStream& out) {
                out.writeKivString(name);
                out.writeKivULong(type);
            }};
}

/// Member 10 of layout type 0, "Single Path", around its elements.
inline Member singlePath(std::vector<Member> elements) {
    return {10, [](OV4::KivStream& out) { out.writeKivULong(0); }, std::move(elements)};
}

/// Member 6: a child object of a class.
inline Member child(unsigned short classId, OV4::KivString const& name) {
    return {6, [=](OV4::KivStream& out) {
                out.writeKivUWord(classId);
                out.writeKivString(name);
            }};
}

/// A root structure read by the structure reader from the stream of its members.
inline std::unique_ptr<OV4::KivObjectStructure> readStructure(std::vector<Member> const& members) {
    OV4::KivMemoryStream stream(256);
    writeCommon(stream, members);
    stream.writeKivUByte(0);  // fixed SV names
    auto structure = std::make_unique<OV4::KivObjectStructure>();
    structure->deserialize(stream);
    return structure;
}

// ============================================================================================
// Amp: device-abstraction type 2
// ============================================================================================

constexpr unsigned int AMP_TYPE = 2;
constexpr unsigned int AMP_GAIN = 0x00020001;
constexpr unsigned int AMP_LEVEL = 0x00020002;

/// A one-element Float32 parameter.
class FloatParameterDefinition : public OV4::DAParameterDefinitionBase {
public:
    FloatParameterDefinition(unsigned int id, OV4::KivString const& name, unsigned int flags, float min,
                             float max)
        : DAParameterDefinitionBase(id, name, flags, 1, 1, "", ""), _min(min), _max(max) {}
    OV4::DAParameterBase* createParameter() override {
        return new OV4::DAParameter<float>(getId(), getName(), getFlags(), 0, _min, _max, 0.0f, 1, 1, "", "");
    }

private:
    float _min;
    float _max;
};

/// "gain" -100 to 20 and the sensor "level".
class AmpType : public OV4::DeviceAbstractionInterface {
public:
    AmpType() : DeviceAbstractionInterface(AMP_TYPE, "Amp") {
        addParameterDefinition(new FloatParameterDefinition(AMP_GAIN, "gain", 0, -100.0f, 20.0f));
        addParameterDefinition(new FloatParameterDefinition(
            AMP_LEVEL, "level", OV4::DAParameterBase::FLAG_SENSOR, -100.0f, 20.0f));
    }
};

/// A block of type Amp that counts its hardware updates.
class Amp : public OV4::DeviceAbstraction {
public:
    using DeviceAbstraction::DeviceAbstraction;
    void updateHardware() override { ++updates; }
    int updates = 0;
};

/// Knows type 2 and makes Amp blocks of it.
class AmpFactory : public OV4::DeviceAbstractionFactory {
public:
    AmpFactory() { addInterface(new AmpType); }
    OV4::DeviceAbstraction* CreateDeviceAbstraction(unsigned int typeId, unsigned int id, OV4::KivString name,
                                                    OV4::DeviceAbstractionDefinition* definition) override {
        if (typeId != AMP_TYPE)
            return DeviceAbstractionFactory::CreateDeviceAbstraction(typeId, id, name, definition);
        return new Amp(id, std::move(name), *getInterface(typeId), definition);
    }
    using DeviceAbstractionFactory::CreateDeviceAbstraction;
};

// ============================================================================================
// Channel: class 100
// ============================================================================================

constexpr unsigned short CHANNEL = 100;
constexpr unsigned short MIXER = 200;
constexpr unsigned short CONSOLE = 300;

/// An object of the scripted class 100; it adds nothing, and the suite calls its class's script.
class Channel : public OV4::ScriptedProcessingObject {
public:
    using ScriptedProcessingObject::ScriptedProcessingObject;
};

/// Makes Channel objects, built or empty for a stream; owned by Registrations, not the registry.
class ChannelCreator : public OV4::KivObjectFactory {
public:
    ChannelCreator() : KivObjectFactory(false) {}
    OV4::KivObject* newProcessingObject(unsigned int objectId, unsigned short classId,
                                        OV4::KivString const& name,
                                        OV4::KivObjectStructure const& structure) override {
        return new Channel(objectId, classId, name, structure);
    }
    OV4::KivObject* newEmptyProcessingObject(unsigned short classId) override { return new Channel(classId); }
    OV4::KivObjectStructure* newStructure() override { return new OV4::KivObjectStructure; }
};

// ============================================================================================
// Log
// ============================================================================================

/// The entries of the device's hooks and the operator's callback, in order. While recording is off
/// (the benchmark) calls are only counted, so that a hook allocates nothing.
struct Log {
    /// Counts the call; whether its entry is wanted.
    bool wants() {
        ++calls;
        return recording;
    }
    void clear() { entries.clear(); }

    std::vector<std::string> entries;
    bool recording = true;
    long calls = 0;
};

inline std::string changedText(bool changed) {
    return changed ? "changed" : "unchanged";
}
inline std::string userOf(OV4::GlobalAddress const& requester) {
    return " user " + std::to_string(requester.getSession().getUserId());
}
inline std::string where(OV4::VD& vd, OV4::KivObject& object) {
    return std::to_string(vd.getVDId()) + "/" + std::to_string(object.getObjectId());
}
inline std::string hex8(unsigned int value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

/// Logs its six hooks: "device sv 1/2/1 changed user 2", "device attribute 1/2/3 user 2",
/// "device sv attribute 1/2/1/4 user 2", "device parameter 1/2/1/0x00020001 (0,0)",
/// "device port 1/2/In user 2", "device venue table".
class TestDevice : public OV4::Device {
public:
    TestDevice(Log& log, OV4::DeviceAbstractionFactory& amps, OV4::SecurityManager& users)
        : Device(1, 7, 0, "Desk"), _log(log) {
        setDeviceAbstractionFactory(&amps);
        setSecurityManager(&users);
    }

    void onSvChange(OV4::VD& vd, OV4::KivObject& object, OV4::SVBase& sv, bool changed,
                    OV4::GlobalAddress const& requester) override {
        if (_log.wants())
            _log.entries.push_back("device sv " + where(vd, object) + "/" + std::to_string(sv.getId()) + " " +
                                   changedText(changed) + userOf(requester));
    }
    void onAttributeChange(OV4::VD& vd, OV4::KivObject& object, unsigned short id, OV4::AttributeBase&,
                           OV4::GlobalAddress const& requester) override {
        if (_log.wants())
            _log.entries.push_back("device attribute " + where(vd, object) + "/" + std::to_string(id) +
                                   userOf(requester));
    }
    void onSvAttributeChange(OV4::VD& vd, OV4::KivObject& object, OV4::SVBase& sv, unsigned short id,
                             OV4::GlobalAddress const& requester) override {
        if (_log.wants())
            _log.entries.push_back("device sv attribute " + where(vd, object) + "/" +
                                   std::to_string(sv.getId()) + "/" + std::to_string(id) + userOf(requester));
    }
    void onParameterChange(OV4::VD& vd, OV4::KivObject& object, unsigned int daId, unsigned int parameterId,
                           OV4::DAParameterIndex const& index, OV4::DAParameterBase&) override {
        if (_log.wants())
            _log.entries.push_back("device parameter " + where(vd, object) + "/" + std::to_string(daId) +
                                   "/" + hex8(parameterId) + " (" + std::to_string(index.x) + "," +
                                   std::to_string(index.y) + ")");
    }
    void onPortChange(OV4::VD& vd, OV4::KivObject& object, OV4::KivObjectPort& port,
                      OV4::GlobalAddress const& requester) override {
        if (_log.wants())
            _log.entries.push_back("device port " + where(vd, object) + "/" + port.getName() +
                                   userOf(requester));
    }
    void onVenueTableChange() override {
        if (_log.wants()) _log.entries.push_back("device venue table");
    }

private:
    Log& _log;
};

/// The operator's object-wide callback: "callback 2/1 changed user 2" (origin object, SV).
class SVChangeCallback : public OV4::ObjectCallback {
public:
    explicit SVChangeCallback(Log& log) : _log(log) {}
    void onSvChange(OV4::KivObject& origin, OV4::SVBase& sv, bool changed,
                    OV4::GlobalAddress const& requester) override {
        if (_log.wants())
            _log.entries.push_back("callback " + std::to_string(origin.getObjectId()) + "/" +
                                   std::to_string(sv.getId()) + " " + changedText(changed) +
                                   userOf(requester));
    }

private:
    Log& _log;
};

/// The log as one line, emptied by the call.
inline std::string take(Log& log) {
    std::string all;
    for (auto const& entry : log.entries) all += (all.empty() ? "" : "; ") + entry;
    log.clear();
    return all;
}

// ============================================================================================
// Registrations
// ============================================================================================

/// Starts the core and registers the three classes, each read from its definition stream, and the
/// creator of class 100; shuts the core down when it goes. `gainScript` converts Gain on its way to
/// the amp.
struct Registrations {
    explicit Registrations(OV4::KivString const& gainScript = "") {
        OV4::startup();
        OV4::KivObjectFactory::addStructure(
            CHANNEL, "Channel",
            *readStructure(
                {floatSV(1, 1606, "Gain", "Level", 0x10000, -80.0f, 10.0f, 0.0f),
                 sv<signed char>(2, 1600, "Mute", "", 0x10000, 0, &OV4::KivStream::writeKivByte, 0, 1, 0),
                 floatSV(3, 1506, "Meter", "", 0x2, -100.0f, 20.0f, 0.0f),
                 uwordAttribute(3, "Colour", 0, 15, 2), deviceAbstraction(1, AMP_TYPE, "Amp"),
                 binding("Gain", "Amp", "gain", gainScript), binding("Meter", "Amp", "level", ""),
                 named(8, "In", 1), named(9, "Out", 1),
                 singlePath({named(11, "In", 1), named(12, "Out", 1)})}));
        OV4::KivObjectFactory::addStructure(
            MIXER, "Mixer",
            *readStructure({floatSV(1, 1606, "Master", "", 0x10000, -80.0f, 10.0f, 0.0f),
                            child(CHANNEL, "Ch1"), child(CHANNEL, "Ch2")}));
        OV4::VDFactory::addStructure(CONSOLE, "Console", *readStructure({child(MIXER, "Mixer")}));
        OV4::KivObjectFactory::getCreatorsMap()[CHANNEL] = &creator;
    }
    ~Registrations() { OV4::shutdown(); }
    Registrations(Registrations const&) = delete;
    Registrations& operator=(Registrations const&) = delete;

    ChannelCreator creator;
};

// ============================================================================================
// Model
// ============================================================================================

constexpr unsigned int SEE = OV4::KivObject::PERMISSION_SEE;
constexpr unsigned int CHANGE_ATTRIBUTES = OV4::KivObject::PERMISSION_CHANGE_ATTRIBUTES;
constexpr unsigned int SV_READ = OV4::KivObject::PERMISSION_SV_READ;
constexpr unsigned int SV_SET = OV4::KivObject::PERMISSION_SV_SET;

/// A requester from another node of the network carrying a session.
inline OV4::NetObjectAddress requester(OV4::Session const& session) {
    OV4::NetObjectAddress address(99, 0, 0);
    address.getSession() = session;
    return address;
}

/// The users, one device built in the embedding order, the operator's VD callback and the log.
struct Model {
    explicit Model(OV4::KivString const& gainScript = "") : registrations(gainScript) {
        users.addUser(OV4::User("operator", "desk", 0xFFFFFFFF));
        users.addUser(OV4::User("guest", "look", 0xFFFFFFFF));
        operatorAddress = requester(users.login("operator", "desk"));
        guestAddress = requester(users.login("guest", "look"));

        device = std::make_unique<TestDevice>(log, amps, users);
        OV4::Node& node = *device->getNode();
        node.addVD(OV4::VDFactory::createVD(1, CONSOLE, "Console"));
        node.init(OV4::KivObjectSettings());
        node.initChildren();
        node.initDeviceAbstractions();
        node.pushSVs();
        grantPermissions(node);
        kiv().addPOCallback(OV4::LocalObjectAddress(1, 0), &callback, operatorAddress);
        log.clear();
    }

    /// Operator: see, change attributes, read and set everywhere; guest: see everything, read Ch1's
    /// Gain only.
    static void grantPermissions(OV4::Node& node) {
        std::vector<unsigned char> vdIds;
        node.getVDIds(vdIds, OV4::Admin);
        for (unsigned char vdId : vdIds) grantPermissions(*node.findVD(vdId, OV4::Admin));
        node.findObject(OV4::LocalObjectAddress(1, 2), OV4::Admin)
            ->getSecurity()
            .setSVUserPermissions(3, 1, SV_READ);
    }
    /// The object and every object below it.
    static void grantPermissions(OV4::KivObject& object) {
        object.getSecurity().setUserPermissions(2, SEE | CHANGE_ATTRIBUTES | SV_READ | SV_SET);
        object.getSecurity().setUserPermissions(3, SEE);
        std::vector<unsigned int> ids;
        object.getObjectIds(ids, OV4::Admin);
        for (unsigned int id : ids) {
            OV4::KivObject* child = object.findChildObject(id, OV4::Admin);
            if (child != &object) grantPermissions(*child);
        }
    }

    OV4::Node& node() { return *device->getNode(); }
    OV4::KivInterface& kiv() { return *device->getKivInterface(); }
    OV4::VD* vd() { return node().findVD(1, OV4::Admin); }
    OV4::KivObject* object(unsigned int id) {
        return node().findObject(OV4::LocalObjectAddress(1, id), OV4::Admin);
    }
    OV4::SVBase* sv(unsigned int objectId, unsigned short svId) {
        return node().findSV(OV4::LocalSVAddress(OV4::LocalObjectAddress(1, objectId), svId), OV4::Admin);
    }
    Amp& amp(unsigned int objectId) { return static_cast<Amp&>(*object(objectId)->findDeviceAbstraction(1)); }

    Registrations registrations;
    Log log;
    AmpFactory amps;
    OV4::SecurityManager users;
    OV4::NetObjectAddress operatorAddress;
    OV4::NetObjectAddress guestAddress;
    SVChangeCallback callback{log};
    std::unique_ptr<TestDevice> device;
};

}  // namespace e2e
