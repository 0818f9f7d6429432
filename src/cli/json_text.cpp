// Each value is written where it stands: a new line and the indent of its depth inside an object or
// array, ", " between members; an empty object or array as "{}" or "[]".
#include "cli/json_text.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>

void JsonText::indent(int depth) {
    for (int i = 0; i < depth; i++)
        fputs("  ", out_);
}

void JsonText::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0)
        return;
    fputs(filled_[depth_ - 1] ? ",\n" : "\n", out_);
    filled_[depth_ - 1] = true;
    indent(depth_);
}

void JsonText::key(const char* name) {
    before_value();
    fprintf(out_, "\"%s\": ", name);
    after_key_ = true;
}

void JsonText::open(char bracket) {
    before_value();
    if (depth_ == MAX_DEPTH)
        return;  // deeper than the listing ever goes
    fputc(bracket, out_);
    closing_[depth_] = bracket == '{' ? '}' : ']';
    filled_[depth_] = false;
    depth_++;
}

void JsonText::close() {
    if (depth_ == 0)
        return;
    depth_--;
    if (filled_[depth_]) {
        fputc('\n', out_);
        indent(depth_);
    }
    fputc(closing_[depth_], out_);
}

// A string or a number alone holds no values of its own: nothing of it allocates when it goes.
void JsonText::text(const std::string& value) {
    before_value();
    const std::string dumped = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // JSON escapes C0 itself; DEL and C1 (U+0080-U+009F) too are written \u00XX, so the document
    // shown on a terminal holds no control character, and is read back as the same text.
    std::string shown;
    shown.reserve(dumped.size());
    for (size_t i = 0; i < dumped.size(); i++) {
        const auto byte = static_cast<unsigned char>(dumped[i]);
        const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
        char escaped[8];
        if (byte == 0x7F) {
            shown += "\\u007f";
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            snprintf(escaped, sizeof escaped, "\\u%04x", next);
            shown += escaped;
            i++;
        } else {
            shown += dumped[i];
        }
    }
    fputs(shown.c_str(), out_);
}

void JsonText::number(int64_t value) {
    before_value();
    fprintf(out_, "%" PRId64, value);
}

void JsonText::number(uint64_t value) {
    before_value();
    fprintf(out_, "%" PRIu64, value);
}

void JsonText::number(double value) {
    before_value();
    fputs(nlohmann::json(value).dump().c_str(), out_);
}

void JsonText::null() {
    before_value();
    fputs("null", out_);
}
