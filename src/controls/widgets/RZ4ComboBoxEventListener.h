// RZ4ComboBoxEventListener: an optional observer told when a row of a combo box was chosen.
//
// Called once the list has closed, with the selected index, a text (always empty) and the box.
// The box does not own its listener. GUI thread only.
#pragma once

#include <string>

class RZ4ComboBox;

class RZ4ComboBoxEventListener {
public:
    virtual ~RZ4ComboBoxEventListener() = default;
    virtual void onComboBoxSelected(int selectedIndex, std::string const& text, RZ4ComboBox* box) = 0;
};
