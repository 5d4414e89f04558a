// The text of one settings file: INI lines by section and key, read without
// losing what the game does not understand, and the changes an access makes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage.hpp"

namespace tf {

// The game's files are a few hundred bytes; anything far larger is damaged.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The parsed text of one INI file. Keeps every line it cannot understand, so
// that writing one key never loses the rest of the file.
class IniDocument {
public:
    static IniDocument parse(std::string_view text);

    // The value of key in section, if present and a finite number. Spaces, a
    // trailing comment ("77 ; my coins") and quotes ("\"77\"") are allowed
    // around the number. Sections and keys match without regard to case; of
    // a key given more than once, the first line holding a number counts.
    std::optional<double> get(std::string_view section, std::string_view key) const;
    // Sets the key, creating the section and the key when missing. A comment
    // after the old number stays; an old value that is no number stays as a
    // comment line above the new one; the other lines of the same key
    // become comments, so none shadows the value written.
    void set(std::string_view section, std::string_view key, double value);
    // The same with the number's text as it is to be written (a whole number
    // of any size, exactly).
    void set_text(std::string_view section, std::string_view key, const std::string& number);
    // The text of the number get() reads, as the file holds it.
    std::optional<std::string> number_text(std::string_view section, std::string_view key) const;
    // The text in the file's own line ends and encoding (UTF-8, UTF-16 or
    // UTF-32, with its byte order mark if it had one).
    std::string text() const;
    // Only the headers and the lines that hold a number: what the game
    // keeps of a file grown too large by lines it did not write.
    IniDocument values_only() const;

private:
    struct Line {
        std::string raw;      // the line as read (or as written by set), without its end
        std::string section;  // the section it lies in ("" before the first header)
        std::string key;      // trimmed key of a "key=value" line, else empty
        bool is_header = false;
    };
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
    std::vector<Line> lines_;
    std::string eol_ = "\n";  // the file's first line end (LF, CRLF or CR); kept
    bool bom_ = false;  // the file began with a byte order mark; keep it, or a
                        // second mark behind it would turn into the first on rewrite
    Encoding encoding_ = Encoding::Utf8;
};

// One change made by an access (the engine's StorageChange), replayed on the
// file's content when it is written, so that it combines with what another
// copy of the game stored.
struct IniChange : StorageChange {
    IniChange() = default;
    IniChange(Kind k, std::string s, std::string name, double v) : StorageChange{k, std::move(s), std::move(name), v} {}
    explicit IniChange(const StorageChange& c) : StorageChange(c) {}
    // Whole counts are added and compared exactly, however large the file's
    // number (up to kMaxExactDigits digits), and written back as digits. False
    // when an add meets a whole number too large for that: it is left as it
    // is, never rounded.
    bool apply(IniDocument& doc) const;
};
inline constexpr int kMaxExactDigits = 38;

// The changes of one file as few as give the same result: per key, in the
// order the keys first appear, at most a set, a raise and an add (the last
// set, the highest raise, the sum of the adds). Any number of changes kept
// while a file cannot be written costs a bounded amount of memory.
std::vector<IniChange> fold_changes(const std::vector<IniChange>& changes);

}  // namespace tf
