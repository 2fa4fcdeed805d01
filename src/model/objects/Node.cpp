#include "model/objects/Node.h"

#include <memory>

#include "core/addresses/GlobalAddress.h"
#include "core/addresses/InternalAddress.h"
#include "core/addresses/LocalAttributeAddress.h"
#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/addresses/LocalObjectAddress.h"
#include "core/addresses/LocalSVAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "core/streams/KivStream.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Scene.h"
#include "model/objects/VD.h"
#include "model/objects/errors/BadVDException.h"
#include "model/objects/errors/ParentDeviceNotSetException.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/VDFactory.h"
#include "model/sv/Attribute.h"
#include "model/sv/SVBase.h"

namespace OV4 {

namespace {

KivString loweredName(KivString text) {
    text.toLower();
    return text;
}

bool grantsSee(VD const* vd, GlobalAddress const& requester) {
    return vd != nullptr && vd->checkPermissions(requester, KivObject::PERMISSION_SEE);
}

/// Adds attribute T with empty limits (strings and blocks have no range).
template <class T>
void addUnbounded(VD& vd, unsigned short id, char const* name, T value, KivObjectSettings const& settings) {
    vd.addAttribute(std::make_unique<Attribute<T>>(id, name, T(), T(), std::move(value), nullptr), settings);
}

template <class T>
void addRanged(VD& vd, unsigned short id, char const* name, T max, T value,
               KivObjectSettings const& settings) {
    vd.addAttribute(std::make_unique<Attribute<T>>(id, name, T(0), max, value, nullptr), settings);
}

}  // namespace

Node::Node(unsigned short nodeAddress, unsigned short nodeManagerClassId)
    : _nodeAddress(nodeAddress), _nodeManagerClassId(nodeManagerClassId) {
    _venueTable.setParentNode(this);
}

Node::Node() = default;

Node::~Node() {
    deleteVDs();
}

void Node::deleteVDs() {
    // Taken out one at a time: a VD's teardown may reach hooks that ask the node for its VDs.
    while (!_vdsById.empty()) {
        VD* vd = _vdsById.begin()->second;
        unregister(vd);
        delete vd;
    }
}

// --- Device and address ---

Device* Node::getDevice() {
    if (!_device) throw ParentDeviceNotSetException();
    return _device;
}

void Node::getNetAddress(NetObjectAddress& address) {
    NetObjectAddress own(_nodeAddress, 0, 0);
    own.getSession() = address.getSession();
    address = own;
}

// --- Virtual devices ---

void Node::addVD(VD* vd) {
    unsigned char const id = vd->getVDId();
    if (_vdTable[id]) throw BadVDException(id);
    _vdsById[id] = vd;
    _vdTable[id] = vd;
    _vdsByName[vd->getName()] = vd;
    vd->setParentNode(this);
}

void Node::removeVD(unsigned char id) {
    VD* vd = _vdTable[id];
    if (!vd) throw BadVDException(id);
    vd->removeChildren();
    unregister(vd);
    delete vd;
}

void Node::unregister(VD* vd) {
    unsigned char const id = vd->getVDId();
    _vdsById.erase(id);
    _vdTable[id] = nullptr;
    // Another VD may hold the same name (addVD tests only ids); its entry must survive.
    auto named = _vdsByName.find(vd->getName());
    if (named != _vdsByName.end() && named->second == vd) _vdsByName.erase(named);
}

VD* Node::findVD(unsigned char id, GlobalAddress const& requester) {
    VD* vd = _vdTable[id];
    if (!grantsSee(vd, requester)) throw BadVDException(id);
    return vd;
}

bool Node::hasVD(unsigned char id, GlobalAddress const& requester) {
    return grantsSee(_vdTable[id], requester);
}

VD* Node::vdNamedLowered(KivString const& name) const {
    KivString const wanted = loweredName(name);
    for (auto const& entry : _vdsByName)
        if (loweredName(entry.first) == wanted) return entry.second;
    return nullptr;
}

VD* Node::findVD(KivString const& name, GlobalAddress const& requester, bool caseSensitive) {
    if (caseSensitive) {
        auto it = _vdsByName.find(name);
        if (it != _vdsByName.end() && grantsSee(it->second, requester)) return it->second;
        throw BadVDException(name);
    }
    KivString const wanted = loweredName(name);
    for (auto const& entry : _vdsByName)
        if (loweredName(entry.first) == wanted && grantsSee(entry.second, requester)) return entry.second;
    throw BadVDException(name);
}

bool Node::hasVD(KivString const& name, GlobalAddress const& requester, bool caseSensitive) {
    if (caseSensitive) {
        auto it = _vdsByName.find(name);
        return it != _vdsByName.end() && grantsSee(it->second, requester);
    }
    return grantsSee(vdNamedLowered(name), requester);
}

VD* Node::getNodeManagerVD() {
    if (!_vdTable[0]) throw BadVDException(static_cast<unsigned char>(0));
    return _vdTable[0];
}

void Node::getVDIds(std::vector<unsigned char>& ids, GlobalAddress const& requester) {
    ids.clear();
    for (auto const& entry : _vdsById)
        if (grantsSee(entry.second, requester)) ids.push_back(entry.first);
}

// --- Local addresses ---

KivObject* Node::findObject(LocalObjectAddress const& address, GlobalAddress const& requester) {
    return findVD(address.vdId, requester)->findChildObject(address.objectId, requester);
}

SVBase* Node::findSV(LocalSVAddress const& address, GlobalAddress const& requester) {
    return findObject(address.object, requester)->findSV(address.svId, requester);
}

AttributeBase* Node::findAttribute(LocalAttributeAddress const& address, GlobalAddress const& requester) {
    return findObject(address.object, requester)->findAttribute(address.attributeId);
}

bool Node::poExists(LocalObjectAddress const& address, GlobalAddress const& requester) {
    return hasVD(address.vdId, requester) &&
           _vdTable[address.vdId]->hasProcessingObject(address.objectId, requester);
}

bool Node::svExists(LocalSVAddress const& address, GlobalAddress const& requester) {
    return poExists(address.object, requester) &&
           findObject(address.object, requester)->hasSV(address.svId, requester);
}

bool Node::attributeExists(LocalAttributeAddress const& address) {
    return poExists(address.object, Admin) &&
           findObject(address.object, Admin)->hasAttribute(address.attributeId);
}

DeviceAbstraction* Node::findDA(LocalDeviceAbstractionAddress const& address) {
    return findObject(address.object, Admin)->findDeviceAbstraction(address.daId);
}

bool Node::daExists(LocalDeviceAbstractionAddress const& address) {
    return poExists(address.object, Admin) &&
           findObject(address.object, Admin)->hasDeviceAbstraction(address.daId);
}

// --- Initialisation ---

void Node::init(KivObjectSettings const& settings) {
    if (!_vdTable[0]) {
        std::unique_ptr<VD> vd(VDFactory::createVD(0, _nodeManagerClassId, "Node"));
        addVD(vd.get());
        vd.release();
    }
    addDefaultNodeAttributes(settings);
}

void Node::addDefaultNodeAttributes(KivObjectSettings const& settings) {
    VD& vd = *getNodeManagerVD();
    addUnbounded(vd, 3, "Serial_Number", KivBlock::fromString("UNKNOWN_SERIAL_NUMBER"), settings);
    addUnbounded(vd, 4, "Software_Version", KivString("UNKNOWN"), settings);
    addRanged<unsigned short>(vd, 5, "Access_Rights", 0xFFFF, 0, settings);
    addRanged<unsigned char>(vd, 6, "Hop_Count", 255, 8, settings);
    addRanged<unsigned short>(vd, 7, "Venue_Table_Size", 0xFFFF, 64, settings);
    addUnbounded(vd, 8, "User_Name_A", KivString("A"), settings);
    addUnbounded(vd, 9, "User_Name_B", KivString("B"), settings);
    addUnbounded(vd, 10, "User_Name_C", KivString("C"), settings);
    addUnbounded(vd, 11, "User_Name_D", KivString("D"), settings);
    addUnbounded(vd, 12, "User_Password_A", KivBlock(), settings);
    addUnbounded(vd, 13, "User_Password_B", KivBlock(), settings);
    addUnbounded(vd, 14, "User_Password_C", KivBlock(), settings);
    addUnbounded(vd, 15, "User_Password_D", KivBlock(), settings);
    addRanged<unsigned char>(vd, 16, "Address_Mode", 255, 1, settings);
    addUnbounded(vd, 17, "Administrator_Password", KivBlock(), settings);
    addRanged<unsigned int>(vd, 18, "User_Function_Permissions A", 0xFFFFFFFF, 0xFFFFFFFF, settings);
    addRanged<unsigned int>(vd, 19, "User_Function_Permissions B", 0xFFFFFFFF, 0xFFFFFFFF, settings);
    addRanged<unsigned int>(vd, 20, "User_Function_Permissions C", 0xFFFFFFFF, 0xFFFFFFFF, settings);
    addRanged<unsigned int>(vd, 21, "User_Function_Permissions D", 0xFFFFFFFF, 0xFFFFFFFF, settings);
    addUnbounded(vd, 22, "Configuration_State", KivBlock(), settings);
    addRanged<unsigned int>(vd, 23, "Node_State", 0xFFFFFFFF, 0, settings);
}

// --- Walks ---

std::vector<unsigned char> Node::vdIdsNow() const {
    std::vector<unsigned char> ids;
    ids.reserve(_vdsById.size());
    for (auto const& entry : _vdsById) ids.push_back(entry.first);
    return ids;
}

void Node::initChildren() {
    for (unsigned char id : vdIdsNow()) {
        // A VD initialised by an earlier walk, or read from a stream, has its built-in attribute 0
        // already, and a second init would fail on it.
        if (VD* vd = stillHeld(id); vd && !vd->hasAttribute(0)) vd->init(KivObjectSettings());
        if (VD* vd = stillHeld(id)) vd->initChildren();
    }
}

template <class Step>
void Node::eachVD(Step step) {
    for (unsigned char id : vdIdsNow())
        if (VD* vd = stillHeld(id)) step(*vd);
}

void Node::reinit() {
    eachVD([](VD& vd) { vd.reinit(); });
}

void Node::initDeviceAbstractions() {
    eachVD([](VD& vd) { vd.initDeviceAbstractions(true); });
}

void Node::pushSVs() {
    eachVD([](VD& vd) { vd.pushSVs(true); });
}

void Node::destroy() {
    eachVD([](VD& vd) { vd.removeChildren(); });
}

void Node::enableValidation(bool enabled) {
    eachVD([enabled](VD& vd) { vd.enableValidation(enabled); });
}

void Node::addToScene(Scene& scene) {
    eachVD([&scene](VD& vd) { vd.addToScene(scene); });
}

void Node::timerTick(unsigned int ticks) {
    eachVD([ticks](VD& vd) { vd.timerTick(ticks); });
}

// --- Scenes ---

void Node::recallScene(Scene const& scene, GlobalAddress const& requester) {
    enableValidation(false);
    try {
        for (auto const& entry : scene.getValues())
            findSV(entry.first, requester)->setValueFromKivValue(entry.second, requester, true);
    } catch (...) {
        enableValidation(true);
        throw;
    }
    enableValidation(true);
}

void Node::storeScene(Scene& scene) {
    for (auto& entry : scene.getValues())
        entry.second = findSV(entry.first, Admin)->getValueAsKivValue(Admin, true);
}

// --- Changes leaving a VD: a node outside any device ends them, as an object without parent does ---

void Node::onVdPoSvChange(VD& vd, KivObject& object, SVBase& sv, bool changed,
                          GlobalAddress const& requester) {
    if (_device) _device->onSvChange(vd, object, sv, changed, requester);
}

void Node::onVdPoAttributeChange(VD& vd, KivObject& object, unsigned short attributeId,
                                 AttributeBase& attribute, GlobalAddress const& requester) {
    if (_device) _device->onAttributeChange(vd, object, attributeId, attribute, requester);
}

void Node::onVdPoSvAttributeChange(VD& vd, KivObject& object, SVBase& sv, unsigned short attributeId,
                                   GlobalAddress const& requester) {
    if (_device) _device->onSvAttributeChange(vd, object, sv, attributeId, requester);
}

void Node::onVdPoPortChange(VD& vd, KivObject& object, KivObjectPort& port, GlobalAddress const& requester) {
    if (_device) _device->onPortChange(vd, object, port, requester);
}

void Node::onVdPoParameterChange(VD& vd, KivObject& object, unsigned int daId, unsigned int parameterId,
                                 DAParameterIndex const& index, DAParameterBase& parameter) {
    if (_device) _device->onParameterChange(vd, object, daId, parameterId, index, parameter);
}

void Node::onVenueTableChange() {
    if (_device) _device->onVenueTableChange();
}

// --- Stream form ---

void Node::serialize(KivStream& out) const {
    out.writeKivUWord(_nodeAddress);
    out.writeKivUWord(_nodeManagerClassId);
    _venueTable.serialize(out);
    out.writeKivULong(static_cast<unsigned int>(_vdsById.size()));
    for (auto const& entry : _vdsById) {
        out.writeKivUWord(entry.second->getClassId());
        entry.second->serialize(out);
    }
}

void Node::deserialize(KivStream& in) {
    // Shared with the VDs' objects and structures.
    StructureBudget budget(StructureBudget::READ);
    deleteVDs();
    _nodeAddress = in.readKivUWord();
    _nodeManagerClassId = in.readKivUWord();
    _venueTable.deserialize(in);
    unsigned int const count = in.readKivULong();
    for (unsigned int i = 0; i < count; ++i) {
        StructureBudget::take(StructureBudget::READ);
        std::unique_ptr<VD> vd(VDFactory::createVD(in.readKivUWord()));
        vd->setParentNode(this);
        vd->deserialize(in);
        // A repeated id would leave the earlier VD unowned.
        addVD(vd.get());
        vd.release();
    }
}

}  // namespace OV4
