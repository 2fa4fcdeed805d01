// One onSvChange of an object script: the class's onSvChange reads SV 1 of its object and sets SV 2
// to that value, both through the object C functions, with SV 1 alternating between two values so
// that every set changes SV 2. Target: under 10 us per call.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/addresses/InternalAddress.h"
#include "model/scripting/ObjectScript.h"
#include "model/scripting/ScriptManager.h"
#include "model/scripting/ScriptedProcessingObject.h"
#include "model/sv/SV.h"
#include "tests/model/sv/SVTestSupport.h"

using namespace OV4;

namespace {

char const kScript[] = R"(
local class = QMT.AddObjectClass(12)
function class:onSvChange(sv, value) self:setSv(2, self:getSv(1)) end
)";

void BM_RunOnSvChange(benchmark::State& state) {
    ScriptManager* host = ScriptManager::getScriptManager();
    host->startup();
    ObjectScript script(12, host->getVm());
    script.compileScript(kScript);
    ScriptedProcessingObject object(12);
    svtest::FakeDefinition<float> definition(0.f, 10.f, 0.f);
    definition.owner = &object;
    object.addSV(std::make_unique<SV<float>>(1, definition), "In");
    object.addSV(std::make_unique<SV<float>>(2, definition), "Out");
    host->objectCreated(&object, true);
    SVBase* in = object.findSV(1, Admin);
    SVBase* out = object.findSV(2, Admin);
    double value = 1;
    for (auto _ : state) {
        value = value == 1 ? 2.5 : 1;
        in->setValueFromUnits(value, Admin, false);
        script.runOnSvChange(&object, 1, in);
    }
    if (out->getValueAsUnits(Admin, false) != value) state.SkipWithError("onSvChange did not set SV 2");
    host->objectDestroyed(&object);
}
BENCHMARK(BM_RunOnSvChange);

}  // namespace

BENCHMARK_MAIN();
