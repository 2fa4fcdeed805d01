// The text of the exception a call throws, for tests that pin failure messages word for word.
#pragma once

#include <string>

#include "core/OV4Exception.h"

namespace testsupport {

/// The message of the E that `f` throws; "no exception" when it returns.
template <class E = OV4::OV4Exception, class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (E const& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace testsupport
