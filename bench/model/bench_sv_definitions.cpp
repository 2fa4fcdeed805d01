// The definition stream of a class with 1,024 state-variable definitions, the sixteen value types in
// turn, in four channel groups of 256: writing the whole tree, and reading it back (each read also
// looks up every definition's control law).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "core/values/KivBlock.h"
#include "model/laws/ControlLawFactory.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/members/SVDefinition.h"

using namespace OV4;

namespace {

constexpr unsigned int kGroups = 4;
constexpr unsigned int kPerGroup = 256;

template <class T>
StructureMember* definition(unsigned short id, unsigned short classId) {
    // The last three arguments are value-initialised, which lets the same template serve numbers,
    // strings and blocks alike.
    return new SVDefinition<T>(id, classId, "SV" + std::to_string(id), "", 0x10000, 7, T(), T(), T());
}

// Picks the value type from the remainder, so id 22 gives 22 % 16 = 6, a float. A run of 256 ids
// holds each type 16 times. The default case can only be remainder 15. The caller receives a raw
// pointer and must hand it on or free it.
StructureMember* definitionOfType(unsigned short id) {
    switch (id % 16) {
        case 0:
            return definition<signed char>(id, 1500);
        case 1:
            return definition<unsigned char>(id, 1501);
        case 2:
            return definition<short>(id, 1502);
        case 3:
            return definition<unsigned short>(id, 1503);
        case 4:
            return definition<int>(id, 1504);
        case 5:
            return definition<unsigned int>(id, 1505);
        case 6:
            return definition<float>(id, 1606);
        case 7:
            return definition<double>(id, 1507);
        case 8:
            return definition<KivBlock>(id, 1508);
        case 9:
            return definition<KivString>(id, 1509);
        case 10:
            return definition<long long>(id, 1510);
        case 11:
            return definition<unsigned long long>(id, 1511);
        case 12:
            return definition<KivBigBlock>(id, 1512);
        case 13:
            return definition<KivUnits>(id, 1513);
        case 14:
            return definition<KivPercent>(id, 1514);
        default:
            return definition<KivError>(id, 1515);
    }
}

/// The four groups under one parent, as a class definition holds them.
std::unique_ptr<MemberGroup> buildTree() {
    // The root has id 0 and the groups below take 1 to 4. Each has a count of 1.
    auto root = std::make_unique<MemberGroup>(GROUP_CHANNEL, 0, "Root", 1u, StartDelta(), StartDelta(),
                                              StartDelta(), StartDelta());
    for (unsigned int g = 0; g < kGroups; ++g) {
        auto* group = new MemberGroup(GROUP_BAND, g + 1, "Band", 1u, StartDelta(), StartDelta(), StartDelta(),
                                      StartDelta());
        // Ids continue from group to group, so they are unique across the tree: group index 2 and
        // i = 5 give 2 * 256 + 5 = 517. The highest is 1023, so the cast to unsigned short loses
        // nothing.
        for (unsigned int i = 0; i < kPerGroup; ++i)
            group->addMember(definitionOfType(static_cast<unsigned short>(g * kPerGroup + i)));
        root->addMember(group);
    }
    return root;
}

void BM_WriteSVDefinitions(benchmark::State& state) {
    // The registry is started before the tree is built and shut down only after the last pass.
    ControlLawFactory::startup();
    auto tree = buildTree();
    KivMemoryStream out(1 << 20);
    for (auto _ : state) {
        // Each pass starts from an empty stream, so the bytes counter read after the loop is the
        // size of one tree.
        out.clear();
        StructureMember::serializeMember(out, *tree);
        benchmark::DoNotOptimize(out.getSize());
    }
    state.counters["bytes"] = out.getSize();
    ControlLawFactory::shutdown();
}
BENCHMARK(BM_WriteSVDefinitions)->Unit(benchmark::kMicrosecond);

void BM_ReadSVDefinitions(benchmark::State& state) {
    ControlLawFactory::startup();
    KivMemoryStream written(1 << 20);
    // The temporary tree lives until the end of this statement, so only its written form remains
    // for the loop.
    StructureMember::serializeMember(written, *buildTree());
    // Kept apart from the stream so that every pass can be given the same input again.
    std::vector<unsigned char> const bytes = written.getBytes();
    KivMemoryStream in(1 << 20);
    for (auto _ : state) {
        // Refilling the stream copies the bytes once; the read dominates.
        in.clear();
        in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // The pointer returned is owned here, so the whole tree is freed at the end of each pass,
        // within the timed body. The result therefore covers building and destroying the
        // definitions as well as parsing them.
        std::unique_ptr<StructureMember> read(StructureMember::deserializeMember(in));
        benchmark::DoNotOptimize(read.get());
    }
    ControlLawFactory::shutdown();
}
BENCHMARK(BM_ReadSVDefinitions)->Unit(benchmark::kMicrosecond);

}  // namespace
