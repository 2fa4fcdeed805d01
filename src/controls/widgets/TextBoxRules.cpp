#include "controls/widgets/TextBoxRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/TextBoxCaret.h"
#include "core/values/Blanks.h"
#include "framework/model/base/ccUTF8.h"

namespace {

using Mode = RZ4TextBox::RZ4TextBoxInputMode;

// The patterns exactly as the panels and dialogs know them, by mode 1 to 9.
const char* const kPatterns[] = {
    R"re((.*))re",
    R"re(^(0|[1-9][0-9]*)$)re",
    R"re([\-\+]?[0-9]*(\.[0-9]+)?)re",
    R"re([\+]?[0-9]{9,15})re",
    R"re(^([a-z0-9_\.-]+)@([\da-z\.-]+)\.([a-z\.]{2,6})$)re",
    // The hyphens of the host and path classes are escaped: as "9-." they would be a range whose
    // end lies below its start, which the regular-expression library refuses to compile.
    R"re(((http|https|ftp|file)://)?[a-zA-Z0-9\-.]+.[a-zA-Z]{2,3}(:[a-zA-Z0-9])?/?([a-zA-Z0-9\-._\?,\'/\+&%\$#!\=~])[^.,)(\s]?)re",
    R"re(([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5]))re",
    R"re(([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])(\.)([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5]))re",
    R"re(([a-zA-Z0-9\040!#$%&'\(\)+,-\.=@\[\]^_`\{\}~]{1,128}))re",
};

}  // namespace

TextBoxRules::TextBoxRules() : m_pattern(kPatterns[0]), m_mode(Mode::kRZ4TextBoxInputModeAny) {}

// --- Mode ---

bool TextBoxRules::setMode(int32_t mode) {
    if (mode < Mode::kRZ4TextBoxInputModeAny || mode > Mode::kRZ4TextBoxInputModeFileName) return false;
    if (!setPattern(kPatterns[mode - Mode::kRZ4TextBoxInputModeAny], mode)) return false;
    m_numberRule = NumberEntry::Rule();
    // The numeric mode's figures are whole numbers without a sign.
    if (mode == Mode::kRZ4TextBoxInputModeNumeric) m_numberRule.lowest = 0.0;
    if (mode == Mode::kRZ4TextBoxInputModeDecimal) m_numberRule.fraction = true;
    return true;
}

bool TextBoxRules::setCustomPattern(std::string const& pattern) {
    return setPattern(pattern, Mode::kRZ4TextBoxInputModeCustom);
}

bool TextBoxRules::setPattern(std::string const& pattern, int32_t mode) {
    try {
        m_pattern.assign(pattern);
    } catch (boost::regex_error const&) {
        return false;
    }
    m_mode = mode;
    return true;
}

bool TextBoxRules::isNumberBox() const {
    return m_mode == Mode::kRZ4TextBoxInputModeNumeric || m_mode == Mode::kRZ4TextBoxInputModeDecimal;
}

void TextBoxRules::setNumberRule(NumberEntry::Rule rule) {
    rule.fraction = m_mode == Mode::kRZ4TextBoxInputModeDecimal;
    // A whole number is shown without a sign in the numeric mode's pattern.
    if (m_mode == Mode::kRZ4TextBoxInputModeNumeric && rule.lowest < 0.0) rule.lowest = 0.0;
    m_numberRule = rule;
}

void TextBoxRules::setAdmittedCharacters(std::string const& characters, std::string const& place,
                                         std::string const& rule) {
    m_characters = characters;
    m_characterPlace = place;
    m_characterRule = rule;
}

bool TextBoxRules::admittedCharacters(std::string const& text) const {
    return m_characters.empty() || text.find_first_not_of(m_characters) == std::string::npos;
}

// --- Texts ---

bool TextBoxRules::admits(std::string const& t) const {
    // A figure is judged whole when the entry ends: a key dropped here would leave a different
    // number of the rest ("1e3" would become 13).
    if (!admittedCharacters(t)) return false;
    if (isNumberBox()) return true;
    // An address is judged whole when the entry ends: dropping a refused digit here would turn
    // "999.1.2.3" into the quite different, routable "99.1.2.3".
    if (m_mode == Mode::kRZ4TextBoxInputModeIPv4)
        return t.size() <= RZ4TextBox::kIPv4TypingBytes &&
               t.find_first_not_of("0123456789.") == std::string::npos;
    boost::smatch match;
    return boost::regex_match(t, match, m_pattern, boost::match_default | boost::match_partial);
}

bool TextBoxRules::isComplete(std::string const& t) const {
    return boost::regex_match(t, m_pattern);
}

std::string TextBoxRules::allowedPart(std::string const& before, std::string const& text) const {
    std::string kept;
    for (size_t i = 0; i < text.size();) {
        const size_t next = TextBoxCaret::characterEnd(text, i);
        const std::string character = text.substr(i, next - i);
        if (admits(before + kept + character)) kept += character;
        i = next;
    }
    return kept;
}

std::string TextBoxRules::named(std::string const& character) {
    // A character that prints is shown as it is; any other (a control, a byte that is no UTF-8) by
    // its number, since quoted it would show as nothing or as a mark.
    if (!character.empty() && fw::utf8Printable(character) == character) return "\"" + character + "\"";
    const std::vector<uint32_t> code = fw::ccUTF8ToCodePoints(character);
    char number[16];
    if (character.size() == 1 || code.empty() || code[0] == 0xFFFD)
        std::snprintf(number, sizeof number, "byte 0x%02X",
                      unsigned(uint8_t(character.empty() ? 0 : character[0])));
    else
        std::snprintf(number, sizeof number, "U+%04X", unsigned(code[0]));
    return std::string("the character ") + number;
}

TextBoxRules::Insertion TextBoxRules::take(std::string const& before, std::string const& typed,
                                           std::string const& after) const {
    Insertion result;
    if (m_mode != Mode::kRZ4TextBoxInputModeFileName) {
        if (admits(before + typed + after)) {
            result.taken = typed;
            return result;
        }
        // The character to blame is the first one after which the text could no longer become a
        // match; none when only what follows the caret makes it one that cannot.
        std::string blamed;
        for (size_t i = 0; i < typed.size() && blamed.empty();) {
            const size_t next = TextBoxCaret::characterEnd(typed, i);
            if (!admits(before + typed.substr(0, next))) blamed = typed.substr(i, next - i);
            i = next;
        }
        if (!blamed.empty() && !admittedCharacters(blamed)) {
            // Said as typed, by name, with what the box does hold.
            result.refusal = named(blamed) + " cannot be in " + m_characterPlace + ". " + m_characterRule;
        } else if (m_mode == Mode::kRZ4TextBoxInputModeIPv4) {
            // An address too long is said as what an address is; a character no address holds, by name.
            const bool outside =
                !blamed.empty() && blamed.find_first_not_of("0123456789.") != std::string::npos;
            result.refusal = outside
                                 ? named(blamed) + " cannot be in an address. " + RZ4TextBox::kAddressRefused
                                 : std::string(RZ4TextBox::kAddressRefused);
        } else {
            result.refusal = blamed.empty() ? std::string(RZ4TextBox::kInputRefused)
                                            : std::string(RZ4TextBox::kInputRefused) + ": " + named(blamed);
        }
        return result;
    }
    // A name drops only the characters it cannot hold and keeps the rest of what was typed, as far
    // as its longest length; what it left out is said, the first character by name.
    std::string firstLeftOut;
    for (size_t i = 0; i < typed.size();) {
        const size_t next = TextBoxCaret::characterEnd(typed, i);
        const std::string character = typed.substr(i, next - i);
        if (admits(character))
            result.taken += character;
        else if (firstLeftOut.empty())
            firstLeftOut = character;
        i = next;
    }
    if (!firstLeftOut.empty())
        result.refusal = named(firstLeftOut) + " cannot be in a name. " + RZ4TextBox::kNameCharacters;
    // Every character a name holds is one byte.
    const size_t longest = RZ4TextBox::kLongestName;
    const size_t room = longest - std::min(longest, before.size() + after.size());
    if (result.taken.size() > room) {
        result.taken.resize(room);
        result.refusal = RZ4TextBox::kNameTooLong;
    }
    return result;
}

std::string TextBoxRules::pasted(std::string const& line, bool atStart) const {
    // Blanks copied along with an address or a figure (from a table, a mail) are no part of it: a
    // box that admits none drops them at the ends, and a name never starts with one.
    const bool noBlanks = admitsNoBlanks();
    const bool atNameStart = m_mode == Mode::kRZ4TextBoxInputModeFileName && atStart;
    std::string text = line;
    if (noBlanks || atNameStart) text = Blanks::trimStart(text);
    if (noBlanks) text = Blanks::trimEnd(text);
    return text;
}

std::string TextBoxRules::taken(std::string const& text) const {
    if (isNumberBox()) {
        std::string figure;
        return NumberEntry::read(text, m_numberRule, figure) ? figure : text;
    }
    if (m_mode == Mode::kRZ4TextBoxInputModeFileName)
        return Blanks::isBlank(text) ? text : Blanks::trim(text);
    return admitsNoBlanks() ? Blanks::trim(text) : text;
}

bool TextBoxRules::admitsNoBlanks() const {
    return (m_mode != Mode::kRZ4TextBoxInputModeAny && m_mode != Mode::kRZ4TextBoxInputModeCustom &&
            m_mode != Mode::kRZ4TextBoxInputModeFileName) ||
           !admittedCharacters(" ");
}
