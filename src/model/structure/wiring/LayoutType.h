// LayoutType: how an internal layout of a processing object runs its signal: along one path through
// its elements, or wired automatically.
#pragma once

namespace OV4 {

enum LayoutType : unsigned int {
    LAYOUT_SINGLE_PATH = 0,
    LAYOUT_AUTO = 1,
};

}  // namespace OV4
