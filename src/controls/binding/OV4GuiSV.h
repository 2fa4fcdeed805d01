// OV4GuiSV: the marker base of every binding without a view (OV4GuiSVT and its forms).
#pragma once

class OV4GuiSV {
public:
    virtual ~OV4GuiSV() = default;
};
