/*
 * Parses INI text into lines, looks up and changes numbers in them, and stores the result on disk.
 * An IniFile reads its file on construction, then serves read and write from the IniDocument in
 * memory; the disk is touched again only by close, which the destructor also calls. Both get and
 * set work on the raw text of a line, so lines that set does not replace go back out as they were
 * read.
 */
#include "shell/settings.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/number.hpp"
#include "engine/runtime.hpp"

namespace tf {
namespace {

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::optional<double> parse_value(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // "+3" is a number to a person
    return parse_finite(s);
}

// Shortest text that reads back as exactly the same double; whole values
// therefore print as plain integers ("2048").
std::string format_value(double v) {
    // The shortest form of a double takes at most 24 characters, so the buffer has room to spare.
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, p) : std::string("0");
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
        text.remove_prefix(3);
        doc.bom_ = true;
    }
    // Lines before the first header get the empty section name.
    std::string section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A final newline ends the loop rather than adding an empty line: "a=1\n" gives one line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            // One such line is enough to make text() end all lines with CRLF.
            doc.crlf_ = true;
        }
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            // For "[top]" the bracket is at 4, so 3 characters are taken from position 1; text
            // after the bracket is ignored here but stays in raw.
            section = std::string(trim(t.substr(1, t.find(']') - 1)));
            line.is_header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos) {
            // Splits at the first '=', as get does: "a=b=3" has the key "a". A line like "=5" gets
            // an empty key, which get and set pass over.
            line.key = std::string(trim(t.substr(0, t.find('='))));
        }
        line.section = section;
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::optional<double> IniDocument::get(std::string_view section, std::string_view key) const {
    // The first occurrence of a duplicated key is the one that counts.
    for (const Line& l : lines_) {
        if (!l.is_header && !l.key.empty() && l.section == section && l.key == key) {
            const std::string_view t = trim(l.raw);
            return parse_value(t.substr(t.find('=') + 1));
        }
    }
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, double value) {
    const std::string text = std::string(key) + "=" + format_value(value);
    for (Line& l : lines_) {
        // The same test as in get, so the line changed is the one a later get reads.
        if (!l.is_header && !l.key.empty() && l.section == section && l.key == key) {
            l.raw = text;
            return;
        }
    }
    // A new key goes at the end of the section's first block.
    std::size_t at = lines_.size();
    bool found = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].is_header && lines_[i].section == section) {
            found = true;
            // With "[a]", "x=1", a blank line and "[b]", at runs to 3, then steps back to 2, and
            // the key lands before the blank line.
            at = i + 1;
            while (at < lines_.size() && !lines_[at].is_header) ++at;
            // Keep trailing blank lines after the new key.
            while (at > i + 1 && trim(lines_[at - 1].raw).empty()) --at;
            break;
        }
    }
    if (!found) {
        Line header;
        header.raw = "[" + std::string(section) + "]";
        header.section = std::string(section);
        header.is_header = true;
        lines_.push_back(std::move(header));
        // Taken again after the push, so that the key follows its new header.
        at = lines_.size();
    }
    Line line;
    line.raw = text;
    line.section = std::string(section);
    line.key = std::string(key);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string IniDocument::text() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out;
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        doc_ = IniDocument::parse(ss.str());
    }
}

IniFile::IniFile(IniFile&& other) noexcept
    : path_(std::move(other.path_)), doc_(std::move(other.doc_)), dirty_(other.dirty_), open_(other.open_) {
    // Counts as closed from here on; otherwise its destructor could write the emptied document
    // over the file.
    other.open_ = false;
    other.dirty_ = false;
}

IniFile::~IniFile() { close(); }

double IniFile::read(std::string_view section, std::string_view key, double fallback) const {
    return doc_.get(section, key).value_or(fallback);
}

void IniFile::write(std::string_view section, std::string_view key, double value) {
    doc_.set(section, key, value);
    dirty_ = true;
}

bool IniFile::close() {
    if (!open_) return true;
    // Cleared before any work, so the destructor does nothing after an explicit close.
    open_ = false;
    if (!dirty_) return true;
    dirty_ = false;

    // Write beside the file, flush to disk, then rename over it: a crash at
    // any point leaves either the old file or the new one, never a mix.
    std::error_code ec;
    if (!path_.parent_path().empty()) std::filesystem::create_directories(path_.parent_path(), ec);
    // The process id keeps two running copies off each other's temporary file, and the shared
    // folder keeps the rename within one file system.
    const std::filesystem::path tmp = path_.string() + ".tmp" + std::to_string(::getpid());
    const std::string text = doc_.text();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        // A write may take fewer bytes than asked, so the next one starts at done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // The call stands first so that the descriptor is closed even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path_.c_str()) == 0;
    if (!ok) std::filesystem::remove(tmp, ec);
    return ok;
}

IniFile open_settings(const Runtime& rt, std::string_view file_name) {
    return IniFile(rt.settings_dir() / std::string(file_name));
}

}  // namespace tf
