// Building an object from its structure: a group "Chan" of 64 instances around 16 state-variable
// definitions (one of them only on even channels) and 2 attribute definitions; then the object's
// ~1,000 SVs framed by their definitions, written and read back.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/laws/ControlLawFactory.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/SVBase.h"

using namespace OV4;

namespace {

constexpr unsigned int kChannels = 64;
constexpr unsigned short kSVs = 16;

// Members take ids 0 to 15 for the SVs, then 16 and 17 for the attributes, all below the 32 given
// in the StartDelta. The group and its members are created with new and handed over through
// addMember; only the structure is returned as an owned pointer.
std::unique_ptr<KivObjectStructure> buildStructure() {
    auto structure = std::make_unique<KivObjectStructure>();
    auto* group = new MemberGroup(GROUP_CHANNEL, 1, "Chan", kChannels, StartDelta(0, 32), StartDelta(),
                                  StartDelta(), StartDelta());
    for (unsigned short id = 0; id < kSVs; ++id) {
        auto* sv = new SVDefinition<float>(id, 0, "SV" + std::to_string(id), "", 0x10000, 7, -10, 10, 0);
        // The variable in the condition is the group's name. Of 64 consecutive channels 32 are
        // even, so an object gets 15 * 64 + 32 = 992 SVs.
        if (id == 5) sv->setCondition("Chan % 2 == 0");
        group->addMember(sv);
    }
    group->addMember(new AttributeDefinition<unsigned short>(kSVs, "Level", 0, 100, 50));
    group->addMember(new AttributeDefinition<KivString>(kSVs + 1, "Label", "", "", "none"));
    structure->addMember(group);
    return structure;
}

/// Starts the law registry and the scripting host the condition needs, for one benchmark.
class Model {
public:
    // Must run before a structure is built or initialised. The destructor shuts down only the law
    // registry; the scripting host stays up, and startup is called on it again by the next Model.
    Model() {
        ControlLawFactory::startup();
        ScriptManager::getScriptManager()->startup();
    }
    ~Model() { ControlLawFactory::shutdown(); }
};

void initialise(KivObjectStructure& structure, KivObject& owner) {
    // An empty map: the owner is initialised without any device abstractions.
    static std::map<LocalDeviceAbstractionAddress, DeviceAbstraction*> const none;
    structure.init(&owner, nullptr, owner.getLocalAddress(), KivObjectSettings(), none);
}

void BM_InitObjectStructure(benchmark::State& state) {
    Model model;
    auto structure = buildStructure();
    std::vector<unsigned short> ids;
    for (auto _ : state) {
        auto owner = std::make_unique<KivObject>(12);
        initialise(*structure, *owner);
        // Creating and initialising the owner is timed; listing its ids and destroying it are not.
        // The explicit reset matters, because otherwise the owner would be freed at the end of the
        // body, after timing has resumed.
        state.PauseTiming();
        owner->getSVIds(ids, Admin);
        owner.reset();
        state.ResumeTiming();
    }
    state.counters["svs"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_InitObjectStructure)->Unit(benchmark::kMicrosecond);

/// An object built from the structure, with its SVs in id order.
struct BuiltObject {
    BuiltObject() {
        initialise(*structure, owner);
        std::vector<unsigned short> ids;
        owner.getSVIds(ids, Admin);
        for (unsigned short id : ids) svs.push_back(owner.findSV(id, Admin));
    }
    // Members are constructed in this order and destroyed in reverse: the model comes first so
    // that the laws and the scripting host are up before buildStructure runs, and they outlast the
    // structure and the owner. The pointers in svs are borrowed from the owner and must not be
    // deleted.
    Model model;
    std::unique_ptr<KivObjectStructure> structure = buildStructure();
    KivObject owner{12};
    std::vector<SVBase*> svs;
};

void BM_WriteFramedSVs(benchmark::State& state) {
    BuiltObject built;
    KivMemoryStream out(1 << 16);
    for (auto _ : state) {
        // Without this the passes would pile up in the stream, and the bytes counter would no
        // longer give the size of a single pass.
        out.clear();
        for (SVBase* sv : built.svs) built.structure->serializeSV(out, *sv);
        benchmark::DoNotOptimize(out.getSize());
    }
    state.counters["svs"] = static_cast<double>(built.svs.size());
    state.counters["bytes"] = out.getSize();
}
BENCHMARK(BM_WriteFramedSVs)->Unit(benchmark::kMicrosecond);

void BM_ReadFramedSVs(benchmark::State& state) {
    BuiltObject built;
    KivMemoryStream written(1 << 16);
    for (SVBase* sv : built.svs) built.structure->serializeSV(written, *sv);
    // A separate copy of the written form, from which the input stream is refilled for each pass.
    std::vector<unsigned char> const bytes = written.getBytes();
    KivMemoryStream in(1 << 16);
    std::vector<std::unique_ptr<SVBase>> read(built.svs.size());
    for (auto _ : state) {
        // The refill is inside the timed loop, so its copy is part of the result.
        in.clear();
        in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // There is one slot for each framed SV, so a pass reads exactly what was written. The slot
        // takes ownership of the new SV and frees the one from the pass before, so from the second
        // pass on that destruction is timed as well.
        for (auto& sv : read) sv.reset(built.structure->deserializeSV(in));
        benchmark::DoNotOptimize(read.back().get());
    }
    state.counters["svs"] = static_cast<double>(read.size());
}
BENCHMARK(BM_ReadFramedSVs)->Unit(benchmark::kMicrosecond);

}  // namespace
