// PresetNameRules: the one rule for the name of a preset, on the unit or in the local folder
// "Presets", and the free name the screen proposes for a new file.
//
// Every name the preset screen takes from its name dialog (a store, a rename on the unit or of a
// file, a copy, an upload, a download under another name) passes refusal() first; a refused name
// stays in the dialog, which says why. A name is at most 128 characters of the set the dialog's
// text box admits (letters, digits, blanks and a few marks), not empty, not only blanks, and does not
// start with "." (".", ".." and hidden files are no preset files). Static only; the folder checks
// read the local file store, GUI thread only.
#pragma once

#include <cstddef>
#include <string>

class PresetNameRules {
public:
    /// The longest name, in characters (each one byte: the admitted characters are all ASCII).
    static constexpr size_t kLongestName = 128;

    // --- Reasons, said in the name dialog ---
    static constexpr const char* kEmpty = "A name cannot be empty";
    static constexpr const char* kOnlyBlanks = "A name cannot be only blanks";
    static constexpr const char* kStartsWithDot = "A name cannot start with \".\"";
    static constexpr const char* kTooLong = "A name cannot be longer than 128 characters";

    // --- The rule ---
    /// Why `name` cannot name a preset, or the empty text when it can.
    static std::string refusal(std::string const& name);
    /// Why `name` cannot name a new file in `folder`: refusal(name), else "File \"NAME\" already
    /// exists" when any entry has that name; the empty text when it is free.
    static std::string refusalInFolder(std::string const& name, std::string const& folder);
    /// "File \"NAME\" already exists".
    static std::string takenText(std::string const& name);
    /// Whether the name dialog admits the byte as a character of a name.
    static bool isNameCharacter(char c);

    // --- Proposals ---
    /// A name for a new file in `folder` made from `name`, which refusalInFolder accepts: the
    /// admitted characters of `name`, without leading dots, followed by " " and the first number
    /// (two digits at least) that makes it free. A name that ends in a blank and two digits continues
    /// from that number; any other starts at 2. The start is shortened as the number needs, so the
    /// whole stays within 128 characters and two long names that share their start still get a free
    /// one. Throws what the file store throws when the folder cannot be read.
    static std::string freeName(std::string const& name, std::string const& folder);
};
