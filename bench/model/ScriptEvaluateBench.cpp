// Time to evaluate "band(Chan, 3) + floor(id / 2)" as a count or condition is evaluated during
// expansion: over a three-context chain (a member group with Chan, a member with no variables, the
// object with id), compiling the chunk afresh each time. Target: under 10 us per evaluation.
#include <benchmark/benchmark.h>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ScriptVariableContext.h"

namespace {

class Context : public OV4::ScriptVariableContext {
public:
    Context(char const* name, double value, ScriptVariableContext* parent)
        : _name(name ? name : ""), _value(value), _parent(parent) {}
    bool hasVariable(OV4::KivString const& name) override { return !_name.empty() && name == _name; }
    OV4::KivValue getVariable(OV4::KivString const&) override { return OV4::KivValue(_value); }
    ScriptVariableContext* getParentContext() override { return _parent; }

private:
    OV4::KivString _name;
    double _value;
    ScriptVariableContext* _parent;
};

void BM_EvaluateOverContextChain(benchmark::State& state) {
    auto* host = OV4::ScriptManager::getScriptManager();
    host->startup();
    Context object("id", 21, nullptr);
    Context member(nullptr, 0, &object);
    Context group("Chan", 7, &member);
    const OV4::KivString expression = "band(Chan, 3) + floor(id / 2)";
    double result = 0;
    for (auto _ : state) {
        result = host->evaluate(expression, &group, -1.0);
        benchmark::DoNotOptimize(result);
    }
    if (result != 13) state.SkipWithError("wrong result");
}
BENCHMARK(BM_EvaluateOverContextChain)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
