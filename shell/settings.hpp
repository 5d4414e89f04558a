// The settings store: small INI files ("type.ini", "top.ini", "music.ini")
// holding real values by section and key.
//
// Every access opens a file, reads or writes a few values and closes it again
// within one update. Reading never fails: a missing file, section or key, or a
// value that is no number, gives the default of that read. Closing after a
// write replaces the file atomically (temporary file beside it, flushed,
// renamed), so a crash never leaves a damaged file; lines that could not be
// understood are kept as they were. A directory that cannot be written to
// loses the write and nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

class Runtime;

// The parsed text of one INI file. Keeps every line it cannot understand, so
// that writing one key never loses the rest of the file.
class IniDocument {
public:
    static IniDocument parse(std::string_view text);

    // The value of key in section, if present and a finite number.
    std::optional<double> get(std::string_view section, std::string_view key) const;
    // Sets the key, creating the section and the key when missing.
    void set(std::string_view section, std::string_view key, double value);
    std::string text() const;

private:
    struct Line {
        std::string raw;      // the line as read (or as written by set), without its end
        std::string section;  // the section it lies in ("" before the first header)
        std::string key;      // trimmed key of a "key=value" line, else empty
        bool is_header = false;
    };
    std::vector<Line> lines_;
    bool crlf_ = false;  // the file used CRLF line ends; keep them
    bool bom_ = false;   // the file began with a UTF-8 byte order mark; keep it, or a
                         // second mark behind it would turn into the first on rewrite
};

class IniFile {
public:
    IniFile(std::filesystem::path path);  // reads the file now (missing: empty)
    ~IniFile();                            // closes
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) = delete;

    double read(std::string_view section, std::string_view key, double fallback) const;
    void write(std::string_view section, std::string_view key, double value);
    // Stores what was written (atomically); without a write it changes nothing.
    // Returns false when the file could not be stored.
    bool close();

private:
    std::filesystem::path path_;
    IniDocument doc_;
    bool dirty_ = false;
    bool open_ = true;
};

// Opens one of the game's settings files in the runtime's settings folder.
IniFile open_settings(const Runtime& rt, std::string_view file_name);

}  // namespace tf
