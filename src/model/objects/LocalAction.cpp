#include "model/objects/LocalAction.h"

#include "core/Diagnostics.h"
#include "core/PeerText.h"

namespace OV4 {

bool LocalAction::operator==(LocalAction const& other) const {
    return localRecallId == other.localRecallId && localRecallName == other.localRecallName &&
           vdId == other.vdId && action == other.action;
}

char const* LocalAction::actionName(unsigned int code) {
    static char const* const names[] = {"SVs Only", "Subscriptions Only", "Scene", "Snapshot", "Preset",
                                        "Venue",    "Do Nothing"};
    return code <= DO_NOTHING ? names[code] : "Unknown !!";
}

void LocalAction::print(KivDataType recallDataType) const {
    if (recallDataType == KIV_UWORD)
        diag::infof("\tLocal Recall Id = %d\n", localRecallId);
    else
        diag::infof("\tLocal Recall String = '%s'\n", PeerText::escaped(localRecallName).c_str());
    diag::infof("\tVD Id = %d\n", vdId);
    diag::infof("\tLocal Action = %s\n", actionName(action));
}

}  // namespace OV4
