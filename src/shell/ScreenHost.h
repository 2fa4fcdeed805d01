// ScreenHost: what a screen asks of the scene that shows it.
//
// The back and menu keys reach the shown screen (ControlLayer); it hands them to its parent when
// the parent is a ScreenHost, and the main scene turns them into its back and home requests for
// the next frame. GUI thread only.
#pragma once

class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    /// The back key was pressed on the shown screen.
    virtual void requestBack() = 0;
    /// The menu key was pressed on the shown screen.
    virtual void requestHome() = 0;
};
