// PresetNameRules: the one rule for the name of a preset, on the unit or in the local folder
// "Presets", and the free name the screen proposes for a new file.
//
// Every name the preset screen acts on passes refusal() first: one typed in its name dialog (a
// store, a rename on the unit or of a file, a copy, an upload, a download under another name) and
// one a unit slot reports before it becomes a local file's name. A refused name is never used: the
// dialog stays or opens and says why. A name holds only ASCII letters, digits, blanks and the marks
// ! # $ % & ' ( ) + , - . = @ [ ] ^ _ ` { } ~ (the set the dialog's text box admits); it is not
// empty, not only blanks, does not start with "." (".", ".." and hidden files are no preset files)
// and has at most 128 characters. The set being ASCII, a character is one byte: the length is
// counted once every other character has been refused. Blanks at a name's ends are no part of it:
// a typed name, or a slot's on its way into a file, is taken through nameOf, and the rule refuses
// a name that still has them. Static only; the folder checks read the local file store, GUI thread
// only.
#pragma once

#include <cstddef>
#include <string>

class PresetNameRules {
public:
    /// The longest name, in characters (each one byte: the admitted characters are all ASCII).
    static constexpr size_t kLongestName = 128;

    // --- Reasons, said in the name dialog ---
    static constexpr const char* kEmpty = "A name cannot be empty";
    static constexpr const char* kControlCharacter = "A name cannot hold a tab or another control character";
    static constexpr const char* kBeyondAscii = "A name cannot hold a character beyond ASCII";
    static constexpr const char* kOnlyBlanks = "A name cannot be only blanks";
    static constexpr const char* kStartsWithDot = "A name cannot start with \".\"";
    static constexpr const char* kBlankAtAnEnd = "A name cannot start or end with a blank";
    static constexpr const char* kTooLong = "A name cannot be longer than 128 characters";

    // --- The rule ---
    /// The name a typed or reported text stands for: the text without the blanks at its ends. A
    /// text of blanks only is kept as it is, so that the rule says why it is no name.
    static std::string nameOf(std::string const& text);
    /// Why `name` cannot name a preset, or the empty text when it can. Checked in this order:
    /// empty, a character outside the set (the first one is named: a control byte, a byte beyond
    /// ASCII, or cannotHoldText of any other), only blanks, a blank at either end, a leading ".",
    /// more than 128 characters.
    static std::string refusal(std::string const& name);
    /// "A name cannot hold \"C\"", for a printable ASCII character outside the set.
    static std::string cannotHoldText(char c);
    /// Why `name` cannot name a new file in `folder`: refusal(name), else "File \"NAME\" already
    /// exists" when any entry has that name; the empty text when it is free.
    static std::string refusalInFolder(std::string const& name, std::string const& folder);
    /// "File \"NAME\" already exists".
    static std::string takenText(std::string const& name);
    /// Whether the byte is a character a name may hold.
    static bool isNameCharacter(char c);

    // --- Proposals ---
    /// What a proposal keeps of `name`: its admitted characters (any other character, a letter
    /// beyond ASCII whole, is left out), without leading dots or blanks and without trailing blanks,
    /// cut to 128 characters. The empty text when nothing is left.
    static std::string admittedPart(std::string const& name);
    /// A name for a new file in `folder` made from `name`, which refusalInFolder accepts: the
    /// admittedPart of `name` ("Preset" when nothing is left) followed by " " and the first number
    /// (two digits at least) that makes it free. A name that ends in a blank and two digits continues
    /// from that number; any other starts at 2. The start is shortened as the number needs, so the
    /// whole stays within 128 characters and two long names that share their start still get a free
    /// one; a shortened start ends in kCutMark, before the number. Throws what the file store throws
    /// when the folder cannot be read.
    static std::string freeName(std::string const& name, std::string const& folder);
    /// Marks where freeName cut a long name short (a name holds only ASCII).
    static constexpr char const* kCutMark = "...";
    /// The name proposed for a file made from a name that came from elsewhere (a unit slot's): the
    /// admittedPart of `name`, or `fallback` when nothing is left, when refusalInFolder accepts it;
    /// else freeName of that. Throws as freeName does.
    static std::string proposedName(std::string const& name, std::string const& fallback,
                                    std::string const& folder);
};
