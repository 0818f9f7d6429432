// The listing's two forms: tab-separated lines for people and scripts, and a JSON document.
#include "cli/listing.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/json_text.h"
#include "cli/messages.h"
#include "cli/standard_streams.h"
#include "common/member_facts.h"
#include "common/printable_text.h"
#include "common/skip_text.h"
#include "common/workspace.h"

namespace {

// "64 × 64 4-bit", and ", 4 colour tables, 3 levels" for a picture that holds more than one.
std::string picture_text(const PictureFacts& picture) {
    std::string text = std::to_string(picture.width) + " × " + std::to_string(picture.height) + " " +
                       std::to_string(picture.depth) + "-bit";
    if (picture.palettes > 1)
        text += ", " + thousands(static_cast<uint64_t>(picture.palettes)) + " colour tables";
    if (picture.levels > 1)
        text += ", " + std::to_string(picture.levels) + " levels";
    return text;
}

// Zero takes the plural: 0 gives "0 pictures", 1 gives "1 picture".
std::string plural(uint64_t count, const char* one, const char* many) {
    return thousands(count) + " " + (count == 1 ? one : many);
}

// A rate of zero gives 0.0 instead of a division by zero; 96000 samples at 48000 Hz give 2.0.
double seconds(const SoundFacts& sound) {
    return sound.rate > 0 ? static_cast<double>(sound.samples) / static_cast<double>(sound.rate) : 0.0;
}

// Compares every field that picture_text prints, so pictures folded into one run would have read
// the same. A field added there belongs here too.
bool same_picture(const PictureFacts& a, const PictureFacts& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.palettes == b.palettes &&
           a.levels == b.levels;
}

// ": 8 × 8 8-bit, 3 of 1 × 2 32-bit, ...": the pictures in order, a run of equal ones once with its
// count; a member whose pictures are all alike, and all listed, names that one alone (": 1 × 2 32-bit").
std::string pictures_text(const std::vector<PictureFacts>& pictures, bool all_listed) {
    std::string text;
    for (size_t start = 0, end = 0; start < pictures.size(); start = end) {
        while (end < pictures.size() && same_picture(pictures[start], pictures[end]))
            end++;
        const bool whole = start == 0 && end == pictures.size() && all_listed;
        text += (start == 0 ? ": " : ", ") + (end - start > 1 && !whole ? thousands(end - start) + " of " : "") +
                picture_text(pictures[start]);
    }
    return text;
}

// What the member is, in a few words.
std::string what_text(const MemberFacts& facts) {
    std::string text = facts.kind;
    if (facts.kind == "ADX" || facts.kind == "AHX") {
        const SoundFacts& sound = facts.sound;
        char duration[32];
        snprintf(duration, sizeof duration, "%.2f s", seconds(sound));
        text += ", " + thousands(sound.rate) + " Hz, " +
                plural(static_cast<uint64_t>(sound.channels), "channel", "channels") + ", " + duration;
        if (sound.loop)
            text += ", loop from sample " + thousands(sound.loop_start) + " to " + thousands(sound.loop_end);
        return text;
    }
    if (facts.kind == "OOCH")
        text += " pack, " + thousands(facts.unpacked_bytes) + " bytes unpacked";
    if (facts.pack_entries >= 0)
        text += (facts.kind == "pack" ? " of " : ", ") +
                plural(static_cast<uint64_t>(facts.pack_entries), "entry", "entries");
    if (!facts.pictures.empty() || facts.kind == "TIM2") {
        const bool all_listed = facts.picture_count == facts.pictures.size();
        text += ", " + plural(facts.picture_count, "picture", "pictures") + pictures_text(facts.pictures, all_listed);
        if (!all_listed)
            text += ", … and " + thousands(facts.picture_count - facts.pictures.size()) + " more";
    }
    return text;
}

// Picture numbers count from 1 here, and 0 marks a skip that belongs to no single picture, so the
// reason then stands alone.
std::string skip_text(const SkipFacts& skip) {
    return skip.picture_number > 0 ? "picture " + skip_picture_index(skip.picture_number) + ": " + skip.reason
                                   : skip.reason;
}

// The separator depends on text being empty, not on the position: an empty first part is followed
// by no separator.
std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

// The member as one object of the document, its keys in byte order; written as it is made, so the
// listing holds no more than the member in hand.
void write_member(JsonText& json, const MemberFacts& facts) {
    json.open_object();
    json.key("files");
    json.open_array();
    for (const std::string& file : facts.files)
        json.text(file);
    json.close();
    json.field("kind", facts.kind);
    json.key("pack_entries");
    if (facts.pack_entries >= 0)
        json.number(facts.pack_entries);
    else
        json.null();
    json.field("path", facts.path);
    json.key("pictures");
    json.open_array();
    for (const PictureFacts& p : facts.pictures) {
        json.open_object();
        json.field("depth", p.depth);
        json.field("height", p.height);
        json.field("levels", p.levels);
        json.field("palettes", p.palettes);
        json.field("width", p.width);
        json.close();
    }
    json.close();
    // The member's pictures past those listed, counted: present only when there are some.
    if (facts.picture_count > facts.pictures.size())
        json.field("pictures_more", facts.picture_count - facts.pictures.size());
    json.field("size", facts.size);
    json.key("skipped");
    json.open_array();
    for (const SkipFacts& skip : facts.skips) {
        json.open_object();
        json.key("picture");
        if (skip.picture_number > 0)
            json.number(skip.picture_number - 1);
        else
            json.null();
        json.field("reason", skip.reason);
        json.close();
    }
    json.close();
    // The member's skips past those listed, counted: present only when there are some.
    if (facts.skips_unsaid > 0)
        json.field("skipped_more", facts.skips_unsaid);
    json.key("sound");
    if (facts.kind == "ADX" || facts.kind == "AHX") {
        const SoundFacts& s = facts.sound;
        json.open_object();
        json.field("channels", s.channels);
        json.field("duration", seconds(s));
        json.field("format", s.format);
        json.key("loop");
        if (s.loop) {
            json.open_object();
            json.field("end", s.loop_end);
            json.field("start", s.loop_start);
            json.close();
        } else {
            json.null();
        }
        json.field("rate", s.rate);
        json.field("samples", s.samples);
        json.close();
    } else {
        json.null();
    }
    json.key("unpacked_size");
    if (facts.kind == "OOCH")
        json.number(facts.unpacked_bytes);
    else
        json.null();
    json.close();
}

}  // namespace

// The document goes out as it is made: its start before the first image, each member as it comes, each
// image's path (its last key) at the image's end.
struct Listing::State {
    explicit State(bool json) : json(json) {}
    bool json;
    // Writes to the same stdout stream as the printf calls here, so their output keeps its order.
    JsonText document{stdout};
    // Set once the root object and its "images" array are open, so later images join that array.
    bool started = false;
    std::string image_path;  // the image in hand's
    // Once set, end_image and finish close nothing more, which leaves the JSON visibly cut off
    // instead of looking complete.
    bool abandoned = false;
};

namespace {

// The facts receiver is a lambda without captures, so it finds its listing through this pointer.
// Only one image of one listing can be in hand at a time.
Listing::State* active_listing = nullptr;

void print_line(const MemberFacts& facts) {
    // The names in it as they may be shown; the tabs between its fields are its own.
    std::vector<std::string> files;
    for (const std::string& file : facts.files)
        files.push_back(printable_text(file));
    std::string line = printable_text(facts.path) + "\t" + thousands(facts.size) + " bytes\t" + what_text(facts) + "\t";
    line += files.empty() ? "→ nothing" : "→ " + joined(files, ", ");
    if (!facts.skips.empty()) {
        std::vector<std::string> skips;
        for (const SkipFacts& skip : facts.skips)
            skips.push_back(printable_text(skip_text(skip)));
        if (facts.skips_unsaid > 0)
            skips.push_back("… and " + thousands(facts.skips_unsaid) + " more");
        line += "\tskipped: " + joined(skips, "; ");
    }
    printf("%s\n", line.c_str());
}

}  // namespace

// Makes no folder on disk and cannot fail: it only empties the output path.
int set_listing_folder() {
    workspace.program_directory[0] = '\0';
    return 0;
}

Listing::Listing(bool json) : state(new State(json)) {}
// Defined here, after State, because deleting the state needs its whole type.
Listing::~Listing() = default;

void Listing::begin_image(const ImageFile& image, const OpenImage& open) {
    if (state->json) {
        if (!state->started) {
            state->document.open_object();
            state->document.key("images");
            state->document.open_array();
            state->started = true;
        }
        state->image_path = image.path;
        state->document.open_object();
        state->document.key("disc_kind");
        state->document.number(open.kind);
        state->document.key("members");
        state->document.open_array();
    } else {
        printf("== %s: disc kind %d\n", printable_text(image.path).c_str(), open.kind);
    }
    active_listing = state.get();
    set_facts_receiver([](const MemberFacts& facts) {
        if (active_listing->json)
            write_member(active_listing->document, facts);
        else
            print_line(facts);
        standard_streams_failed();
    });
}

void Listing::end_image() {
    set_facts_receiver(nullptr);
    active_listing = nullptr;
    if (state->json && !state->abandoned) {
        // Closes the members array, then adds the last key and closes the image's object. This
        // relies on write_member having closed all that it opened.
        state->document.close();
        state->document.key("path");
        state->document.text(state->image_path);
        state->document.close();
    }
    // Each image's part of the listing leaves the buffer when the image ends, in both forms.
    fflush(stdout);
}

void Listing::abandon() {
    state->abandoned = true;
}

void Listing::finish() {
    if (!state->json || state->abandoned)
        return;
    // With no image listed, the root and an empty array are opened here, so the output is still a
    // document with "images": [].
    if (!state->started) {
        state->document.open_object();
        state->document.key("images");
        state->document.open_array();
    }
    // After the last end_image two levels are open, the images array and the root. An image still
    // open would be closed here without its path, so end_image has to come first.
    while (state->document.depth() > 0)
        state->document.close();
    printf("\n");
}
