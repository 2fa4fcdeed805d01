// TextBoxFocusGuard: sees every touch before any other handler does, so that a button, slider or
// menu tile that takes the touch first cannot keep the focused text box from ending its edit: a box
// only learns of a touch elsewhere through its own handler, which those never let run. One touch
// outside the box that holds the focus (unless it holds it for a dialog) ends that focus; it claims
// nothing. Watches while a box holds the focus; GUI thread only.
#pragma once

namespace TextBoxFocusGuard {

/// Starts watching the director's touches (again), or stops.
void watch(bool on);

}  // namespace TextBoxFocusGuard
