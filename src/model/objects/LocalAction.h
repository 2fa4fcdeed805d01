// LocalAction: one entry of a venue table: what a virtual device recalls when its venue is recalled.
// The recall target is the id or the name, as the table's recall data type says. A plain value.
#pragma once

#include <utility>

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"

namespace OV4 {

struct LocalAction {
    // --- Action codes ---
    static constexpr unsigned int SVS_ONLY = 0;
    static constexpr unsigned int SUBSCRIPTIONS_ONLY = 1;
    static constexpr unsigned int SCENE = 2;
    static constexpr unsigned int SNAPSHOT = 3;
    static constexpr unsigned int PRESET = 4;
    static constexpr unsigned int VENUE = 5;
    static constexpr unsigned int DO_NOTHING = 6;

    LocalAction() = default;
    LocalAction(unsigned short recallId, KivString recallName, unsigned char vd, unsigned int code)
        : localRecallId(recallId), localRecallName(std::move(recallName)), vdId(vd), action(code) {}

    /// All four fields equal.
    bool operator==(LocalAction const& other) const;
    bool operator!=(LocalAction const& other) const { return !(*this == other); }

    /// The code's printed name; "Unknown !!" past DO_NOTHING.
    static char const* actionName(unsigned int code);
    /// Prints the target (id under UWord recall, else the name), the VD and the action's name.
    void print(KivDataType recallDataType) const;

    unsigned short localRecallId = 0;  ///< the target when the table recalls by id
    KivString localRecallName;         ///< the target when the table recalls by name
    unsigned char vdId = 0;
    unsigned int action = DO_NOTHING;  ///< stored as given; only validation refuses codes past 6
};

}  // namespace OV4
