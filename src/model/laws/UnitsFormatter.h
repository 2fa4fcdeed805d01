// UnitsFormatter: the text tokens of one unit at its five scales (mega, kilo, normal, milli, micro).
//
// It answers which scale a typed token stands for, whether the unit has a scale, and which text shows
// a scale. Tokens are matched byte for byte: no trimming, no case folding (" octave" is not "octave").
// A plain value class; every control law keeps its own copy, read-only once built, so any thread may
// read it.
#pragma once

#include <map>

#include "core/values/KivString.h"

namespace OV4 {

class UnitsFormatter {
public:
    /// The scales; the same numbers are the scale selector of ControlLawStringFormat.
    enum UnitsType : int {
        UNITS_MEGA = 0,       ///< "[M]", shown value = units / 1e6
        UNITS_KILO = 1,       ///< "[K]", units / 1e3
        UNITS_NORMAL = 2,     ///< "[N]", units; also what an unknown token means
        UNITS_MILLI = 3,      ///< "[m]", units * 1e3
        UNITS_MICRO = 4,      ///< "[u]", units * 1e6
        UNITS_AUTOMATIC = 5,  ///< "[A]", chosen per value; no formatter supports it itself
        UNITS_NONE = 6,       ///< a format selector only: no selector is written
    };

    // --- Construction ---
    /// No tokens; no scale supported.
    UnitsFormatter();
    /// The tokens of one comma list at the normal scale.
    explicit UnitsFormatter(KivString normal);
    /// Five comma lists, tokenised in the order normal, kilo, mega, milli, micro: a token in two lists
    /// takes the scale of the later one. An empty list leaves its scale unsupported.
    UnitsFormatter(KivString normal, KivString kilo, KivString mega, KivString milli, KivString micro);
    virtual ~UnitsFormatter();
    UnitsFormatter(UnitsFormatter const&) = default;
    UnitsFormatter& operator=(UnitsFormatter const&) = default;

    /// Adds the non-empty tokens of a comma list at `type`; a token already known takes the new scale.
    /// The first token ever added at a scale becomes its display text.
    void tokeniseUnits(KivString const& list, UnitsType type);

    // --- Queries ---
    /// Whether the unit has a display text at `type`; false outside 0..5.
    virtual bool supportsType(UnitsType type) const;
    /// The display text of `type`; empty when unsupported or outside 0..5. The flag has no effect.
    virtual KivString format(UnitsType type, bool unused = false) const;
    /// The scale of `token`; UNITS_NORMAL for an unknown token and for the empty text.
    virtual UnitsType getType(KivString const& token) const;
    /// Whether `token` is one of the unit's tokens.
    virtual bool isUnits(KivString const& token) const;

private:
    struct ScaleText {
        KivString text;
        bool supported = false;
    };
    static constexpr int kScaleCount = 6;

    std::map<KivString, UnitsType> _tokenTypes;
    ScaleText _scaleTexts[kScaleCount];
};

}  // namespace OV4
