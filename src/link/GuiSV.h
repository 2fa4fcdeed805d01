// GuiSV: the mirror of one state variable (or attribute) of one unit, as the interface sees it.
//
// Bound controls attach callbacks per aspect, read the last values received and ask the mirror to
// send changes; they never talk to the unit. Mirrors are made only by ControllerManager::getSV and
// shared by every binding of the same path on the same unit. GUI thread only; the implementation
// takes the manager's recursive mutex inside each call, so callbacks may call back into mirrors.
// TarnhollowConsoleGuiSV is the one implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "link/NetPath.h"
#include "link/SVAspectType.h"

/// The service a bound control asks for; kControlTypeFlags gives the mirror flags of each.
enum CONTROL_TYPE : int {
    CT_SUBSCRIBE = 0,                ///< plain subscription
    CT_SUBSCRIBE_NOTIFY_ALL = 1,     ///< plain subscription, every reply notified
    CT_METER_POLLED = 2,             ///< meter, polled continuously
    CT_METER_ON_REQUEST = 3,         ///< meter, polled when the control asks
    CT_METER_ON_REQUEST_NOTIFY = 4,  ///< the same, every reply notified
};

namespace Tarnhollow {

class GuiSV {
public:
    /// Called with the mirror and the aspect reported. The mirror identifies a callback by the
    /// address of this object and does not own it (GuiSVCallback does).
    using Callback = std::function<void(GuiSV&, SV_ASPECT_TYPE)>;

    /// Mirror flags, fixed at creation.
    enum : uint32_t {
        FLAG_METER = 1,             ///< aspects 0 to 4 are polled ("asyncget"), never "sub"-scribed
        FLAG_AUTO_POLL = 2,         ///< with FLAG_METER: subscribing polls, and each reply polls again
        FLAG_NOTIFY_UNCHANGED = 4,  ///< every received value fires, even when it equals the stored one
    };

    /// The raw data type argument of getSV that leaves the mirror's raw data type as it is.
    static constexpr int kKeepRawDataType = 129;

    GuiSV(NetPath const& path, uint32_t flags) : _path(path), _flags(flags) {}
    virtual ~GuiSV() = default;
    GuiSV(GuiSV const&) = delete;
    GuiSV& operator=(GuiSV const&) = delete;

    // --- Callbacks (adding one subscribes, removing the last one unsubscribes) ---
    /// A second registration of the same callback for the same aspect is ignored.
    virtual void addCallback(Callback* callback, SV_ASPECT_TYPE aspect) = 0;
    virtual void removeCallback(Callback* callback, SV_ASPECT_TYPE aspect) = 0;

    // --- Values held ---
    /// Copies the list of choices into `out`; leaves `out` alone when no list arrived yet.
    virtual void getEnums(std::vector<OV4::KivString>& out) const = 0;
    /// The last value received for the aspect (kept after a lost connection).
    virtual OV4::KivValue getCurrentValue(SV_ASPECT_TYPE aspect) const = 0;
    /// Whether a value arrived since the last reset.
    virtual bool isCurrentValueValid(SV_ASPECT_TYPE aspect) const = 0;
    virtual OV4::KivDataType getRawDataType() const = 0;
    /// Replaces the raw aspect's value by the empty value of `type`.
    virtual void setRawDataType(OV4::KivDataType type) = 0;

    // --- Requests to the unit (the reply arrives through the callbacks) ---
    virtual void requestValue(SV_ASPECT_TYPE aspect) = 0;
    /// Polls a meter aspect; nothing while a poll of that aspect is unanswered.
    virtual void requestMeterValue(SV_ASPECT_TYPE aspect) = 0;
    /// At most one set per aspect is unanswered; later values wait and only the newest is sent.
    /// True when the set went out or waits its turn; false when it never will (no connection, a
    /// value or path the console line cannot carry), so no answer comes.
    virtual bool setValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) = 0;
    virtual void bumpValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) = 0;
    virtual void getAttribute() = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;

    // --- Subscription ---
    virtual void setFlags(uint32_t flags) { _flags = flags; }
    virtual void subscribe(SV_ASPECT_TYPE aspect, bool force) = 0;
    virtual void unsubscribe(SV_ASPECT_TYPE aspect, bool force) = 0;
    virtual void unsubscribe() = 0;
    /// Subscribes again everything the callbacks need (after start and after a reconnection).
    virtual void resubscribe() = 0;

    /// The mirror's path; its node is always cleared.
    NetPath const& getNetPath() const { return _path; }
    uint32_t getFlags() const { return _flags; }

protected:
    NetPath _path;
    uint32_t _flags;
};

/// Mirror flags of each CONTROL_TYPE, read by the bound-control adapters.
inline constexpr uint32_t kControlTypeFlags[5] = {
    0,
    GuiSV::FLAG_NOTIFY_UNCHANGED,
    GuiSV::FLAG_METER | GuiSV::FLAG_AUTO_POLL,
    GuiSV::FLAG_METER,
    GuiSV::FLAG_METER | GuiSV::FLAG_NOTIFY_UNCHANGED,
};

}  // namespace Tarnhollow
