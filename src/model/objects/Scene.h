// Scene: a snapshot of state-variable values keyed by their local address (VD id, object id, SV id),
// in address order. Objects hand it their SVs (addToScene); the node stores and recalls scenes from
// it. Owned by whoever builds it; used from the thread that drives the model.
#pragma once

#include <map>

#include "core/addresses/LocalSVAddress.h"
#include "core/values/KivValue.h"

namespace OV4 {

class SVBase;  // a state variable handed to the scene

class Scene {
public:
    using Values = std::map<LocalSVAddress, KivValue>;

    Scene() = default;
    virtual ~Scene() = default;
    Scene(Scene const&) = default;
    Scene& operator=(Scene const&) = default;

    /// Stores the SV's current value (read as Admin, without a read notice) under its address,
    /// replacing an earlier entry.
    virtual void add(SVBase& sv);

    Values& getValues() { return _values; }
    Values const& getValues() const { return _values; }

private:
    Values _values;
};

}  // namespace OV4
