// TextBoxTabOrder: the walk Tab takes over the text boxes of the stage: those that show and take
// touches, in reading order (rows from the top, each from the left), round to the first. GUI thread
// only.
#pragma once

class RZ4TextBox;

class TextBoxTabOrder {
public:
    /// The box after `from` (before it, backwards) on the stage `from` stands on; null when `from`
    /// is not on the walk or is alone on it.
    static RZ4TextBox* next(RZ4TextBox* from, bool backwards);
};
