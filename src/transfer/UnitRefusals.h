// UnitRefusals: what a unit's negative reply to a step of an upload under a temporary name says
// about that way of uploading. A unit that hides dot-names or takes no rename says so in the codes
// of a refusal; a full disk, a quota, a busy file or a target that may not be replaced says
// something about this file or this moment, and the way stays good. Pure; any thread.
#pragma once

#include <string>

namespace unitrefusals {

/// The step of the way the reply answers.
enum class Step {
    StoreTemporary,  ///< the STOR under the temporary name
    RenameFrom,      ///< RNFR of the temporary, just written whole
    RenameTo,        ///< RNTO of the target's own name
};

/// What the refusal says of the way.
enum class Way {
    Open,        ///< nothing against the way: the upload fails with the unit's reply
    ThisUpload,  ///< the rename onto this target was refused: this upload goes under its own name
    Refused,     ///< the unit refuses the temporary name or the rename as such, for every upload
};

/// The meaning of `code` (with the reply line `reply`, "550 Permission denied.") to `step`.
Way wayAfter(Step step, long code, std::string const& reply);

}  // namespace unitrefusals
