// CallbackCompare: the order of an object's callback registry: by type, then by SV id, both
// ascending. Object-wide callbacks (0, 0) come first.
#pragma once

namespace OV4 {

class ObjectCallback;  // an ordered callback

struct CallbackCompare {
    bool operator()(ObjectCallback const* a, ObjectCallback const* b) const;
};

}  // namespace OV4
