// MiniMeters: the small level display inside the menu bar's meters tile.
//
// Two input meters with their clip marks and six output meters (low, mid and high band, left and
// right) with each band's limiter state, drawn as 16 solid rectangles; a frame is drawn when a
// value changes. It keeps its own
// bindings to the connected unit's meter and mute state variables, asks the unit for fresh meter
// readings every 0.125 s, and greys out the meter of a muted output. A slot shows nothing until its
// first reading. Made once by the menu bar, which subscribes and unsubscribes it as units come and
// go, and clears the readings when a unit goes. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCNode.h"

template <typename T>
class OV4GuiSVUnits;  // the bindings that write the values

namespace nsMiniMeters {
/// The mute state variables of the object "OutputGains"; mute i belongs to meter slot i + 2.
extern const std::string MUTE_SV_STRINGS[6];
}  // namespace nsMiniMeters

class MiniMeters : public fw::CCNode {
public:
    static constexpr int kSlotCount = 16;
    static constexpr int kMuteCount = 6;
    /// Seconds between two rounds of meter requests.
    static constexpr float kRequestInterval = 0.125f;

    /// What one slot draws: a solid rectangle between two corners (node space) in one colour.
    struct Shape {
        fw::CCPoint origin;
        fw::CCPoint destination;
        fw::ccColor4F colour;
    };

    // --- Creation ---
    /// A new autoreleased node without readings whose update runs every 0.125 s; no bindings until
    /// subscribe(). `layout` is the panel loader's layout flag: 1 tablet, anything else mobile
    /// (every coordinate scaled by 0.625).
    static MiniMeters* create(int layout = 1);
    /// Destroys any bindings still alive: they write into this node's values.
    ~MiniMeters() override;

    // --- Subscription ---
    /// Binds the 16 meter slots (control type 4: read on request, every reply notified) in the
    /// order 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, then the six mutes (control type 0), on
    /// the connected unit (ControlServices::_deviceDefinition) through the one manager. Must be unsubscribed
    /// (asserted). A failing binding passes its exception on; the ones made before it stay until
    /// unsubscribe().
    void subscribe();
    /// Destroys every meter binding, then every mute binding (each ends its subscription). The values
    /// and mutes keep their last numbers.
    void unsubscribe();
    bool isSubscribed() const { return !_meterSVs.empty() || !_muteSVs.empty(); }
    /// Forgets every reading: each slot shows nothing until its next one, and no output is muted.
    void clearReadings();

    // --- Per frame ---
    /// Asks the unit once for each meter binding's value unless a request is still open. Failures
    /// are swallowed: this runs from the scheduler.
    void update(float dt) override;
    /// Draws slots 0 to 15 in order, leaving out those without a reading.
    void draw() override;

    // --- Shapes ---
    /// The rectangle and colour of a slot for its value (dB for slots 0 to 7, clip 1 / not 1 for 8
    /// and 9, limiter state 0 / 1 / 2 / other for 10 to 15) and, for slots 2 to 7, the mute of its
    /// output (1 greys out a full bar).
    static Shape meterShape(int slot, float value, int mute, bool mobile);

    // --- Inspection ---
    /// The slot's last reading; NaN before the first one.
    float getValue(int slot) const { return _values[slot]; }
    bool hasReading(int slot) const;
    int getMute(int index) const { return _mutes[index]; }

private:
    explicit MiniMeters(bool mobile);
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
    void drawMeter(int slot);
    /// Keeps a value a binding handed over and asks for a frame when it differs.
    template <typename T>
    void store(T& field, T value);

    std::vector<OV4GuiSVUnits<float>*> _meterSVs;  ///< owned; subscription order
    float _values[kSlotCount];                     ///< NaN until the binding writes a reading
    std::vector<OV4GuiSVUnits<int>*> _muteSVs;     ///< owned
    int _mutes[kMuteCount] = {};
    bool _mobile;
};
