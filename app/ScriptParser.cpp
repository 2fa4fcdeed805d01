/*
 * Turns a script into steps line by line: the comment is cut off, the first word is looked up in
 * the command table, the rest is split into arguments, and their count and then their content are
 * checked. The first line that does not pass throws, so the caller gets either a whole script or
 * none. Each step points into the given table, which must outlive the steps and stay unchanged.
 */
#include "app/ScriptParser.h"

#include <iomanip>
#include <istream>
#include <sstream>
#include <stdexcept>

std::vector<ScriptStep> ScriptParser::parse(std::istream& in, std::vector<ScriptCommand> const& commands) {
    std::vector<ScriptStep> steps;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t hash = text.find('#');
        // The cut comes before quotes are looked at, so a quoted argument cannot hold a '#'.
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        ScriptStep step;
        step.line = line;
        if (!(words >> step.word)) continue;
        const std::string where = "script: line " + std::to_string(line) + ": ";
        step.command = find(commands, step.word);
        if (!step.command) {
            std::string known;
            for (ScriptCommand const& c : commands)
                known += (known.empty() ? "" : ", ") + std::string(c.word);
            throw std::runtime_error(where + "no command \"" + step.word + "\"; the commands are " + known);
        }
        ScriptCommand const& c = *step.command;
        // The escape character is set to one a script does not normally hold, so the backslashes
        // of a path come through as written.
        if (c.quoted)
            for (std::string argument; words >> std::quoted(argument, '"', '\x01');)
                step.arguments.push_back(argument);
        else
            for (std::string argument; words >> argument;) step.arguments.push_back(argument);
        const std::string form = std::string(c.word) + (*c.form ? " " : "") + c.form;
        const size_t first = text.find_first_not_of(" \t");
        // Also drops the carriage return of a file with CRLF line ends: "  wait 2 \r" is quoted in
        // messages as "wait 2".
        const std::string stepText = text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
        if (step.arguments.size() < c.least || step.arguments.size() > c.most)
            throw std::runtime_error(where + "\"" + stepText + "\": a wrong count of arguments (" +
                                     std::to_string(step.arguments.size()) + "); the command is \"" + form +
                                     "\"");
        // Runs after the count check, so an accepts function may index the arguments up to the
        // least count.
        if (c.accepts && !c.accepts(step.arguments))
            throw std::runtime_error(where + "cannot read \"" + stepText + "\"; the command is \"" + form +
                                     "\": " + c.does);
        steps.push_back(step);
    }
    return steps;
}

ScriptCommand const* ScriptParser::find(std::vector<ScriptCommand> const& commands, std::string const& word) {
    for (ScriptCommand const& c : commands)
        if (word == c.word) return &c;
    return nullptr;
}
