// One SV set travelling the change chain: a Float32 SV four levels deep, two object-wide callbacks
// on every level and a per-SV callback, validation on, requester user 2 holding an SV grant.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/objects/callbacks/ObjectCallback.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"

using namespace OV4;

namespace {

using Counter = objtest::CountingCallback;

// \\R, L1, L2, L3; SVs 5 and 6 on L3, each with its own callback.
struct Chain {
    Chain() : root("R", log), definition(0.f, 10.f, 0.f) {
        KivObject* parent = &root;
        for (unsigned int id = 1; id <= 3; ++id) {
            auto* child = new objtest::TestObject(id, "L" + std::to_string(id), log);
            parent->addChildPO(child);
            parent = child;
        }
        leaf = parent;
        definition.owner = leaf;
        for (unsigned short svId : {5, 6}) {
            leaf->addSV(std::make_unique<SV<float>>(svId, definition));
            leaf->getSecurity().setSVUserPermissions(2, svId, 0x30000);
            perSV.push_back(std::make_unique<Counter>(1, svId));
            leaf->addCallback(perSV.back().get());
        }
        for (KivObject* level = leaf;; level = level->getParentObject()) {
            for (int i = 0; i < 2; ++i) {
                wide.push_back(std::make_unique<Counter>(0, 0));
                level->addCallback(wide.back().get());
            }
            if (level == &root) break;
        }
        root.enableValidation(true);
    }
    objtest::Log log;
    objtest::TestRoot root;
    KivObject* leaf = nullptr;
    svtest::FakeDefinition<float> definition;
    std::vector<std::unique_ptr<Counter>> perSV;
    std::vector<std::unique_ptr<Counter>> wide;
};

void BM_SetSameSV(benchmark::State& state) {
    Chain chain;
    InternalAddress const user2(2);
    SVBase* sv = chain.leaf->findSV(5, Admin);
    double units = 0;
    for (auto _ : state) {
        sv->setValueFromUnits(units, user2, true);
        units = units > 9 ? 0 : units + 1;
    }
}
BENCHMARK(BM_SetSameSV);

void BM_SetAlternatingSVs(benchmark::State& state) {
    Chain chain;
    InternalAddress const user2(2);
    SVBase* svs[2] = {chain.leaf->findSV(5, Admin), chain.leaf->findSV(6, Admin)};
    double units = 0;
    unsigned int i = 0;
    for (auto _ : state) {
        svs[i++ & 1]->setValueFromUnits(units, user2, true);
        units = units > 9 ? 0 : units + 1;
    }
}
BENCHMARK(BM_SetAlternatingSVs);

}  // namespace
