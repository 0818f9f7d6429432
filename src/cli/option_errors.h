// The command line's usage errors in our words: the option, what is wrong with it, what to give instead.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

// What a check of an option's value returns when it refuses it: the value, quoted, so the error can
// name it (an empty value is refused too).
std::string refused_value(const std::string& value);

// The lines said for a parse that failed: the problem, then where the help is. command_given: the
// first argument, which names the command when no command could be found.
std::string option_error_text(CLI::App& app, const CLI::ParseError& error, const std::string& command_given);

// "did you mean X?" for the candidate nearest to given, when one is near enough; otherwise empty.
std::string suggestion(const std::string& given, const std::vector<std::string>& candidates);

// "Run `vessaryn-convert help COMMAND` ...": where the help of command is, or of every command.
std::string help_hint(const std::string& command);
