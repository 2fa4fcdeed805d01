// nsGuiSpecification: the sizes, z orders, times, opacities, fonts and colours that the screens,
// dialogs and tables share, so that every screen and every standard button looks the same.
//
// Sizes are points of the design resolution; fonts are bitmap-font files among the application's
// assets. Constants only, usable from any thread.
#pragma once

#include "framework/model/base/ccTypes.h"

namespace nsGuiSpecification {

// --- Sizes ---
constexpr float MENU_BAR_TOP_TILE_HEIGHT = 70.f;         ///< the menu bar's top band, tablet layout
constexpr float MENU_BAR_TOP_TILE_HEIGHT_MOBILE = 44.f;  ///< the same, mobile layout
constexpr float MESSAGE_BOX_HEIGHT = 240.f;
constexpr float SHORT_BUTTON_WIDTH = 106.f;  ///< also the width of every bound standard button
constexpr float BUTTON_WIDTH = 130.f;
constexpr float LONG_BUTTON_WIDTH = 280.f;
constexpr float BUTTON_HEIGHT = 40.f;  ///< the height of every standard button
constexpr float ROW_HEIGHT = 36.f;
constexpr float ROW_HEADER_HEIGHT = 54.f;
constexpr float COLUMN_SPACER = 10.f;

// --- Z orders ---
constexpr int ZORDER_MESSAGE_BOX = 2147483647;  ///< above everything
constexpr int ZORDER_DIALOG_BOX = 2147483646;   ///< just below message boxes

// --- Times (seconds) ---
constexpr int DIALOG_FADE_TIME = 1;
constexpr int MESSAGE_BOX_TIME = 1;  ///< how long a transient message stays

// --- Opacities ---
constexpr int OPACITY_LIGHT = 80;
constexpr int OPACITY_MEDIUM = 100;
constexpr int OPACITY_DARK = 120;
constexpr int OPACITY_MESSAGE_BOX = 240;

// --- Fonts ---
constexpr float FONT_SIZE = 15.f;
constexpr float FONT_MEDIUM_SIZE = 18.f;
constexpr float FONT_BIG_SIZE = 24.f;
constexpr float FONT_HUGE_SIZE = 30.f;
constexpr const char* FONT_TYPE = "Fonts/HelMid15pt.fnt";
constexpr const char* FONT_MEDIUM_TYPE = "Fonts/HelMid18pt.fnt";
constexpr const char* FONT_BIG_TYPE = "Fonts/HelMid24pt.fnt";  ///< standard button labels
constexpr const char* FONT_HUGE_TYPE = "Fonts/HelNeueLight30.fnt";

// --- Colours ---
constexpr fw::ccColor3B ccWHITE_GREY{200, 200, 200};  ///< standard button labels
constexpr fw::ccColor3B ccVERY_LIGHT_GREY{128, 128, 128};
constexpr fw::ccColor3B ccLIGHT_GREY{111, 111, 111};
constexpr fw::ccColor3B ccGREY{90, 90, 90};
constexpr fw::ccColor3B ccDARK_GREY{63, 63, 63};
constexpr fw::ccColor3B ccVERY_DARK_GREY{50, 50, 50};
constexpr fw::ccColor3B ccCYAN{146, 212, 202};
constexpr fw::ccColor3B ccTABLE_HILITE{166, 13, 13};  ///< highlighted table rows

}  // namespace nsGuiSpecification
