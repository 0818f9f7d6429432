// Usage errors said in our words: CLI11's error tells which kind of fault and which option, a table here
// says what the option takes.
#include "cli/option_errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>

namespace {

// What each option with a value takes, and how it is written.
struct OptionNeed {
    const char* name;
    const char* needs;
    const char* form;
};
constexpr std::array<OptionNeed, 13> OPTION_NEEDS = {{
    {"--output", "a folder", "-o DIR"},
    {"--format", "bmp or png", "--format bmp|png"},
    {"--png-compression", "fast, default or small", "--png-compression fast|default|small"},
    {"--palettes", "first or all", "--palettes first|all"},
    {"--background", "a colour of three numbers from 0 to 255", "--background R,G,B"},
    {"--only", "a pattern", "--only PATTERN"},
    {"--jobs", "a number of workers from 1 to 256", "-j N"},
    {"--audio", "wav, flac or ogg", "--audio wav|flac|ogg"},
    {"--flac-level", "a whole number from 0 (fastest) to 8 (smallest)", "--flac-level 0..8"},
    {"--ogg-quality", "a number from -1 (smallest) to 10 (best), at most two decimals", "--ogg-quality -1..10"},
    {"--loop-count", "a number above 0 and at most 1000, like 2 or 1.5 (at most six decimals)", "--loop-count N"},
    {"--fade", "seconds from 0 to 3,600, like 10 or 2.5 (at most six decimals)", "--fade SECONDS"},
    {"--fade-delay", "seconds from 0 to 3,600, like 10 or 2.5 (at most six decimals)", "--fade-delay SECONDS"},
}};

const OptionNeed* need_of(const std::string& name) {
    for (const OptionNeed& need : OPTION_NEEDS)
        if (name == need.name)
            return &need;
    return nullptr;
}

// The option an error of CLI11's names at its start ("--jobs: ..."), and what follows it.
bool split_option_error(const std::string& text, std::string& name, std::string& rest) {
    const size_t colon = text.find(": ");
    if (colon == std::string::npos || text.compare(0, 1, "-") != 0)
        return false;
    name = text.substr(0, colon);
    rest = text.substr(colon + 2);
    return true;
}

// Insertions, deletions, substitutions and swaps of neighbours that turn a into b.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++)
        for (size_t j = 1; j <= b.size(); j++) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::vector<std::string> long_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

std::vector<CLI::App*> commands_of(CLI::App& app) {
    return app.get_subcommands([](CLI::App*) { return true; });
}

// An argument that no option of the command takes: a misspelt option, an option of other commands,
// or a word too many.
std::string unexpected_text(CLI::App& app, CLI::App* command, const std::string& argument) {
    const std::string where = command != nullptr ? " of " + command->get_name() : std::string();
    if (argument.empty() || argument[0] != '-')
        return (command != nullptr ? command->get_name() + ": " : std::string()) + argument + " was not expected";
    const std::string name = argument.substr(0, argument.find('='));
    std::vector<std::string> takers;
    for (CLI::App* other : commands_of(app))
        if (other != command && other->get_option_no_throw(name) != nullptr)
            takers.push_back(other->get_name());
    if (!takers.empty() && command != nullptr) {
        std::string list;
        for (size_t i = 0; i < takers.size(); i++)
            list += (i == 0 ? "" : i + 1 == takers.size() ? " and " : ", ") + takers[i];
        return name + " is not an option" + where + ", only of " + list;
    }
    const std::string near = suggestion(name, long_names(command != nullptr ? *command : app));
    return name + " is not an option" + where + (near.empty() ? "" : ": " + near);
}

}  // namespace

std::string refused_value(const std::string& value) {
    return "\"" + value + "\"";
}

std::string suggestion(const std::string& given, const std::vector<std::string>& candidates) {
    // "-x" is as near to "-o" as to "-j": a single letter gets no guess.
    if (given.size() <= 2)
        return std::string();
    const std::string* best = nullptr;
    size_t best_distance = 0;
    for (const std::string& candidate : candidates) {
        const size_t distance = edit_distance(given, candidate);
        if (best == nullptr || distance < best_distance)
            best = &candidate, best_distance = distance;
    }
    // Near enough: a slip or two of the fingers, not a different word.
    if (best == nullptr || best_distance == 0 || best_distance > 2 || best_distance * 3 > given.size())
        return std::string();
    return "did you mean " + *best + "?";
}

std::string help_hint(const std::string& command) {
    if (command.empty())
        return "Run `vessaryn-convert --help` for the commands, `vessaryn-convert help COMMAND` for a command's "
               "options.";
    return "Run `vessaryn-convert help " + command + "` for its options.";
}

std::string option_error_text(CLI::App& app, const CLI::ParseError& error, const std::string& command_given) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    CLI::App* command = parsed.empty() ? nullptr : parsed.front();
    // The help command's own help says nothing of the commands.
    const std::string command_name =
        command != nullptr && command->get_name() != "help" ? command->get_name() : std::string();
    std::string problem = error.what();
    std::string name, rest;

    if (command == nullptr && !command_given.empty() && command_given[0] != '-') {
        std::vector<std::string> names;
        for (CLI::App* sub : commands_of(app))
            names.push_back(sub->get_name());
        const std::string near = suggestion(command_given, names);
        problem = "unknown command " + command_given + (near.empty() ? "" : ": " + near);
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining(true);
        if (!extras.empty())
            problem = unexpected_text(app, command, extras.front());
    } else if (split_option_error(problem, name, rest)) {
        if (const OptionNeed* need = need_of(name)) {
            // A value refused by its check comes back quoted; otherwise the value is missing.
            const bool refused = dynamic_cast<const CLI::ValidationError*>(&error) != nullptr;
            problem = std::string(need->name) + " needs " + need->needs + (refused ? ", not " + rest : "") + ": " +
                      need->form;
        }
    }
    return "vessaryn-convert: " + problem + "\n" + help_hint(command_name) + "\n";
}
