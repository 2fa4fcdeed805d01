// CrossoverGraph: the magnitude responses of the unit's crossover (object "Crossover") on the
// crossover screen: up to three band curves, each a high-pass and a low-pass of a chosen slope type
// times the band gain, filled and outlined in the band's colour (green, yellow, red), with a handle
// at each band's high-pass and low-pass frequency. Dragging a handle sends that frequency, unclamped
// (past the edges is how the "off" values 15.9 and 20100 Hz are reached); the curve follows only
// when the unit reports it back. Which bands the three records show follows the scene's crossover
// configuration. Made by the panel loader for the element "CrossoverGraph"; the screen calls
// bindVariablesToSV once and sets selectedBand. GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "graphs/RZ4Graph.h"

class OV4GuiControl;
template <typename T>
class OV4GuiSVUnits;
namespace fw {
class CCSprite;
}

class CrossoverGraph : public RZ4Graph {
public:
    /// Slope types: 0..7 Butterworth of order 1..8, 8..11 Linkwitz-Riley of order 2, 4, 6, 8; any
    /// other value is flat.
    using SlopeType = int;
    static constexpr int kRecordCount = 3;
    static constexpr float kHighPassOff = 15.9f;
    static constexpr float kLowPassOff = 20100.f;
    static constexpr float kPickDistance = 32.f;  ///< points
    static constexpr float kSampleStep = 4.f;     ///< points between curve samples
    static constexpr float kFillAlpha = 0.6f;
    /// Between the plot's left edge and the y labels' right ends: an off high-pass rests its handle
    /// on that edge at 0 dB, and its ring (16.5 points in radius at full scale) must leave the "0"
    /// beside it readable.
    static constexpr float kYLabelGap = 21.f;

    struct CrossoverBand {
        SlopeType hpType = 0;
        float hpFrequency = 20.f;  ///< Hz; 15.9 is off
        OV4GuiSVUnits<float>* hpFrequencyControl = nullptr;
        SlopeType lpType = 0;
        float lpFrequency = 20000.f;  ///< Hz; 20100 is off
        OV4GuiSVUnits<float>* lpFrequencyControl = nullptr;
        float gain = 20.f;  ///< dB
        OV4GuiSVUnits<float>* gainControl = nullptr;
        int polarity = 0;  ///< 0 normal, other inverted; read by the screen
    };
    struct Handles {
        fw::CCSprite* hpHandle = nullptr;
        fw::CCSprite* lpHandle = nullptr;
    };

    CrossoverGraph();
    /// Deletes the bindings, so no report reaches the records afterwards.
    ~CrossoverGraph() override;

    /// Constructs and initialises a graph; autoreleased, or null when init fails.
    static CrossoverGraph* create();
    /// The graph base's init (false when it fails); then touch on, the shader program and the six
    /// handle sprites, off the graph.
    bool init() override;
    /// The base's sizing and labels, the y labels then kYLabelGap left of the plot.
    void setPreferredSize(fw::CCSize size) override;

    /// The band prefix ("Band_1", "Band_2", "Band_3", "MonoSub") each record shows in a crossover
    /// configuration; null for a record left unbound.
    static std::array<char const*, kRecordCount> recordPrefixes(int configuration);
    /// Whether a frame draws the record in a configuration.
    static bool recordDrawn(int configuration, int record);
    /// Binds each record's frequencies, types, gain (units) and polarity (percent) by the scene's
    /// configuration.
    void bindVariablesToSV();

    // --- Curves ---
    /// N(type, w): the normalised magnitude of a slope type at the frequency ratio w.
    static float ComputeNormalizedResult(SlopeType type, float w);
    /// The linear magnitude of a record at a frequency; the "off" frequencies contribute nothing.
    float ComputeGain(float frequency, int band) const;
    float ComputeGainDB(float frequency, int band) const;

    void draw() override;

    // --- Touch ---
    /// Claims a touch inside an enabled, visible graph; picks the first handle (record 0 high-pass,
    /// low-pass, then records 1 and 2) within 32 points, which selects its record.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Sends the picked frequency at the touch's x, unclamped.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    int plotWidth = 0;
    int selectedBand = 0;
    std::array<CrossoverBand, kRecordCount> bandCurves{};
    int pickedBand = -1;
    int pickedHandle = -1;  ///< 0 high-pass, 1 low-pass
    std::vector<std::unique_ptr<OV4GuiControl>> controls;
    std::array<Handles, kRecordCount> handles{};

protected:
    /// The graph base's init, which init relies on.
    virtual bool initBase() { return RZ4Graph::init(); }
    /// The scene's crossover configuration (0 without a scene).
    virtual int crossoverConfiguration() const;

private:
    /// Samples a record's curve above the bottom edge, closed on it; empty or fewer than three
    /// points when nothing shows.
    std::vector<fw::CCPoint> sample(int band);
    void placeHandles(int band, bool onGraph);
    void drawShape(int band, std::vector<fw::CCPoint> const& points, float width);
};
