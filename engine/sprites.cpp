/*
 * Turns the text of the three manifests into lookup tables: sprites, fonts and sounds. Each parser
 * hands its text to for_each_line, which strips comments and passes on the lines that still hold
 * words, and split_words cuts those into fields. A line that fails its checks adds a message to
 * errors, when the caller gave a list, and parsing goes on with the next line.
 */
#include "engine/sprites.hpp"

#include <algorithm>

#include <cstdio>

#include "engine/number.hpp"

namespace tf {
namespace {

// The words are views into line, not copies, so they last only as long as the text behind it.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave start at the end of the line, where no word follows.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Calls fn(line_number, line) for every line that is not blank or a comment.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
    int number = 0;
    while (!text.empty()) {
        // Counted before any line is skipped, so error messages match the numbers an editor shows.
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A '#' cuts the line wherever it stands, even inside a word: "ab#c 1" becomes "ab".
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (split_words(line).empty()) continue;
        fn(number, line);
    }
}

}  // namespace

SpriteBook SpriteBook::parse(std::string_view text, std::vector<std::string>* errors) {
    SpriteBook book;
    for_each_line(text, [&](int number, std::string_view line) {
        auto w = split_words(line);
        double v[5];
        bool ok = w.size() == 6;
        // Stops at the first field that is not a finite number; v is read below only when all five
        // were filled.
        for (int i = 0; ok && i < 5; ++i) ok = parse_finite(w[i + 1], v[i]);
        if (ok) ok = v[0] >= 1 && v[1] > 0 && v[2] > 0;
        if (!ok) {
            if (errors) errors->push_back("line " + std::to_string(number) + ": expected NAME FRAMES WIDTH HEIGHT ORIGIN_X ORIGIN_Y");
            return;
        }
        // A name that comes twice keeps the values of its later line.
        book.add(std::string(w[0]), SpriteInfo{static_cast<int>(v[0]), v[1], v[2], v[3], v[4]});
    });
    return book;
}

SpriteBook SpriteBook::load(const std::filesystem::path& file, std::vector<std::string>* errors) {
    // Plain stdio: the web game carries no iostreams (a tenth of its module).
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        if (errors) errors->push_back("cannot read " + file.string());
        return {};
    }
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);
    return parse(text, errors);
}

const SpriteInfo* SpriteBook::find(std::string_view name) const {
    auto it = sprites_.find(name);
    // The pointer leads into the map: a later add of the same name changes what it shows, and it
    // must not outlive the book.
    return it == sprites_.end() ? nullptr : &it->second;
}

std::map<std::string, FontInfo, std::less<>> parse_font_manifest(std::string_view text, std::vector<std::string>* errors) {
    std::map<std::string, FontInfo, std::less<>> fonts;
    for_each_line(text, [&](int number, std::string_view line) {
        auto w = split_words(line);
        double size = 0;
        if (w.size() < 3 || !parse_finite(w[1], size) || size <= 0) {
            if (errors) errors->push_back("line " + std::to_string(number) + ": expected NAME SIZE PATTERN");
            return;
        }
        // The pattern is the rest of the line after the size, spaces kept.
        std::size_t at = static_cast<std::size_t>(w[2].data() - line.data());
        std::string pattern(line.substr(at));
        while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t' || pattern.back() == '\r')) pattern.pop_back();
        fonts[std::string(w[0])] = FontInfo{pattern, size};
    });
    return fonts;
}

std::vector<std::string> parse_sound_manifest(std::string_view text, std::vector<std::string>* errors) {
    std::vector<std::string> names;
    for_each_line(text, [&](int number, std::string_view line) {
        auto w = split_words(line);
        if (w.size() != 1) {
            if (errors) errors->push_back("line " + std::to_string(number) + ": expected NAME");
            return;
        }
        // A repeated name is dropped without an error, keeping its first position.
        if (std::find(names.begin(), names.end(), w[0]) == names.end()) names.emplace_back(w[0]);
    });
    return names;
}

}  // namespace tf
