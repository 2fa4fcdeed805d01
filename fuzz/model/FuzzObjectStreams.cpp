// Feeds arbitrary bytes to the readers of the object tree: an even first byte reads a node (its VDs
// and their trees) into a device, an odd one a processing object below a VD of that device. The
// device has a few registered classes and a block type. Only model failures may come out and
// nothing may leak; after a failed object read its VD's index holds none of the objects read. What
// reads must write, and a node written after a read must read back to the same bytes. Built with
// RZ4_FUZZ_SCRIPTING the scripting host is started and knows the device's node, so the conditions,
// expressions and binding scripts read from the data run as code; otherwise they run none.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/TypedObjectCreators.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterDefinitionBase.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/VDFactory.h"

namespace {

class LevelDefinition : public OV4::DAParameterDefinitionBase {
public:
    LevelDefinition() : DAParameterDefinitionBase(0x00050001, "level", 0, 1, 4, "", "") {}
    OV4::DAParameterBase* createParameter() override {
        return new OV4::DAParameter<float>(getId(), getName(), 0, 0, -100.f, 100.f, 0.f, 1, 4, "", "");
    }
};

/// A device with VD 0 and VD 1 "Mixer" holding object 1, and a type-5 block factory.
struct FuzzDevice : OV4::Device {
    FuzzDevice() : OV4::Device(7, 33, 0, "Fuzz") {
        auto* type = new OV4::DeviceAbstractionInterface(5, "EQ");
        type->addParameterDefinition(new LevelDefinition());
        getDeviceAbstractionFactory()->addInterface(type);
        OV4::Node& node = *getNode();
        node.init(OV4::KivObjectSettings());
        mixer = OV4::VDFactory::createVD(1, 3, "Mixer");
        node.addVD(mixer);
        mixer->addChildPO(new OV4::KivObject(1, 12, "Strip", OV4::KivObjectStructure()));
        node.initChildren();
#ifdef RZ4_FUZZ_SCRIPTING
        OV4::ScriptManager::getScriptManager()->setNode(&node);
#endif
    }
    OV4::VD* mixer = nullptr;
};

/// With the host started, every SV of the tree is announced, so that the bindings read copy through
/// their scripts.
template <class Tree>
void announceAll(Tree& tree) {
#ifdef RZ4_FUZZ_SCRIPTING
    try {
        if constexpr (std::is_same_v<Tree, OV4::Node>)
            tree.pushSVs();
        else
            tree.pushSVs(true);
    } catch (OV4::OV4Exception const&) {
    }
#else
    (void)tree;
#endif
}

std::vector<unsigned char> written(OV4::Node const& node) {
    OV4::KivMemoryStream out(0);
    node.serialize(out);
    return out.getBytes();
}

/// The node that `bytes` read into, written again; a failure to read passes on.
std::vector<unsigned char> rewritten(std::vector<unsigned char> const& bytes) {
    FuzzDevice device;
    OV4::KivMemoryStream in(0);
    in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    device.getNode()->deserialize(in);
    return written(*device.getNode());
}

void readNode(OV4::KivMemoryStream& in) {
    std::vector<unsigned char> once;
    {
        FuzzDevice device;
        try {
            device.getNode()->deserialize(in);
        } catch (OV4::OV4Exception const&) {
            return;
        }
        once = written(*device.getNode());
        announceAll(*device.getNode());
    }
    // Arbitrary data may disagree with itself (an own address against the ids, say), so the first
    // writing may differ from the data; from there on reading and writing must agree.
    std::vector<unsigned char> const twice = rewritten(once);
    if (rewritten(twice) != twice) std::abort();
}

void readObject(OV4::KivMemoryStream& in) {
    FuzzDevice device;
    auto object = std::make_unique<OV4::KivObject>(static_cast<unsigned short>(12));
    object->setParentPO(device.mixer);
    try {
        object->deserialize(in, device);
    } catch (OV4::OV4Exception const&) {
        object.reset();
        // Only the object the device began with may be left in the index.
        for (unsigned int id = 2; id < 64; ++id)
            if (device.mixer->hasProcessingObject(id, OV4::Admin)) std::abort();
        return;
    }
    announceAll(*object);
    OV4::KivMemoryStream out(0);
    object->serialize(out);
    // The object is not registered with its VD: its subtree must leave the index before it goes.
    object->removeChildren();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OV4::registerTypedObjectCreators();
#ifdef RZ4_FUZZ_SCRIPTING
    OV4::ScriptManager::getScriptManager()->startup();
#endif
    OV4::KivObjectFactory::addStructure(12, "Plain", OV4::KivObjectStructure());
    OV4::KivObjectFactory::addStructure(40, "Strip", OV4::KivObjectStructure());
    OV4::VDFactory::addStructure(3, "Mixer", OV4::KivObjectStructure());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    OV4::KivMemoryStream in(0);
    if (size > 1) in.write(data + 1, static_cast<unsigned int>(size - 1));
    if (data[0] % 2 == 0)
        readNode(in);
    else
        readObject(in);
    return 0;
}
