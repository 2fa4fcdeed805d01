// Stand-ins shared by the object-tree suites: a structure that reports its end, objects that log,
// and a root that plays the virtual device (id 0, its own parent and child, an index of its tree).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "core/streams/ObjectOutput.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/objects/errors/BadObjectException.h"
#include "model/structure/KivObjectStructureBase.h"

namespace objtest {

/// The requester of address 2: the tests grant and deny it permissions to see what it may reach.
inline const OV4::InternalAddress user2(2);

using Log = std::vector<std::string>;

/// A class structure whose copies log "structure <label>" when they are deleted.
class FakeStructure : public OV4::KivObjectStructureBase {
public:
    FakeStructure(Log& log, std::string label, bool copy = false)
        : _log(log), _label(std::move(label)), _copy(copy) {}
    ~FakeStructure() override {
        if (_copy) _log.push_back("structure " + _label);
    }

    KivObjectStructureBase* cloneStructure() const override { return new FakeStructure(_log, _label, true); }
    void init(OV4::KivObject*, OV4::DeviceAbstractionFactory*, OV4::LocalObjectAddress const&,
              OV4::KivObjectSettings const&,
              std::map<OV4::LocalDeviceAbstractionAddress, OV4::DeviceAbstraction*> const&) override {}
    void generateSVName(unsigned short, OV4::KivString&) override {}
    unsigned short findSV(OV4::KivString const&) override { return 0; }
    bool hasSV(OV4::KivString const&) override { return false; }
    void serializeSV(OV4::KivStream&, OV4::SVBase const&) override {}
    OV4::SVBase* deserializeSV(OV4::KivStream&) override { return nullptr; }
    void serializeStructure(OV4::KivStream&) override {}
    void deserializeStructure(OV4::KivStream&, OV4::KivObject*) override {}
    OV4::KivValue getProperty(OV4::KivString const&, OV4::KivValue const& fallback) const override {
        return fallback;
    }
    void getProperties(std::map<OV4::KivString, OV4::KivValue>& out) const override { out.clear(); }

private:
    Log& _log;
    std::string _label;
    bool _copy;
};

/// An object of class 12 that logs its deletion ("delete <name>") and its ticks ("tick <name>").
class TestObject : public OV4::KivObject {
public:
    TestObject(unsigned int id, OV4::KivString const& name, Log& log)
        : OV4::KivObject(id, 12, name, FakeStructure(log, name)), _log(log) {}
    ~TestObject() override { _log.push_back("delete " + getName()); }
    void timerTick(unsigned int ticks) override {
        _log.push_back("tick " + getName());
        OV4::KivObject::timerTick(ticks);
    }

private:
    Log& _log;
};

/// Plays the virtual device: id 0 listed under itself, path "\\" + name, address (device 7, VD 1),
/// no parent context, its own test device (id 7) as the tree's device. It ends the child notices,
/// logging them, and keeps an index of its whole tree through them, so lookups by id on it find
/// objects at any depth; the index refuses a taken id.
class TestRoot : public OV4::KivObject {
public:
    TestRoot(OV4::KivString const& name, Log& log)
        : OV4::KivObject(0, 1, name, FakeStructure(log, name)), _log(log) {
        addChildPO(this);
        _log.clear();
    }

    OV4::ScriptVariableContext* getParentContext() override { return nullptr; }
    void addPath(OV4::KivStringOStream& out) override { out << "\\\\" << getName(); }
    void getNetAddress(OV4::NetObjectAddress& address) override { address = OV4::NetObjectAddress(7, 1, 0); }
    OV4::Device* getDevice() override { return &device; }

    void onChildObjectCreated(OV4::KivObject* child) override {
        _log.push_back("created " + child->getName());
        _index[child->getObjectId()] = child;
    }
    void onChildObjectDestroyed(OV4::KivObject* child) override {
        _log.push_back("destroyed " + child->getName());
        _index.erase(child->getObjectId());
    }
    void onChildObjectIdChanged(unsigned int oldId, unsigned int newId) override {
        _log.push_back("renumbered " + std::to_string(oldId) + " " + std::to_string(newId));
        auto it = _index.find(oldId);
        if (_index.count(newId)) throw OV4::BadObjectException(newId);
        OV4::KivObject* object = it->second;
        _index.erase(it);
        _index[newId] = object;
    }
    void onChildObjectNameChanged(OV4::KivString const& oldName, OV4::KivString const& newName) override {
        _log.push_back("renamed " + oldName + " " + newName);
    }

    OV4::KivObject* findChildObject(unsigned int id, OV4::GlobalAddress const& requester) override {
        auto it = _index.find(id);
        if (!checkPermissions(requester, 1) || it == _index.end() ||
            !it->second->checkPermissions(requester, 1))
            throw OV4::BadObjectException(id);
        return it->second;
    }
    using OV4::KivObject::findChildObject;
    bool hasProcessingObject(unsigned int id, OV4::GlobalAddress const& requester) override {
        auto it = _index.find(id);
        return checkPermissions(requester, 1) && it != _index.end() &&
               it->second->checkPermissions(requester, 1);
    }
    using OV4::KivObject::hasProcessingObject;

    std::map<unsigned int, OV4::KivObject*> const& index() const { return _index; }

    OV4::Device device{7, 0, 0, "Unit"};

private:
    Log& _log;
    std::map<unsigned int, OV4::KivObject*> _index;
};

/// Counts the changes and validations it sees, without allocating; type 0 and SV id 0 make it
/// object-wide, type 1 watches one SV.
struct CountingCallback : OV4::ObjectCallback {
    CountingCallback(unsigned int type, unsigned short svId) : type(type), svId(svId) {}
    void onSvChange(OV4::KivObject&, OV4::SVBase&, bool, OV4::GlobalAddress const&) override { ++calls; }
    void onSvValidate(OV4::KivObject&, OV4::SVBase&, OV4::KivValue&, OV4::GlobalAddress const&) override {
        ++calls;
    }
    unsigned int getType() const override { return type; }
    unsigned short getSVId() const override { return svId; }
    unsigned int type;
    unsigned short svId;
    long calls = 0;
};

/// Collects the debug lines of every object ("<object id>: <text>") while it lives.
class RecordingHandler : public OV4::ObjectOutputHandler {
public:
    RecordingHandler() { OV4::ObjectOutput::_handler = this; }
    ~RecordingHandler() override { OV4::ObjectOutput::_handler = &OV4::ObjectOutput::_defaultHandler; }
    void handleText(OV4::ObjectOutputType, unsigned int id, std::string const& text) override {
        lines.push_back(std::to_string(id) + ": " + text);
    }
    std::vector<std::string> lines;
};

/// A factory pointer for a device that is stored and compared, never followed.
inline OV4::DeviceAbstractionFactory* fakeFactory() {
    static int marker = 0;
    return static_cast<OV4::DeviceAbstractionFactory*>(static_cast<void*>(&marker));
}

/// The root's log as one line, emptied by the call.
inline std::string take(Log& log) {
    std::string all;
    for (auto const& entry : log) all += (all.empty() ? "" : ", ") + entry;
    log.clear();
    return all;
}

}  // namespace objtest
