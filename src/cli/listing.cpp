// The listing's two forms: tab-separated lines for people and scripts, and a JSON document.
#include "cli/listing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <new>
#include <string>

#include "cli/messages.h"
#include "common/member_facts.h"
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

std::string plural(uint64_t count, const char* one, const char* many) {
    return thousands(count) + " " + (count == 1 ? one : many);
}

double seconds(const SoundFacts& sound) {
    return sound.rate > 0 ? static_cast<double>(sound.samples) / static_cast<double>(sound.rate) : 0.0;
}

bool same_picture(const PictureFacts& a, const PictureFacts& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.palettes == b.palettes &&
           a.levels == b.levels;
}

// ": 8 × 8 8-bit, 3 of 1 × 2 32-bit, ...": the pictures in order, a run of equal ones once with its
// count; a member whose pictures are all alike names that one alone (": 1 × 2 32-bit").
std::string pictures_text(const std::vector<PictureFacts>& pictures) {
    std::string text;
    for (size_t start = 0, end = 0; start < pictures.size(); start = end) {
        while (end < pictures.size() && same_picture(pictures[start], pictures[end]))
            end++;
        const bool whole = start == 0 && end == pictures.size();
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
    if (!facts.pictures.empty() || facts.kind == "TIM2")
        text += ", " + plural(facts.pictures.size(), "picture", "pictures") + pictures_text(facts.pictures);
    return text;
}

std::string skip_text(const SkipFacts& skip) {
    return skip.picture_number > 0 ? "picture " + skip_picture_index(skip.picture_number) + ": " + skip.reason
                                   : skip.reason;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

nlohmann::json member_json(const MemberFacts& facts) {
    nlohmann::json member = {{"path", facts.path}, {"size", facts.size}, {"kind", facts.kind}};
    nlohmann::json pictures = nlohmann::json::array();
    for (const PictureFacts& p : facts.pictures)
        pictures.push_back({{"width", p.width},
                            {"height", p.height},
                            {"depth", p.depth},
                            {"palettes", p.palettes},
                            {"levels", p.levels}});
    member["pictures"] = pictures;
    member["pack_entries"] = facts.pack_entries >= 0 ? nlohmann::json(facts.pack_entries) : nlohmann::json();
    member["unpacked_size"] = facts.kind == "OOCH" ? nlohmann::json(facts.unpacked_bytes) : nlohmann::json();
    if (facts.kind == "ADX" || facts.kind == "AHX") {
        const SoundFacts& s = facts.sound;
        member["sound"] = {{"format", s.format}, {"rate", s.rate},         {"channels", s.channels},
                           {"samples", s.samples}, {"duration", seconds(s)}, {"loop", nullptr}};
        if (s.loop)
            member["sound"]["loop"] = {{"start", s.loop_start}, {"end", s.loop_end}};
    } else {
        member["sound"] = nullptr;
    }
    member["files"] = facts.files;
    nlohmann::json skipped = nlohmann::json::array();
    for (const SkipFacts& skip : facts.skips)
        skipped.push_back({{"picture", skip.picture_number > 0 ? nlohmann::json(skip.picture_number - 1) : nlohmann::json()},
                           {"reason", skip.reason}});
    member["skipped"] = skipped;
    return member;
}

}  // namespace

struct Listing::State {
    bool json;
    nlohmann::json images = nlohmann::json::array();
    nlohmann::json* members = nullptr;  // the image in hand's
    bool abandoned = false;
};

namespace {

Listing::State* active_listing = nullptr;

void print_line(const MemberFacts& facts) {
    std::string line = facts.path + "\t" + thousands(facts.size) + " bytes\t" + what_text(facts) + "\t";
    line += facts.files.empty() ? "→ nothing" : "→ " + joined(facts.files, ", ");
    if (!facts.skips.empty()) {
        std::vector<std::string> skips;
        for (const SkipFacts& skip : facts.skips)
            skips.push_back(skip_text(skip));
        line += "\tskipped: " + joined(skips, "; ");
    }
    printf("%s\n", line.c_str());
}

}  // namespace

int set_listing_folder() {
    workspace.program_directory[0] = '\0';
    return 0;
}

Listing::Listing(bool json) : state(new State{json}) {}
Listing::~Listing() = default;

void Listing::begin_image(const ImageFile& image, const OpenImage& open) {
    if (state->json) {
        state->images.push_back({{"path", image.path}, {"disc_kind", open.kind}, {"members", nlohmann::json::array()}});
        state->members = &state->images.back()["members"];
    } else {
        printf("== %s: disc kind %d\n", image.path.c_str(), open.kind);
    }
    active_listing = state.get();
    set_facts_receiver([](const MemberFacts& facts) {
        if (active_listing->json)
            active_listing->members->push_back(member_json(facts));
        else
            print_line(facts);
    });
}

void Listing::end_image() {
    set_facts_receiver(nullptr);
    active_listing = nullptr;
    state->members = nullptr;
    fflush(stdout);
}

void Listing::abandon() {
    state->images = nlohmann::json::array();
    state->members = nullptr;
    state->abandoned = true;
}

int Listing::finish() {
    if (!state->json || state->abandoned)
        return 0;
    try {
        const nlohmann::json document = {{"images", state->images}};
        const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        printf("%s\n", text.c_str());
    } catch (const std::bad_alloc&) {
        say("not enough memory for the listing's JSON document");
        return EXIT_NO_MEMORY;
    }
    return 0;
}
