// Writes through a device abstraction: setParameterFromDouble on an unlocked block, where every
// write reaches updateHardware (a counter) and the owner (which does nothing), and a batch of 1,000
// writes between lock and unlock, which reaches the hardware once.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/da/DAParameter.h"
#include "model/da/DAParameterDefinitionBase.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "tests/model/objects/ObjectTestSupport.h"

using namespace OV4;

namespace {

/// Eight gains, -1..1.
struct Gains : DAParameterDefinitionBase {
    Gains() : DAParameterDefinitionBase(1, "gains", 0, 8, 1, "", "") {}
    DAParameterBase* createParameter() override {
        return new DAParameter<float>(getId(), getName(), getFlags(), 0, -1.f, 1.f, 0.f, getWidth(),
                                      getHeight(), "", "");
    }
};

struct CountingBlock : DeviceAbstraction {
    using DeviceAbstraction::DeviceAbstraction;
    void updateHardware() override { ++updates; }
    long updates = 0;
};

/// A block of one 8 x 1 Float32 parameter under an owner that ignores its notices.
struct Fixture {
    Fixture() : type(5, "gains"), owner(1, 12, "owner", objtest::FakeStructure(log, "owner")) {
        type.addParameterDefinition(new Gains());
        block = std::make_unique<CountingBlock>(1, "block", type, nullptr);
        block->setParentPO(&owner);
    }
    objtest::Log log;
    DeviceAbstractionInterface type;
    KivObject owner;
    std::unique_ptr<CountingBlock> block;
    DAParameterIndex const elements[8] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
};

void BM_DASetParameterFromDouble(benchmark::State& state) {
    Fixture f;
    double x = 0;
    unsigned int i = 0;
    for (auto _ : state) {
        f.block->setParameterFromDouble(1, x, f.elements[i & 7]);
        ++i;
        x = x > 0.9 ? -0.9 : x + 0.01;
    }
    benchmark::DoNotOptimize(f.block->updates);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DASetParameterFromDouble);

void BM_DALockThousandWritesUnlock(benchmark::State& state) {
    Fixture f;
    double x = 0;
    for (auto _ : state) {
        f.block->lock();
        for (unsigned int i = 0; i < 1000; ++i) {
            f.block->setParameterFromDouble(1, x, f.elements[i & 7]);
            x = x > 0.9 ? -0.9 : x + 0.01;
        }
        f.block->unlock();
    }
    benchmark::DoNotOptimize(f.block->updates);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DALockThousandWritesUnlock);

}  // namespace
