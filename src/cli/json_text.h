// JSON text written as it is made, laid out as nlohmann::json's dump with an indent of 2 lays out a
// whole document, so a listing holds no document in memory: only how deep it stands.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class JsonText {
public:
    explicit JsonText(FILE* out) : out_(out) {}
    // An object's keys come in the order nlohmann::json keeps them: byte order.
    void key(const char* name);
    void open_object() { open('{'); }
    void open_array() { open('['); }
    void close();  // the innermost object or array
    void text(const std::string& value);  // invalid UTF-8 as U+FFFD, as the document always had it
    void number(int64_t value);
    void number(uint64_t value);
    void number(double value);
    void number(int value) { number(static_cast<int64_t>(value)); }
    void number(uint32_t value) { number(static_cast<uint64_t>(value)); }
    void null();
    // A key and its number or text at once.
    template <typename Value>
    void field(const char* name, Value value) {
        key(name);
        number(value);
    }
    void field(const char* name, const std::string& value) {
        key(name);
        text(value);
    }
    int depth() const { return depth_; }

private:
    static constexpr int MAX_DEPTH = 8;
    void open(char bracket);
    void before_value();
    void indent(int depth);
    FILE* out_;
    int depth_ = 0;
    bool after_key_ = false;
    std::array<char, MAX_DEPTH> closing_{};  // each open level's closing bracket
    std::array<bool, MAX_DEPTH> filled_{};   // whether it holds anything yet
};
