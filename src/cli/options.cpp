// The arguments through CLI11: one subcommand per job, each with the options that apply to it.
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <functional>
#include <string>

#include "cli/option_errors.h"
#include "common/path_pattern.h"
#include "common/version.h"
#include "sound/loop_numbers.h"
#include "sound/ogg_quality.h"

namespace {

// Turns the arguments into a filled CommandLine, or prints a message or help and gives the exit
// status to stop with. Builder registers commands and options with CLI11, binding most of them
// straight to the caller's CommandLine and keeping a few as text. The arguments are then
// rearranged so that the command stands first, cut at "--", and parsed. Checks that concern a
// single value run inside the parse; rules that need several options together, or the paths after
// "--", run once it is over. The kept texts become enums and numbers last.
constexpr const char* SUMMARY = "Takes the pictures and the sounds out of the CVM disc images of PS2 Vessaryn.";

// The statuses and their order from the worst repeat the EXIT_ constants of messages.h and the
// ranks in worse_status, so a change there has to be made here as well.
constexpr const char* FOOTER =
    "Exit status: 0 done; 1 bad usage, or an image or the output folder cannot be opened or made;\n"
    "2 not one of the game's disc images, or the job took no member (with several images: none did);\n"
    "3 a file could not be written; 4 an image could not be read;\n"
    "5 the job ran to its end but skipped something (each skip is named on standard error);\n"
    "6 not enough memory (the files written so far stay, none is left in part);\n"
    "130 interrupted (Ctrl-C): the files being written were removed;\n"
    "141 standard output or error could not be written (`| head` gone): stopped as at an interrupt.\n"
    "With several images the status is the worst of theirs (6, 3, 4, 1, 2, 5, 0 from worst).\n"
    "Options may come before the command as after it.\n"
    "Run `vessaryn-convert help COMMAND` for a command's options.";

// "R,G,B", each from 0 to 255.
bool parse_background(const std::string& text, BackgroundColour& colour) {
    // Filled first and copied to colour only when all three are good, so a refused text leaves the
    // caller's colour as it was.
    int values[3];
    const char* at = text.c_str();
    for (int i = 0; i < 3; i++) {
        char* end = nullptr;
        long v = strtol(at, &end, 10);
        // Four refusals at once: no digits ("1,,2"), below 0, above 255 (a number too long for a
        // long comes back as the largest long, so it lands here too), and the wrong character
        // after the number. The first two numbers must end at a comma and the third at the end of
        // the text, so "1,2" and "1,2,3,4" both fail. strtol skips blanks before a number, so "1,
        // 2, 3" passes.
        if (end == at || v < 0 || v > 255 || *end != (i < 2 ? ',' : '\0'))
            return false;
        values[i] = static_cast<int>(v);
        // Steps over the comma. After the third number this points just past the terminator, and
        // the loop ends before it is read.
        at = end + 1;
    }
    colour = {values[0], values[1], values[2]};
    return true;
}

// What the loop options were given as, checked once all are read.
struct LoopTexts {
    // Empty means the option was not given; settle_loops tells by that alone. The texts have
    // passed number_check by the time they are used.
    std::string count;
    std::string fade;
    std::string delay;
    bool play_to_end = false;
};

// The loop options' rules; an empty text when they hold, else what is wrong.
std::string settle_loops(const LoopTexts& texts, LoopSettings& settings) {
    // --loop-count is what turns rendering on; the other three options only shape its ending, so
    // they are refused without it.
    const bool counted = !texts.count.empty();
    if (!counted && (!texts.fade.empty() || !texts.delay.empty() || texts.play_to_end))
        return "--fade, --fade-delay and --play-to-end go with --loop-count";
    // parts was set by its own flag during the parse, straight in the settings, while the count is
    // still text here.
    if (settings.parts && counted)
        return "--loop-parts writes one pass of the loop apart: not with --loop-count";
    if (texts.play_to_end && (!texts.fade.empty() || !texts.delay.empty()))
        return "--play-to-end plays the rest of the stream unfaded: not with --fade or --fade-delay";
    // Without a count the settings keep what they came with, --loop-parts included.
    if (!counted)
        return {};
    settings.render = true;
    // The result is not looked at because number_check took the same text with the same limit
    // during the parse. The limits here and in loop_render must stay the same, or a text could
    // pass there and fail here unnoticed.
    parse_millionths(texts.count, LOOP_COUNT_MOST, settings.count_millionths);
    // The count is in millionths: 2 is 2000000 and leaves no remainder, 1.5 is 1500000 and leaves
    // 500000, so it is refused.
    if (texts.play_to_end && settings.count_millionths % 1000000 != 0)
        return "--play-to-end plays whole passes of the loop: give --loop-count a whole number";
    settings.play_to_end = texts.play_to_end;
    // The default goes in first, and a given --fade replaces it below. With --play-to-end the fade
    // is 0 and stays 0, since that flag together with --fade or --fade-delay was turned away
    // above.
    settings.fade_millionths = DEFAULT_FADE_MILLIONTHS;
    if (texts.play_to_end)
        settings.fade_millionths = 0;
    if (!texts.fade.empty())
        parse_millionths(texts.fade, FADE_SECONDS_MOST, settings.fade_millionths);
    if (!texts.delay.empty())
        parse_millionths(texts.delay, FADE_SECONDS_MOST, settings.delay_millionths);
    return {};
}

// Adds commands and options to app, each method one option or a small group, so that commands can
// share them. CLI11 keeps references to these fields and lambdas that hold this, so a Builder has
// to stay where it is until the parse is over. Several commands bind the same fields, which works
// because at most one command is parsed in a run. The texts here are those that parse_command_line
// still has to translate or check against one another.
struct Builder {
    CLI::App& app;
    CommandLine& line;
    std::string format_name = "bmp";
    std::string background_text;
    std::string audio_name = "wav";
    LoopTexts loop_texts;
    std::string png_compression_name;

    // Makes the subcommand with its positional paths. The callback notes which command was parsed.
    // The paths are not marked as required for CLI11, since they may all stand after "--", which
    // the parser never sees; parse_command_line counts them afterwards.
    CLI::App* command(const char* name, Command which, const char* what, const char* paths_name,
                      const char* paths_help) {
        CLI::App* sub = app.add_subcommand(name, what);
        sub->callback([this, which] { line.command = which; });
        sub->add_option(paths_name, line.paths, paths_help)->type_name("");
        return sub;
    }
    void output(CLI::App* sub) {
        sub->add_option("-o,--output", line.output, "where the files go (default: the current folder; made if missing)")
            ->type_name("DIR");
    }
    void pictures(CLI::App* sub) {
        // Either case: PNG is png.
        sub->add_option("--format", format_name, "picture files: bmp (default) or png")
            ->transform(CLI::Validator(
                [](std::string& text) {
                    // Kept as typed, because the next line lowers the text in place and a refusal
                    // should quote what the user wrote: "GIF" comes back as "GIF", not "gif". A
                    // validator accepts by returning an empty string, and as a transform its
                    // changed text is what gets stored.
                    const std::string given = text;
                    text = CLI::ignore_case(text);
                    return text == "bmp" || text == "png" ? std::string() : refused_value(given);
                },
                ""))
            ->type_name("bmp|png");
        // The check does the real work: it writes the colour into line.background while it
        // validates. background_text is kept only so that parse_command_line can tell whether the
        // option was given.
        sub->add_option("--background", background_text,
                        "what semi-transparent pixels are blended against (default 255,255,255)")
            ->type_name("R,G,B")
            ->check([this](const std::string& text) {
                return parse_background(text, line.background) ? std::string() : refused_value(text);
            });
    }
    // A picture's further colour tables and mipmap levels, each a file of its own.
    void variants(CLI::App* sub) {
        // Compared exactly, unlike --format: "ALL" is refused. The check runs before the function,
        // so the function sees just "first" or "all", and anything but "all" can count as first.
        sub->add_option_function<std::string>(
               "--palettes", [this](const std::string& which) { line.palettes = which == "all"; },
               "first (default): each picture in its first colour table; all: also a file per further "
               "table (NAME.PAL1.EXT, ...)")
            ->check([](const std::string& text) {
                return text == "first" || text == "all" ? std::string() : refused_value(text);
            })
            ->type_name("first|all");
        sub->add_flag("--mipmaps", line.mipmaps, "also a file per further mipmap level (NAME.MIP1.EXT, ...)");
    }
    void only(CLI::App* sub) {
        // One pattern for each --only. Without allow_extra_args(false) a list option goes on
        // taking the words after it, and in "--only '*.ADX' a.cvm" the image would become a second
        // pattern.
        sub->add_option("--only", line.only,
                        "only the members whose path on the disc matches PATTERN (shell wildcards, any case; "
                        "repeatable: any of them)")
            ->type_name("PATTERN")
            ->allow_extra_args(false);
    }
    void folders(CLI::App* sub) {
        sub->add_flag("--folders", line.folders, "keep the disc's folders under the output folder");
    }
    void loops(CLI::App* sub) {
        sub->add_flag("--loops", line.loops, "an ADX stream's loop points go into its WAV file (a smpl chunk)");
    }
    void audio(CLI::App* sub) {
        sub->add_option("--audio", audio_name, "sound files: wav (default), flac or ogg (both with loop tags)")
            ->transform(CLI::Validator(
                [](std::string& text) {
                    const std::string given = text;
                    text = CLI::ignore_case(text);
                    return text == "wav" || text == "flac" || text == "ogg" ? std::string() : refused_value(given);
                },
                ""))
            ->type_name("wav|flac|ogg");
    }
    // libvorbis's quality, as oggenc's -q: -1 to 10, at most two decimals, kept in hundredths.
    void ogg_quality(CLI::App* sub) {
        // The check converts the text once to see whether it is refused, and the function converts
        // it again to keep it, so OGG_QUALITY_REFUSED does not reach the command line's field. The
        // flag beside the value tells a given "6" from an option left out.
        sub->add_option_function<std::string>(
               "--ogg-quality",
               [this](const std::string& text) {
                   line.ogg_quality_hundredths = ogg_quality_hundredths(text);
                   line.ogg_quality_given = true;
               },
               "Ogg Vorbis files: libvorbis's quality, -1 (smallest) to 10 (best); default 6")
            ->check([](const std::string& text) {
                return ogg_quality_hundredths(text) == OGG_QUALITY_REFUSED ? refused_value(text) : std::string();
            })
            ->type_name("-1..10");
    }
    // How hard FLAC files are compressed: libFLAC's levels, each decoding to the same samples.
    void flac_level(CLI::App* sub) {
        sub->add_option_function<int>(
               "--flac-level",
               [this](const int& level) {
                   line.flac_level = level;
                   line.flac_level_given = true;
               },
               "FLAC files: libFLAC's compression level, 0 (fastest) to 8 (smallest); default 5")
            ->check([](const std::string& text) {
                // Looks at the text and not at the number, so that only a single digit passes:
                // "05" and "+5" are refused though both could be read as 5. Adding the limit to
                // '0' works while FLAC_LEVEL_MOST is itself one digit.
                const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '0' + FLAC_LEVEL_MOST;
                return digit ? std::string() : refused_value(text);
            })
            ->type_name("0..8");
    }
    void loop_parts(CLI::App* sub) {
        sub->add_flag("--loop-parts", line.loop_settings.parts,
                      "a looping ADX stream as NAME-intro, NAME-loop and NAME-outro, which play seamlessly one after the other");
    }
    // A count or seconds, checked as it is read.
    static std::function<std::string(const std::string&)> number_check(uint64_t most, bool positive) {
        // most and positive are copied into the lambda, which CLI11 calls long after this method
        // has returned. The parsed value is dropped: settle_loops reads the text again once all
        // options are known. positive refuses 0, as --loop-count needs; a fade or a delay of 0 is
        // allowed.
        return [most, positive](const std::string& text) {
            uint64_t value = 0;
            return parse_millionths(text, most, value) && (!positive || value > 0) ? std::string() : refused_value(text);
        };
    }
    void png_compression(CLI::App* sub) {
        // png_compression_name starts out empty, where format_name starts as "bmp", so that
        // parse_command_line can tell "default" asked for from nothing asked.
        sub->add_option("--png-compression", png_compression_name,
                        "PNG files: fast (quicker, larger), default (libpng's defaults) or small (slower, smaller)")
            ->transform(CLI::Validator(
                [](std::string& text) {
                    const std::string given = text;
                    text = CLI::ignore_case(text);
                    return text == "fast" || text == "default" || text == "small" ? std::string()
                                                                                   : refused_value(given);
                },
                ""))
            ->type_name("fast|default|small");
    }
    void loop_render(CLI::App* sub) {
        // Count, fade and delay stay texts in loop_texts, since options come in any order and
        // their rules depend on which of the others were given.
        sub->add_option("--loop-count", loop_texts.count,
                        "a looping ADX stream as the game plays it: the intro, the loop N times (1.5: a pass "
                        "and a half), then a fade")
            ->type_name("N")
            ->check(number_check(LOOP_COUNT_MOST, true));
        sub->add_option("--fade", loop_texts.fade, "with --loop-count: the fade to silence at the end (default 10)")
            ->type_name("SECONDS")
            ->check(number_check(FADE_SECONDS_MOST, false));
        sub->add_option("--fade-delay", loop_texts.delay,
                        "with --loop-count: the loop plays on this long before the fade (default 0)")
            ->type_name("SECONDS")
            ->check(number_check(FADE_SECONDS_MOST, false));
        sub->add_flag("--play-to-end", loop_texts.play_to_end,
                      "with --loop-count: after the loops the rest of the stream plays to its end, unfaded");
    }
    void playlist(CLI::App* sub) {
        sub->add_flag("--playlist", line.playlist,
                      "playlist.m3u8 beside the sound files: each with its length, in the order they were written");
    }
    void gallery(CLI::App* sub) {
        // Two separate flags instead of one switch, so that giving both can be noticed and
        // refused. What holds when neither is given depends on the command and is settled after
        // the parse.
        sub->add_flag("--gallery", line.gallery_asked,
                      sub->get_name() == "all"
                          ? "index.html too (the default for all): a page to browse the pictures and play the sounds"
                          : "also index.html: a page to browse the pictures and play the sounds");
        sub->add_flag("--no-gallery", line.gallery_refused, "no index.html");
    }
    void jobs(CLI::App* sub) {
        sub->add_option("-j,--jobs", line.jobs,
                        "members converted at once (default: one for each core this process may use); the output is the same "
                        "whatever N is")
            ->type_name("N")
            ->check([](const std::string& text) {
                int workers = 0;
                // The cast fails for a text that is no whole number, such as "four", and the range
                // is tested only after it succeeds. An option left out never comes here, so
                // line.jobs keeps its starting value.
                const bool number = CLI::detail::lexical_cast(text, workers);
                return number && workers >= 1 && workers <= 256 ? std::string() : refused_value(text);
            });
    }
    void quiet(CLI::App* sub) {
        sub->add_flag("-q,--quiet", line.quiet, "no progress, no summary");
    }
    void manifest(CLI::App* sub) {
        sub->add_flag("--no-manifest", line.no_manifest,
                      "no vessaryn-files.json (the list of files written, what rebuild puts back by)");
    }
};

// The help of the app, or of one of its commands; empty for a command it does not have. The app's
// own lists every command with its line, from the commands it has, whichever command was parsed.
std::string help_text(CLI::App& app, const std::string& command) {
    // Asks the formatter directly, because app.help() gives the help of the parsed subcommand when
    // there is one, and here that would be "help" itself.
    if (command.empty())
        return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    // get_subcommands with a filter goes through all the commands registered; without one it gives
    // only those parsed. The lambda that accepts everything is therefore needed.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->get_name() == command)
            return sub->help("vessaryn-convert");
    return std::string();
}

// The commands that run a job, as the parser has them: "all, pictures, ... or raw".
std::string job_commands(CLI::App& app) {
    std::vector<std::string> names;
    for (CLI::App* sub : app.get_subcommands([](CLI::App* sub) { return sub->get_name() != "help"; }))
        names.push_back(sub->get_name());
    std::string text;
    // Separators go before each name but the first: a, b, c gives "a", ", b", " or c". A single
    // name stands alone.
    for (size_t i = 0; i < names.size(); i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// Does the option of this name (as written, up to any "=") take the argument after it as its value?
bool takes_value(CLI::App& app, const std::string& argument) {
    // "--jobs=4" carries its value with it, so the next argument is not part of it.
    if (argument.find('=') != std::string::npos)
        return false;
    // The command is not known yet, so each command is asked and the first that has the name
    // decides. This holds only while an option name either takes a value in all commands that have
    // it or in none: -o is one field for rebuild and another for the rest, but takes a value in
    // both.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (const CLI::Option* option = sub->get_option_no_throw(argument))
            return option->get_expected_max() != 0;  // a flag expects none
    return false;
}

// The arguments with the command moved to the front, so that options may come before it as after
// it ("-o out all sample" is "all -o out sample"). Only options and their values may stand before it;
// --version or a word that is no command leaves the arguments as they are, as does "--".
std::vector<std::string> command_first(CLI::App& app, std::vector<std::string> arguments) {
    // Starts at 1, past the program's name, and ends at the first word that is neither an option
    // nor an option's value.
    for (size_t at = 1; at < arguments.size(); at++) {
        const std::string& argument = arguments[at];
        if (argument == "--" || argument == "--version")
            break;
        // A lone "-" is not an option but a word, and so ends the walk below.
        if (argument.size() > 1 && argument[0] == '-') {
            // Skips the value too, so that in "-o all pictures x.cvm" the folder name "all" is not
            // taken for the command.
            if (takes_value(app, argument))
                at++;
            continue;
        }
        const bool command =
            !app.get_subcommands([&argument](CLI::App* sub) { return sub->get_name() == argument; }).empty();
        if (command && at > 1) {
            // A copy, because argument refers into the vector and erase moves other text into its
            // place. For {prog, -o, out, all, sample} the walk stops at index 3; the erase and the
            // insert give {prog, all, -o, out, sample}.
            const std::string name = argument;
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(at));
            arguments.insert(arguments.begin() + 1, name);
        }
        // The first plain word settles it, command or not: a command's name further on may be a
        // path.
        break;
    }
    return arguments;
}

}  // namespace

// Returns -1 when line is complete and the job should run, otherwise the exit status, with the
// help or message already printed; main goes by the sign. given must hold at least the program's
// name. On failure line may be partly filled and should not be used.
int parse_command_line(const std::vector<std::string>& given, CommandLine& line) {
    // The first line of the help is the version, as --version prints it.
    const std::string title = std::string("vessaryn-convert ") + VESSARYN_VERSION + "\n" + SUMMARY;
    CLI::App app(title, "vessaryn-convert");
    app.set_version_flag("--version", std::string("vessaryn-convert ") + VESSARYN_VERSION);
    app.footer(FOOTER);
    // No command at all is let through the parse, so that the checks further down can word that
    // message themselves.
    app.require_subcommand(0, 1);
    // Paths like /tmp/TEX.CVM are paths on Windows too, not options in the style of /help.
    app.allow_windows_style_options(false);
    // The values go to Builder's fields by position, so a field added or moved there has to be
    // matched here. b is declared before the commands and lives to the end of the function, as the
    // bindings into it require.
    Builder b{app, line, "bmp", "", "wav", {}, {}};

    CLI::App* all = b.command("all", Command::ALL,
                              "every image in its own mode (pictures or sounds) into OUTPUT/<image name>/",
                              "PATH", "disc images, or folders searched (not their subfolders) for them");
    // The order of these calls is the order of the options in the command's help. An option
    // missing from a command's calls is refused for that command, with the commands that do take
    // it named in the message.
    b.output(all), b.pictures(all), b.png_compression(all), b.variants(all), b.folders(all), b.loops(all), b.audio(all), b.flac_level(all), b.ogg_quality(all), b.loop_render(all);
    b.loop_parts(all), b.playlist(all), b.gallery(all), b.only(all), b.jobs(all), b.quiet(all), b.manifest(all);
    CLI::App* pictures = b.command("pictures", Command::PICTURES, "the pictures as BMP or PNG files", "IMAGE",
                                   "disc images; with several, each into a folder of its name");
    b.output(pictures), b.pictures(pictures), b.png_compression(pictures), b.variants(pictures), b.folders(pictures), b.gallery(pictures), b.only(pictures);
    b.jobs(pictures), b.quiet(pictures), b.manifest(pictures);
    CLI::App* sounds = b.command("sounds", Command::SOUNDS, "the sounds as WAV, FLAC or Ogg Vorbis files", "IMAGE",
                                 "disc images; with several, each into a folder of its name");
    b.output(sounds), b.folders(sounds), b.loops(sounds), b.audio(sounds), b.flac_level(sounds), b.ogg_quality(sounds), b.loop_render(sounds);
    b.loop_parts(sounds), b.playlist(sounds), b.gallery(sounds), b.only(sounds), b.jobs(sounds), b.quiet(sounds), b.manifest(sounds);
    CLI::App* view = b.command("view", Command::VIEW, "decodes the pictures and writes nothing", "IMAGE",
                               "disc images");
    // view takes --gallery only so that it can be refused further down with a message of its own;
    // --no-gallery is accepted.
    b.output(view), b.pictures(view), b.gallery(view), b.only(view), b.jobs(view), b.quiet(view);
    CLI::App* list = b.command("list", Command::LIST,
                               "one line per member: its path, size, what it is, the files a conversion would "
                               "write, what it would skip; nothing is written",
                               "IMAGE", "disc images");
    list->add_flag("--json", line.json, "one JSON document instead (its fields: docs/command-line.md)");
    b.pictures(list), b.variants(list), b.audio(list), b.loop_parts(list), b.folders(list), b.only(list), b.jobs(list);
    CLI::App* raw = b.command("raw", Command::RAW,
                              "each member's bytes as they are, under the disc's folders; OOCH members also "
                              "decompressed (NAME.EXT.unpacked)",
                              "IMAGE", "disc images; with several, each into a folder of its name");
    b.output(raw), b.only(raw), b.jobs(raw), b.quiet(raw), b.manifest(raw);
    CLI::App* rebuild = b.command("rebuild", Command::REBUILD,
                                  "a copy of IMAGE with FOLDER's edited files put back into their members, "
                                  "each member in its place",
                                  "IMAGE FOLDER", "the disc image, and the folder a job wrote from it");
    // Bound to new_image, not to output as in the other commands: here -o names a file and must be
    // given.
    rebuild->add_option("-o,--output", line.new_image, "the new image (not IMAGE itself)")->type_name("NEW_IMAGE")->required();
    rebuild->add_flag("--force", line.force, "replace NEW_IMAGE when it exists");
    b.quiet(rebuild);
    std::string help_topic;
    CLI::App* help = app.add_subcommand("help", "the commands, or a command's options: help COMMAND");
    help->add_option("COMMAND", help_topic)->type_name("");
    // The help says "command", as the messages and the manual page do.
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    // Has to come after the last add_subcommand, or a later command would be listed under another
    // heading in the help.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        sub->group("Commands");

    // Needs every command and option registered, since it asks them which words are commands and
    // which options take a value.
    const std::vector<std::string> arguments = command_first(app, given);
    // What follows "--" is paths, whatever it looks like; the parser is given what comes before.
    const auto marker = std::find(arguments.begin() + 1, arguments.end(), std::string("--"));
    // Empty when there is no marker, since both ends of the range are then the same.
    const std::vector<std::string> after_marker(marker == arguments.end() ? marker : marker + 1, arguments.end());
    // CLI11's parse of a vector expects the arguments last to first and without the program's
    // name. The range runs back from just before the marker and stops short of element 0: {prog,
    // all, a, --, b} gives {a, all} here and {b} in after_marker.
    std::vector<std::string> reversed(std::make_reverse_iterator(marker), arguments.rend() - 1);
    // Taken after the rearranging, so it is the command when one was found. option_error_text uses
    // it to name an unknown command.
    const std::string first = arguments.size() > 1 ? arguments[1] : std::string();
    try {
        // Fills line and b, runs the checks and then the callback of the parsed command. Help,
        // version and faults all leave it as exceptions. The help and version ones derive from
        // ParseError too, so the handler for ParseError must stay last, or --version would be
        // reported as a usage error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --version
    } catch (const CLI::ParseError& e) {
        fputs(option_error_text(app, e, first).c_str(), stderr);
        return 1;
    }
    // Comes before the checks on paths, which the help command does not have.
    if (help->parsed()) {
        const std::string text = help_text(app, help_topic);
        // Empty only for a topic that is no command; an empty topic gets the help of the whole
        // program.
        if (text.empty()) {
            std::vector<std::string> names;
            for (CLI::App* sub : app.get_subcommands([](CLI::App* sub) { return sub->get_name() != "help"; }))
                names.push_back(sub->get_name());
            const std::string near = suggestion(help_topic, names);
            // The joined text is a temporary, but it lives until the fprintf call has ended, so
            // its c_str() can be passed. "pictuers" is one swap away from "pictures" and gets the
            // hint.
            fprintf(stderr, "vessaryn-convert: no command %s%s\n%s\n", help_topic.c_str(),
                    near.empty() ? "" : (": " + near).c_str(), help_hint("").c_str());
            return 1;
        }
        fputs(text.c_str(), stdout);
        return 0;
    }
    // A word that is no command has already failed in the parse, so here there were at most
    // options. Paths after "--" get the shorter message below, which points at the order instead
    // of printing all the help.
    if (app.get_subcommands().empty() && after_marker.empty()) {
        fprintf(stderr, "vessaryn-convert: say what to do: %s\n%s", job_commands(app).c_str(), app.help().c_str());
        return 1;
    }
    if (app.get_subcommands().empty()) {
        fprintf(stderr, "vessaryn-convert: say what to do before --\n");
        return 1;
    }
    // Joined before the paths are counted, so that "rebuild a.cvm -- -edited" has its two. Those
    // before the marker keep their place in front, which matters to rebuild, where the first is
    // the image and the second the folder.
    line.paths.insert(line.paths.end(), after_marker.begin(), after_marker.end());
    if (line.paths.empty()) {
        fprintf(stderr, "vessaryn-convert: %s: no %s given\nRun `vessaryn-convert help %s` for its options.\n",
                app.get_subcommands().front()->get_name().c_str(),
                line.command == Command::ALL ? "PATH" : "IMAGE", app.get_subcommands().front()->get_name().c_str());
        return 1;
    }
    if (line.command == Command::REBUILD && line.paths.size() != 2) {
        fprintf(stderr, "vessaryn-convert: rebuild: give IMAGE and FOLDER\n%s\n", help_hint("rebuild").c_str());
        return 1;
    }
    if (line.gallery_asked && line.gallery_refused) {
        fprintf(stderr, "vessaryn-convert: say --gallery or --no-gallery, not both\n");
        return 1;
    }
    // For all the gallery is on unless refused; for the others it is on only when asked for. So
    // for view it can be true only through --gallery, and the next check refuses just that.
    line.gallery = line.gallery_asked || (!line.gallery_refused && line.command == Command::ALL);
    if (line.gallery && line.command == Command::VIEW) {
        fprintf(stderr, "vessaryn-convert: --gallery is for all, pictures and sounds\n");
        return 1;
    }
    // Safe to call for every command: one without the loop options has empty texts, and
    // settle_loops then changes nothing.
    const std::string loop_problem = settle_loops(b.loop_texts, line.loop_settings);
    if (!loop_problem.empty()) {
        fprintf(stderr, "vessaryn-convert: %s\n", loop_problem.c_str());
        return 1;
    }
    line.format = b.format_name == "png" ? FORMAT_PNG : FORMAT_BMP;
    line.background_given = !b.background_text.empty();
    // Nothing given and "default" both end as PNG_COMPRESSION_DEFAULT; png_compression_given keeps
    // them apart. The names were lowered and checked in the parse, so no other text gets this far.
    line.png_compression = b.png_compression_name == "fast"    ? PNG_COMPRESSION_FAST
                           : b.png_compression_name == "small" ? PNG_COMPRESSION_SMALL
                                                               : PNG_COMPRESSION_DEFAULT;
    line.png_compression_given = !b.png_compression_name.empty();
    // A pattern is read before any image is, so a job never starts on one it cannot read.
    for (const std::string& pattern : line.only)
        if (!path_pattern_readable(pattern.c_str())) {
            // The first unreadable pattern ends the run. front() has an element here, because a
            // run without a command returned earlier.
            fprintf(stderr,
                    "vessaryn-convert: --only \"%s\": a \"[\" without its \"]\"; write \\[ for the character itself\n%s\n",
                    pattern.c_str(), help_hint(app.get_subcommands().front()->get_name()).c_str());
            return 1;
        }
    line.audio_format = b.audio_name == "flac" ? AUDIO_FLAC : b.audio_name == "ogg" ? AUDIO_OGG : AUDIO_WAV;
    return -1;
}
