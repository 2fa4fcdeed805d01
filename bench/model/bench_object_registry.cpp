// SV lookups on a processing object: by id (answered from the one-entry cache) and by name with
// case ignored, among 1,000 SVs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"

using namespace OV4;

namespace {

struct Registry {
    explicit Registry(int count) : object(1, "Ch", log), definition(0.f, 1.f, 0.f) {
        definition.owner = &object;
        for (int i = 0; i < count; ++i)
            object.addSV(std::make_unique<SV<float>>(static_cast<unsigned short>(i), definition),
                         "Parameter" + std::to_string(i));
    }
    objtest::Log log;
    objtest::TestObject object;
    svtest::FakeDefinition<float> definition;
};

void BM_FindSVByIdRepeated(benchmark::State& state) {
    Registry registry(1000);
    InternalAddress const user2(2);
    registry.object.getSecurity().setUserPermissions(2, KivObject::PERMISSION_SV_READ);
    GlobalAddress const& requester = state.range(0) ? static_cast<GlobalAddress const&>(user2) : Admin;
    for (auto _ : state) benchmark::DoNotOptimize(registry.object.findSV(500, requester));
}
BENCHMARK(BM_FindSVByIdRepeated)->Arg(0)->Arg(1)->ArgName("user2");

void BM_FindSVByNameIgnoringCase(benchmark::State& state) {
    Registry registry(1000);
    KivString const wanted = "PARAMETER999";  // among the last in name order
    for (auto _ : state) benchmark::DoNotOptimize(registry.object.findSV(wanted, Admin, false));
}
BENCHMARK(BM_FindSVByNameIgnoringCase);

}  // namespace
