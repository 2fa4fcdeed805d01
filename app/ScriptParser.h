// ScriptParser: reads a test script's text into its steps, each checked against the command table.
//
// One step a line: a command's word and its arguments, '#' starting a comment. A line naming no
// command of the table, or giving one a wrong count of arguments or arguments it cannot read, stops
// the read with a message naming the line and what is known. Pure: a stream in, steps out.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/ScriptCommand.h"

class ScriptParser {
public:
    /// The steps of the script `in`; throws std::runtime_error naming the first line it cannot read.
    static std::vector<ScriptStep> parse(std::istream& in, std::vector<ScriptCommand> const& commands);
    /// The entry of `commands` named `word`, or null.
    static ScriptCommand const* find(std::vector<ScriptCommand> const& commands, std::string const& word);
};
