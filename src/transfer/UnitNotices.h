// UnitNotices: what the transfers learned of a unit that the user must be told, once, though no
// screen asked for it (a leftover of ours the unit will not delete, records no answer decided). The transfer
// layer posts; the scene takes them on the GUI thread at its next update and shows them. Any thread.
#pragma once

#include <string>
#include <vector>

class UnitNotices {
public:
    /// One thing to tell the user: a short text and its cause (the file and the unit's reply).
    struct Notice {
        std::string text;
        std::string cause;
    };
    /// The text of a leftover the unit will not delete (for good, or busy at every start that asked).
    static constexpr char const* kNotDeletedText = "Unit kept a cut upload";
    /// The text of a whole copy of an upload left beside its target, which the unit would neither
    /// rename onto the target nor delete: no cut, but a file of ours the user may want to remove.
    static constexpr char const* kWholeCopyKeptText = "Unit kept a copy of an upload";
    /// The text of records of ours dropped because no answer of the unit decided them, or because
    /// the bytes of the file they name could not be compared with what was sent.
    static constexpr char const* kUndecidedText = "Unit may keep cut uploads";

    /// Adds a notice for the next take(); at most kMostWaiting wait, later ones are dropped.
    static void post(Notice notice);
    /// The notices posted since the last take, oldest first.
    static std::vector<Notice> take();

    static constexpr size_t kMostWaiting = 16;
};
