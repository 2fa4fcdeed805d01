// RZ4Message: one message of the message box: its whole text, which the box fits to its width.
#pragma once

#include <string>

struct RZ4Message {
    std::string text;
    bool fades = true;  ///< fades out by itself; false stays until the box is ended
    std::string cause;  ///< a second, smaller text under it (why it failed, what was done); may be empty
};
