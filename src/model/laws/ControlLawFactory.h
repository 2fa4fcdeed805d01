// ControlLawFactory: the process-wide registry of control laws, by state-variable class id and by name.
//
// startup() builds and registers the 23 built-in laws (the type laws 1500-1515 and the named laws
// 1600-1612); shutdown() deletes every registered law and empties the registry. The registry owns its
// laws; lookups hand out borrowed pointers that stay valid until the law is replaced or shutdown()
// runs. No lock: startup and shutdown run during the library's start and stop, and in between the
// registry is only read.
#pragma once

#include <map>

#include "core/values/KivString.h"

namespace OV4 {

class ControlLawBase;  // a registered law; the typed ControlLaw<T> of its value type

class ControlLawFactory {
public:
    using IDMap = std::map<unsigned short, ControlLawBase*>;
    using NameMap = std::map<KivString, unsigned short>;

    ControlLawFactory() = delete;

    // --- Lifecycle ---
    /// Builds and registers the built-in laws; neither clears the registry first nor checks for a
    /// previous run (a second run replaces each built-in law).
    static void startup();
    /// Deletes every registered law and empties both maps.
    static void shutdown();

    // --- Registration: the registry owns `law` from the call on, even when the call throws ---
    /// Stores `law` under `id`, deleting the law held there before (unless it is `law` itself).
    static void addControlLaw(unsigned short id, ControlLawBase* law);
    /// As above, and makes `name` lead to `id`; names that led to `id` keep doing so.
    static void addControlLaw(unsigned short id, ControlLawBase* law, KivString const& name);

    // --- Lookup ---
    /// The law under `id` (null when null was registered); throws BadSVTypeException for an unknown id.
    static ControlLawBase* getControlLaw(unsigned short id);
    /// The law whose name is `name`, compared byte for byte; throws BadSVTypeException when unknown.
    static ControlLawBase* getControlLaw(KivString const& name);
    /// The id of `name`; throws BadSVTypeException (naming it) when unknown.
    static unsigned short getSVClassID(KivString const& name);

    /// The maps themselves, created on first use.
    static IDMap& getIDMap();
    static NameMap& getNameMap();
};

}  // namespace OV4
