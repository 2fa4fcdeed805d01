// TarnhollowConsoleGuiSV: the mirror of one state variable over the console protocol.
//
// Keeps, per aspect, the last value received, whether it is valid, and the marks that keep the
// console traffic small (what is subscribed, which set and which meter poll are unanswered, which
// value waits to be sent). Created and looked up by its TarnhollowConsoleDevice, which applies the
// unit's lines to it; owned by the bindings that hold it. GUI thread only.
//
// After the connection has been dropped the mirror keeps working on its stored state: reads answer
// from it, removing callbacks and unsubscribing update it, and requests are not sent (a line on
// standard output says so). Nothing it does then throws.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "link/ConsoleProtocol.h"
#include "link/GuiSV.h"

namespace Tarnhollow {

class TarnhollowConsoleDevice;  // the connection that owns the mirror table

class TarnhollowConsoleGuiSV : public GuiSV {
public:
    /// One aspect's state.
    struct SVAspect {
        bool setInFlight = false;   ///< a "set" was sent and its "setr" has not come
        bool pollInFlight = false;  ///< an "asyncget" was sent and its reply has not come
        bool pending = false;       ///< pendingValue waits for the set in flight to be answered
        bool subscribed = false;    ///< a "sub" or "lc" was sent (meters: polling started)
        bool valid = false;         ///< a value arrived since the last reset
        OV4::KivValue value;
        OV4::KivValue pendingValue;
    };

    /// One registration: the aspect and the callback's address (not owned).
    struct SVCallback {
        SV_ASPECT_TYPE aspect;
        Callback* callback;  ///< null once removed while the list was being fired
    };

    /// `path` is the key: the state variable's path with its node cleared.
    TarnhollowConsoleGuiSV(std::weak_ptr<TarnhollowConsoleDevice> device, NetPath const& path,
                           uint32_t flags);
    /// Unsubscribes everything first, so the unit stops sending for it.
    ~TarnhollowConsoleGuiSV() override;

    // --- GuiSV ---
    void addCallback(Callback* callback, SV_ASPECT_TYPE aspect) override;
    void removeCallback(Callback* callback, SV_ASPECT_TYPE aspect) override;
    void getEnums(std::vector<OV4::KivString>& out) const override;
    OV4::KivValue getCurrentValue(SV_ASPECT_TYPE aspect) const override;
    bool isCurrentValueValid(SV_ASPECT_TYPE aspect) const override;
    OV4::KivDataType getRawDataType() const override;
    void setRawDataType(OV4::KivDataType type) override;
    void requestValue(SV_ASPECT_TYPE aspect) override;
    void requestMeterValue(SV_ASPECT_TYPE aspect) override;
    bool setValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) override;
    void bumpValue(SV_ASPECT_TYPE aspect, OV4::KivValue const& value) override;
    void getAttribute() override;
    void lock() override;
    void unlock() override;
    void subscribe(SV_ASPECT_TYPE aspect, bool force) override;
    void unsubscribe(SV_ASPECT_TYPE aspect, bool force) override;
    void unsubscribe() override;
    void resubscribe() override;

    /// Calls every callback registered for `aspect` (every callback for 6 and 7) with `reported`,
    /// in list order. Callbacks may add and remove callbacks: those present when firing starts are
    /// called unless removed meanwhile.
    virtual void fireCallbacks(SV_ASPECT_TYPE aspect, SV_ASPECT_TYPE reported);

    // --- Helpers ---
    /// The record of an aspect; 8 is one record shared by all mirrors, numbers outside 1 to 9 give 0.
    /// Whether a meter poll of any aspect still waits for its reply.
    bool hasPollInFlight() const;
    SVAspect& getAspectForType(int aspect);
    SVAspect const& getAspectForType(int aspect) const;
    static char const* getExtensionForType(int aspect) { return aspectSuffix(aspect); }
    bool anyCallbacksForAspect(int aspect) const;
    /// Store the enabled / exists aspect and fire 6 / 7 when it changes.
    void enable(bool enabled);
    void setExists(bool exists);
    /// Clears every mark of aspects 0 to 5 and 9, then sets enabled and exists. Values stay. An
    /// aspect whose set was unanswered or waiting reports SV_ASPECT_SET_DROPPED.
    void reset(bool state);
    bool waitingForResponse() const;

    // --- Applied by the connection (under the manager's mutex) ---
    /// Applies a received line whose path names this mirror; `tokens` are the line's tokens.
    void applyLine(ConsoleCommand command, SV_ASPECT_TYPE aspect, std::vector<ConsoleString> const& tokens);
    /// Starts an empty list of choices.
    void openChoiceList();
    void appendChoice(OV4::KivString const& entry);
    /// The node-less text form used in every line.
    OV4::KivString const& getPathText() const { return _pathText; }

private:
    /// The connection and the manager's lock for one operation; empty when the connection is gone.
    struct Link {
        std::shared_ptr<TarnhollowConsoleDevice> device;
        std::unique_lock<std::recursive_mutex> lock;
    };
    Link link() const;

    /// Composes and queues one line; refused fields are traced and not sent.
    bool send(TarnhollowConsoleDevice& device, char const* word, char const* suffix,
              OV4::KivValue const* value, bool async);
    void reportNotSent(char const* word, char const* suffix) const;
    bool isMeter() const { return (_flags & FLAG_METER) != 0; }
    bool hasLiveCallbacks() const;
    bool mustSubscribeEachAspect() const;
    void convertValue(int aspect, ConsoleString const& token, OV4::KivValue& out) const;
    void applyAllAspects(std::vector<ConsoleString> const& tokens);

    std::weak_ptr<TarnhollowConsoleDevice> _device;
    SVAspect _aspects[kAspectCount];  ///< index 8 unused: the step record is shared
    std::unique_ptr<std::vector<OV4::KivString>> _choices;
    OV4::KivString _pathText;
    std::vector<SVCallback> _callbacks;
    int _firing = 0;  ///< nesting depth of fireCallbacks
    bool _removedWhileFiring = false;
};

}  // namespace Tarnhollow
