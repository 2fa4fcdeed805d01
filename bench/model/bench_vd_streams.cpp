// A VD of 100 objects with 20 float SVs each, every object built from its class structure: the VD
// written to a memory stream, the form read back into a fresh VD of another device, and both.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "model/laws/ControlLawFactory.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/structure/KivObjectFactory.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/VDFactory.h"
#include "model/structure/members/SVDefinition.h"

using namespace OV4;

namespace {

constexpr unsigned int kObjects = 100;
constexpr unsigned short kSVs = 20;
constexpr unsigned short kClass = 50;

/// Registers the class, builds VD 1 of 100 objects on the device and removes the class at the end.
class Model {
public:
    Model() {
        ControlLawFactory::startup();
        KivObjectStructure structure;
        for (unsigned short id = 0; id < kSVs; ++id)
            structure.addMember(
                new SVDefinition<float>(id, 1506, "SV" + std::to_string(id), "", 0x10000, 7, -10, 10, 0));
        KivObjectFactory::addStructure(kClass, "Channel", structure);
        Node& node = *device.getNode();
        node.init(KivObjectSettings());
        vd = VDFactory::createVD(1, 3, "Mixer");
        node.addVD(vd);
        node.initChildren();
        for (unsigned int id = 1; id <= kObjects; ++id) {
            KivObject* object =
                KivObjectFactory::createProcessingObject(id, kClass, "Ch" + std::to_string(id), true);
            vd->addChildPO(object);
            object->init(KivObjectSettings());
        }
    }
    ~Model() {
        KivObjectFactory::removeStructure(kClass);
        ControlLawFactory::shutdown();
    }

    /// A fresh VD of the reading device, read from `in`; the caller owns it.
    std::unique_ptr<VD> read(KivMemoryStream& in) {
        auto copy = std::make_unique<VD>(3);
        copy->setParentNode(reader.getNode());
        copy->deserialize(in);
        return copy;
    }

    Device device{1, 33, 0, "Unit"};
    Device reader{2, 34, 0, "Reader"};
    VD* vd = nullptr;
};

void BM_WriteVD(benchmark::State& state) {
    Model model;
    for (auto _ : state) {
        KivMemoryStream out(1 << 16);
        model.vd->serialize(out);
        benchmark::DoNotOptimize(out.getSize());
    }
}
BENCHMARK(BM_WriteVD)->Unit(benchmark::kMillisecond);

void BM_ReadVD(benchmark::State& state) {
    Model model;
    KivMemoryStream form(1 << 16);
    model.vd->serialize(form);
    std::vector<unsigned char> const bytes = form.getBytes();
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        KivMemoryStream in(0);
        in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
        std::unique_ptr<VD> copy = model.read(in);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_ReadVD)->Unit(benchmark::kMillisecond);

void BM_RoundTripVD(benchmark::State& state) {
    Model model;
    for (auto _ : state) {
        KivMemoryStream stream(1 << 16);
        model.vd->serialize(stream);
        std::unique_ptr<VD> copy = model.read(stream);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_RoundTripVD)->Unit(benchmark::kMillisecond);

}  // namespace
