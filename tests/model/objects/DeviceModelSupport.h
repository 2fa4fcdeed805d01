// A small device model shared by the node, virtual-device and device suites: a device that logs
// what reaches its hooks, its node with VD 0, and VD 1 "Mixer" holding Ch1 (object 1), which holds
// Gain (object 2); every object has float SVs on request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterIndex.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/VDFactory.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/SV.h"
#include "model/sv/SVBase.h"
#include "tests/model/sv/SVTestSupport.h"

namespace devtest {

using Log = std::vector<std::string>;

inline std::string where(OV4::VD& vd, OV4::KivObject& object) {
    return std::to_string(vd.getVDId()) + "/" + std::to_string(object.getObjectId());
}

/// Logs every hook: "sv 1/2/5", "attribute 1/2/4", "sv attribute 1/2/5/10", "parameter 1/2/3/4",
/// "port 1/2/In", "venue table".
class RecordingDevice : public OV4::Device {
public:
    RecordingDevice() : OV4::Device(7, 33, 0, "Unit") {}

    void onSvChange(OV4::VD& vd, OV4::KivObject& object, OV4::SVBase& sv, bool,
                    OV4::GlobalAddress const&) override {
        log.push_back("sv " + where(vd, object) + "/" + std::to_string(sv.getId()));
    }
    void onAttributeChange(OV4::VD& vd, OV4::KivObject& object, unsigned short id, OV4::AttributeBase&,
                           OV4::GlobalAddress const&) override {
        log.push_back("attribute " + where(vd, object) + "/" + std::to_string(id));
    }
    void onSvAttributeChange(OV4::VD& vd, OV4::KivObject& object, OV4::SVBase& sv, unsigned short id,
                             OV4::GlobalAddress const&) override {
        log.push_back("sv attribute " + where(vd, object) + "/" + std::to_string(sv.getId()) + "/" +
                      std::to_string(id));
    }
    void onParameterChange(OV4::VD& vd, OV4::KivObject& object, unsigned int daId, unsigned int parameterId,
                           OV4::DAParameterIndex const&, OV4::DAParameterBase&) override {
        log.push_back("parameter " + where(vd, object) + "/" + std::to_string(daId) + "/" +
                      std::to_string(parameterId));
    }
    void onPortChange(OV4::VD& vd, OV4::KivObject& object, OV4::KivObjectPort& port,
                      OV4::GlobalAddress const&) override {
        log.push_back("port " + where(vd, object) + "/" + port.getName());
    }
    void onVenueTableChange() override { log.push_back("venue table"); }

    Log log;
};

/// A generic object of class 12 on an empty structure.
inline OV4::KivObject* object(unsigned int id, OV4::KivString const& name) {
    return new OV4::KivObject(id, 12, name, OV4::KivObjectStructure());
}

/// The device, its node initialised (VD 0), and \\Mixer\Ch1\Gain, all initialised.
struct Model {
    Model() {
        node.init(OV4::KivObjectSettings());
        mixer = OV4::VDFactory::createVD(1, 3, "Mixer");
        node.addVD(mixer);
        ch1 = object(1, "Ch1");
        mixer->addChildPO(ch1);
        gain = object(2, "Gain");
        ch1->addChildPO(gain);
        node.initChildren();
        device.log.clear();
    }

    /// A float SV 0..10 of `owner`.
    OV4::SVBase& addSV(OV4::KivObject& owner, unsigned short id) {
        auto& definition =
            *definitions.emplace_back(std::make_unique<svtest::FakeDefinition<float>>(0.f, 10.f, 0.f));
        definition.owner = &owner;
        owner.addSV(std::make_unique<OV4::SV<float>>(id, definition));
        return *owner.findSV(id, OV4::Admin);
    }

    // Definitions outlive the device, whose SVs refer to them.
    std::vector<std::unique_ptr<svtest::FakeDefinition<float>>> definitions;
    RecordingDevice device;
    OV4::Node& node = *device.getNode();
    OV4::VD* mixer = nullptr;
    OV4::KivObject* ch1 = nullptr;
    OV4::KivObject* gain = nullptr;
};

}  // namespace devtest
