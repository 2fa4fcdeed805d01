// TextBoxRules: what a text box admits. Its input mode names a regular expression, and typed text is
// kept only while the whole text can still become a match; a number box (numeric or decimal mode)
// keeps every key and reads its text whole as the entry ends (NumberEntry). Held by value by each
// RZ4TextBox; pure, GUI thread only as its box.
#pragma once

#include <boost/regex.hpp>
#include <cstdint>
#include <string>

#include "controls/widgets/NumberEntry.h"

class TextBoxRules {
public:
    TextBoxRules();

    // --- Mode ---
    /// Modes 1 to 9 (RZ4TextBox::RZ4TextBoxInputMode) take their own pattern and number rule; false
    /// (nothing changed) for any other value.
    bool setMode(int32_t mode);
    /// Mode 0 with `pattern`; false (mode and pattern kept) when it does not compile.
    bool setCustomPattern(std::string const& pattern);
    int32_t mode() const { return m_mode; }
    /// Whether the mode makes a number box (numeric or decimal).
    bool isNumberBox() const;
    /// Narrows the number box's rule; the kind of figure stays the mode's.
    void setNumberRule(NumberEntry::Rule rule);
    NumberEntry::Rule const& numberRule() const { return m_numberRule; }
    /// Only the single-byte `characters` are taken besides what the mode refuses, a refused one said
    /// by name as "\"ø\" cannot be in <place>. <rule>"; empty: no such limit.
    void setAdmittedCharacters(std::string const& characters, std::string const& place,
                               std::string const& rule);

    // --- Texts ---
    /// Whether `text` matches fully or could become a match by adding characters at its end.
    bool admits(std::string const& text) const;
    /// Whether the whole text is a full match of the pattern.
    bool isComplete(std::string const& text) const;
    /// The characters of `text`, in order, that can follow `before` and what was kept before them.
    std::string allowedPart(std::string const& before, std::string const& text) const;

    /// What the box takes of `typed`, inserted between `before` and `after`, and why it did not take
    /// all of it ("" when it did).
    struct Insertion {
        std::string taken;
        std::string refusal;
    };
    /// A name keeps the characters it can hold, up to its longest length; any other mode takes the
    /// insertion whole or not at all. A refusal names the first character refused where one is to
    /// blame: "\"ø\" cannot be in a name. " or "... in an address. " before the rule, "This box does
    /// not take that: \"ø\"".
    Insertion take(std::string const& before, std::string const& typed, std::string const& after) const;
    /// A pasted line as the box tries it: blanks at its ends dropped where the box admits none
    /// (addresses, numbers), and before a name's start (`atStart`: pasted at the text's start).
    std::string pasted(std::string const& line, bool atStart) const;
    /// What an entry of `text` comes to once taken: a name without the blanks at its ends (unless it
    /// is only blanks, which its owner refuses as such), an address or figure without them, a number
    /// box's figure in its shown form where the text reads as one; any other text as it is.
    std::string taken(std::string const& text) const;

    /// How a refusal names a character: quoted where it prints, else by its number.
    static std::string named(std::string const& character);

private:
    bool setPattern(std::string const& pattern, int32_t mode);

    /// Whether every byte of `text` is among the admitted characters (when some are set).
    bool admittedCharacters(std::string const& text) const;
    /// Whether the box admits no blanks (addresses, numbers): those at a text's ends are no part of it.
    bool admitsNoBlanks() const;

    boost::regex m_pattern;
    std::string m_characters;  // admitted, when not empty
    std::string m_characterPlace;
    std::string m_characterRule;
    int32_t m_mode;
    NumberEntry::Rule m_numberRule;
};
