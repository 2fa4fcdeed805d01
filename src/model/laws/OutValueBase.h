// OutValueBase: the untyped half of a labelled end position of a control law (an "out value").
//
// An out value is a raw value below or at the law's minimum (or at or above its maximum) that shows a
// word in place of a number, such as a fader position labelled "Off". Laws keep their own copies.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class OutValueBase {
public:
    OutValueBase() = default;
    virtual ~OutValueBase() = default;
    OutValueBase(OutValueBase const&) = default;
    OutValueBase& operator=(OutValueBase const&) = default;

    /// The law has this end position; `value` and `label` count only while it is set.
    bool used = false;
    /// Shown in place of the number, and recognised in typed text.
    KivString label;
};

}  // namespace OV4
