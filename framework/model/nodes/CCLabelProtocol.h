// CCLabelProtocol: the text interface shared by the labels.
#pragma once

#include <vector>

namespace fw {

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
    /// Where a caret stands between the characters of the first line: the pen's x before each of
    /// its characters (code points, as the label decodes them) and after the last, in points from
    /// the label's left edge. Taken from the font's advances and kerning as the text was laid out,
    /// so asking draws nothing. One entry more than the line has characters; {0} without text (and
    /// for a label that lays out nothing).
    virtual std::vector<float> const& getCaretStops() {
        static const std::vector<float> none{0.f};
        return none;
    }
};

}  // namespace fw
