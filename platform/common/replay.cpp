/*
 * Records a run as lines of text and plays it back, checking that the two runs agree. The
 * recorder's end() writes what one update took (nav keys, pointer calls, arrow keys, seeds) and,
 * at some updates, a digest of the game's state; parse_replay() turns the text into lists of
 * events, seeds and digests. The player hands those out by update number: input() sets the current
 * update, which seeds() and check() then compare against, so it comes first and check() after the
 * update has run. Writer and parser share the name tables and the position format, so a change to
 * one side needs the other.
 */
#include "platform/common/replay.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "engine/charconv.hpp"
#include "engine/number.hpp"
#include "platform/common/trace.hpp"

namespace tf::common {
namespace {

// A double's bits (std::bit_cast is missing from the web's C++ library).
std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Written by a Key's value as the index and read back by casting the index to Key, so the order
// must be that of Key.
constexpr std::string_view kKeyNames[] = {"left", "right", "up", "down"};
// In the order of NavKey.
constexpr std::string_view kNavNames[] = {"tab", "shift-tab", "enter", "escape", "backspace", "left", "right", "up", "down"};

std::string number_text(double v) {
    std::string s;
    append_json_number(s, v);
    return s;
}

// Whole numbers up to 2^53 are exact doubles, and so is their quotient to
// the last bit (IEEE division rounds correctly on every machine).
constexpr double kExactWhole = 9007199254740992.0;

// A position as the shorter of two exact texts: the shortest decimal that
// reads back as it, or a fraction P/Q whose quotient is it. The desktop's
// positions are whole pixels over its scale, so its 320.1252446183953 is
// 163584/511. The fraction is found among the continued fraction's
// convergents, each checked by the division that reads it.
std::string position_text(double v) {
    std::string best = number_text(v);
    const double a = std::fabs(v);
    // A decimal of seven characters or fewer is kept without a search. The test is written as !(a
    // < 1e9) so that a NaN leaves here as well as a large value.
    if (best.size() <= 7 || !(a < 1e9)) return best;
    double x = a;
    // For 2.3333333333333335 the convergents are 2/1, then 5/2 (rounding leaves 1/rest just under
    // 3, so its floor is 2), then 7/3, whose quotient is the value itself. The text becomes "7/3".
    double p0 = 1, q0 = 0, p1 = std::floor(x), q1 = 1;  // the convergents before and now
    for (int n = 0; n < 40; ++n) {
        if (p1 / q1 == a) {
            std::string f = (v < 0 ? "-" : "") + number_text(p1) + "/" + number_text(q1);
            // On equal length the decimal stays.
            if (f.size() < best.size()) best = std::move(f);
            break;
        }
        const double rest = x - std::floor(x);
        // Hardly any remainder is left to expand, and its reciprocal would be huge or infinite.
        if (!(rest > 1e-12)) break;
        x = 1 / rest;
        const double next = std::floor(x);
        const double p2 = next * p1 + p0, q2 = next * q1 + q0;
        // Past 2^53 the products are no longer sure to be exact, and parse_position() refuses such
        // a number anyway; the decimal is then kept.
        if (!(p2 < kExactWhole && q2 < 1e9)) break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    }
    return best;
}

// A position's text: a decimal, or P/Q of whole numbers below 2^53 (Q from 1).
std::optional<double> parse_position(std::string_view s) {
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) return parse_finite(s);
    // The sign belongs to the whole fraction and stands only in front: "-7/3" is read as 7/3 and
    // negated, while "7/-3" fails because the bottom may hold nothing but digits.
    const bool negative = !s.empty() && s.front() == '-';
    const std::string_view top = s.substr(negative ? 1 : 0, slash - (negative ? 1 : 0)), bottom = s.substr(slash + 1);
    auto whole_number = [](std::string_view d) -> std::optional<double> {
        // 2^53 has 16 digits, so a longer text is refused unread, and the comparison below refuses
        // the 16-digit values from 2^53 up.
        if (d.empty() || d.size() > 16 || d.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        const auto v = parse_finite(d);
        if (!v || !(*v < kExactWhole)) return std::nullopt;
        return v;
    };
    const auto p = whole_number(top), q = whole_number(bottom);
    if (!p || !q || *q == 0) return std::nullopt;
    return negative ? -(*p / *q) : *p / *q;
}

struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    // FNV-1a: each byte is xored in before the multiplication, so the order of the bytes counts.
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        bytes("", 1);  // ends the name, so "ab"+"c" is not "a"+"bc"
    }
    void number(double v) {
        if (v == 0) v = 0;  // -0 and 0 are one value to the game
        const std::uint64_t bits = bits_of(v);
        bytes(&bits, sizeof bits);
    }
};

// One visitor for three uses: each pointer that is set collects its part, and a null one is
// skipped. The field comes by mutable reference but is only read here.
struct Collect : FieldVisitor {
    std::vector<std::string>* names = nullptr;
    std::vector<std::string>* values = nullptr;
    Fnv* hash = nullptr;
    void field(std::string_view name, double& value) override {
        if (names) names->emplace_back(name);
        if (values) values->push_back(number_text(value));
        if (hash) {
            hash->text(name);
            hash->number(value);
        }
    }
};

// The views point into `line`, so its text must outlive them. A run of spaces parts words just as
// one does; a tab does not.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    while (true) {
        const std::size_t from = line.find_first_not_of(' ');
        if (from == std::string_view::npos) break;
        line.remove_prefix(from);
        // find() gives npos, the largest size_t, when no space is left, so the minimum is then the
        // end of the line.
        const std::size_t to = std::min(line.find(' '), line.size());
        w.push_back(line.substr(0, to));
        line.remove_prefix(to);
    }
    return w;
}

std::optional<std::uint64_t> whole(std::string_view s) {
    // 2^64 - 1 has 20 digits. A larger number of 20 digits passes this test and is refused by
    // from_chars() as out of range.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool is_settings_file(const GameDescription& game, std::string_view name) {
    for (std::string_view f : game.settings_files)
        if (f == name) return true;
    return false;
}

}  // namespace

// The screen, the globals and the entity count stay outside the hash, so that digest_difference()
// can name them. The hash runs through the live entities one after another, so it depends on the
// order for_each_live() gives them as well as on their values.
ReplayDigest replay_digest(Runtime& rt, std::uint64_t update) {
    ReplayDigest d;
    d.update = update;
    d.screen = rt.screen();
    Collect globals;
    globals.values = &d.globals;
    if (GameState* state = rt.game_state()) state->fields(globals);
    Fnv hash;
    Collect fields;
    fields.hash = &hash;
    rt.for_each_live([&](Entity& e) {
        ++d.entities;
        hash.text(e.kind());
        hash.number(e.number());
        hash.number(e.x);
        hash.number(e.y);
        e.fields(fields);
    });
    // The upper half is xored into the lower, so both halves count in the 8 hexadecimal digits
    // that are written.
    d.hash = (hash.h ^ (hash.h >> 32)) & 0xffffffffu;  // 32 bits: a replay is read by people too
    return d;
}

std::vector<std::string> replay_global_names(Runtime& rt) {
    std::vector<std::string> names;
    Collect c;
    c.names = &names;
    if (GameState* state = rt.game_state()) state->fields(c);
    return names;
}

// Compares from the most telling to the least: screen, globals, entity count, and last the hash,
// which says only that something differs. The first difference is the answer, and an empty text
// means there is none. The update is taken from the recording's digest, so the caller must pair
// digests of the same update.
std::string digest_difference(const ReplayDigest& recorded, const ReplayDigest& replayed,
                              const std::vector<std::string>& global_names) {
    const std::string at = "update " + std::to_string(recorded.update) + ": ";
    if (recorded.screen != replayed.screen)
        return at + "the screen is " + replayed.screen + ", the recording's " + recorded.screen;
    // Runs to the longer list, so a global that only one side has is reported against "nothing".
    // One without a name is called by its place, the third being "#3".
    for (std::size_t i = 0; i < std::max(recorded.globals.size(), replayed.globals.size()); ++i) {
        const std::string name = i < global_names.size() ? global_names[i] : "#" + std::to_string(i + 1);
        const std::string a = i < recorded.globals.size() ? recorded.globals[i] : "nothing";
        const std::string b = i < replayed.globals.size() ? replayed.globals[i] : "nothing";
        if (a != b) return at + "the global '" + name + "' is " + b + ", the recording's " + a;
    }
    if (recorded.entities != replayed.entities)
        return at + std::to_string(replayed.entities) + " entities live, the recording's " +
               std::to_string(recorded.entities);
    if (recorded.hash != replayed.hash) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "the entities' fields differ (hash %08llx, the recording's %08llx)",
                      static_cast<unsigned long long>(replayed.hash), static_cast<unsigned long long>(recorded.hash));
        return at + buf;
    }
    return "";
}

// The result is printable ASCII without a line break, so any file fits on one line of the replay:
// the two bytes c3 a9 become "\xc3\xa9". Spaces stay as they are, and the backslash is doubled so
// that unescape_line() can tell it from an escape.
std::string escape_line(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, and would print as more
        // than two digits.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (u < 0x20 || u >= 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else out += c;
    }
    return out;
}

std::optional<std::string> unescape_line(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                unsigned v = 0;
                // `i` is at the 'x', so the two digits are at i + 1 and i + 2, and both must lie
                // within the text.
                if (i + 2 >= text.size()) return std::nullopt;
                const auto [p, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
                // from_chars() stops quietly at the first character that is no digit, so "\x4g" is
                // caught only by where it stopped.
                if (ec != std::errc{} || p != text.data() + i + 3) return std::nullopt;
                out += static_cast<char>(v);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

std::vector<ReplayFile> read_settings_files(const GameDescription& game, const std::filesystem::path& dir) {
    std::vector<ReplayFile> files;
    for (std::string_view name : game.settings_files) {
        ReplayFile f{std::string(name), std::nullopt};
        // Plain stdio, not a stream: the web module takes this too, and
        // iostreams would cost it their bytes.
        if (std::FILE* in = dir.empty() ? nullptr : std::fopen((dir / std::string(name)).c_str(), "rb")) {
            std::string text;
            char buf[4096];
            for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;) {
                text.append(buf, got);
                // One buffer past the limit is enough to know that the file is too large; the rest
                // is not read.
                if (text.size() > kMaxReplayFile) break;
            }
            std::fclose(in);
            // A file larger than any the game writes is kept as nothing:
            // the replay is then of a fresh start, and its digests say so.
            if (text.size() <= kMaxReplayFile) f.text = std::move(text);
        }
        files.push_back(std::move(f));
    }
    return files;
}

// Writes the header except for its "globals" line: those names come from the running game's state,
// so end() or text() adds them later.
ReplayRecorder::ReplayRecorder(const GameDescription& game, std::string_view version, std::vector<ReplayFile> files) {
    header_ = std::string(game.program) + "-replay " + std::to_string(kReplayFormat) + "\n";
    header_ += "# " + std::string(game.name) + ", to be played again by " + std::string(game.program) +
               "-sim --replay FILE\n";
    header_ += "version " + std::string(version) + "\n";
    header_ += "rules " + std::to_string(game.rules) + "\n";
    header_ += "every " + std::to_string(kDigestEvery) + "\n";
    for (const ReplayFile& f : files) {
        if (f.text) header_ += "file " + f.name + " " + escape_line(*f.text) + "\n";
        else header_ += "absent " + f.name + "\n";
    }
    text_.reserve(64 << 10);
}

// The function returned holds `this`, so the recorder must stay in place for as long as the game
// may draw seeds. Once recording has stopped it still passes the clock's seeds on and just no
// longer notes them.
std::function<std::uint64_t()> ReplayRecorder::seeds(std::function<std::uint64_t()> clock) {
    return [this, clock = std::move(clock)] {
        const std::uint64_t s = clock();
        // Kept apart from text_ so that end() can put the seeds after the input lines of the same
        // update.
        if (!stopped_) seeds_ += std::to_string(update_) + " seed " + std::to_string(s) + "\n";
        return s;
    };
}

void ReplayRecorder::nav(NavKey k) {
    if (!stopped_) navs_.push_back(k);
}

void ReplayRecorder::input_lines(const Input& in) {
    // The shortest run of InputState calls that turns the pointer as it was
    // after the last update into the one this update took.
    const Pointer& p = in.pointer;
    const std::string u = std::to_string(update_) + " ";
    for (const NavKey k : navs_) text_ += u + "nav " + std::string(kNavNames[static_cast<int>(k)]) + "\n";
    navs_.clear();
    auto line = [&](const char* what, double x, double y) {
        text_ += u + what + " " + position_text(x) + " " + position_text(y) + "\n";
    };
    // x, y and down follow where the lines written so far would leave the pointer.
    double x = last_.x, y = last_.y;
    bool down = last_.down;
    if (p.released && p.pressed && p.down) {  // up, then down again
        // A release counts only after a press of our own, so if the pointer was up before this
        // update, a press is written first. The update then reads press, release, press, and
        // playback ends with the pointer down and both flags set.
        if (!down) line("press", p.press_x, p.press_y);
        line("release", p.press_x, p.press_y);
        line("press", p.press_x, p.press_y);
        x = p.press_x, y = p.press_y;
    } else if (p.released && p.pressed) {  // down and up within the update
        line("press", p.press_x, p.press_y);
        line("release", p.x, p.y);
        x = p.x, y = p.y;
    } else if (p.released) {
        line("release", p.x, p.y);
        x = p.x, y = p.y;
    } else if (p.pressed) {
        line("press", p.press_x, p.press_y);
        x = p.press_x, y = p.press_y;
    }
    // A move is needed only if the lines above did not already leave the pointer where it ended.
    // Comparing bits keeps even 0 and -0 apart, so the position is played back exactly.
    if (bits_of(x) != bits_of(p.x) || bits_of(y) != bits_of(p.y))
        line("move", p.x, p.y);
    for (const Key k : in.keys) text_ += u + "key " + std::string(kKeyNames[static_cast<int>(k)]) + "\n";
    last_ = p;
    last_.pressed = last_.released = false;
}

std::string ReplayRecorder::digest_text(const ReplayDigest& d) const {
    std::string line = std::to_string(update_) + " digest " + d.screen + " ";
    if (digested_ > 0 && d.globals == last_globals_) line += "=";
    else
        for (std::size_t i = 0; i < d.globals.size(); ++i) line += (i ? "," : "") + d.globals[i];
    if (d.globals.empty()) line += "-";
    char buf[48];
    std::snprintf(buf, sizeof buf, " %llu %08llx\n", static_cast<unsigned long long>(d.entities),
                  static_cast<unsigned long long>(d.hash));
    return line + buf;
}

// digest_text() compares with the digest before this one, so digested_ and last_globals_ may
// change only after it has run.
void ReplayRecorder::digest_line(Runtime& rt) {
    ReplayDigest d = replay_digest(rt, update_);
    text_ += digest_text(d);
    digested_ = update_;
    last_globals_ = std::move(d.globals);
}

void ReplayRecorder::end(Runtime& rt) {
    if (stopped_) return;
    // The first update with a game state names the globals. The line goes into header_, so it
    // stands ahead of the updates' lines even if some have been written by then.
    if (!named_globals_ && rt.game_state()) {
        named_globals_ = true;
        header_ += "globals";
        for (const std::string& n : replay_global_names(rt)) header_ += " " + n;
        header_ += "\n";
    }
    const Input& in = rt.input();
    // The update after one that took a press, a release or a key is where
    // what it started shows (a swipe resolves there), so a replay that
    // takes it an update late or early differs there, at that update.
    const bool input = in.pointer.pressed || in.pointer.released || !in.keys.empty() || !navs_.empty();
    // Must follow the line above: this call empties navs_, which `input` has just looked at.
    input_lines(in);
    text_ += seeds_;
    seeds_.clear();
    // had_input_ still speaks of the update before: a press taken in update 10 brings a digest in
    // update 11. Without input, a digest comes once kDigestEvery updates have passed since the
    // last.
    if (had_input_ || update_ - digested_ >= kDigestEvery) digest_line(rt);
    had_input_ = input;
    // Checked after the update's lines are in, so the text may pass the limit by what one update
    // wrote. It is closed with a digest and an "end" line, so the shortened recording still
    // parses, and nothing is added from then on.
    if (header_.size() + text_.size() > kMaxReplayBytes) {
        if (digested_ != update_) digest_line(rt);
        text_ += std::to_string(update_) + " end\n";
        stopped_ = true;
    }
}

// Gives the whole replay as it would be if the run ended now, without changing the recorder, so a
// run can go on after it. The last digest, the end line and, if need be, the globals line are made
// up only in the returned text.
std::string ReplayRecorder::text(Runtime& rt) const {
    std::string tail;
    if (!stopped_) {
        tail = seeds_;  // drawn after the last update (none in a run that ends between updates)
        if (update_ > 0 && digested_ != update_) tail += digest_text(replay_digest(rt, update_));
        tail += std::to_string(update_) + " end\n";
    }
    std::string globals_line;
    if (!named_globals_) {
        globals_line = "globals";
        for (const std::string& n : replay_global_names(rt)) globals_line += " " + n;
        globals_line += "\n";
    }
    return header_ + globals_line + text_ + tail;
}

std::string ReplayRecorder::finish(Runtime& rt) {
    std::string whole = text(rt);
    // Set only after text() has run, which adds the end line only while recording has not stopped.
    stopped_ = true;
    return whole;
}

// Goes through the text once, line by line. The first line that is neither empty nor a comment
// must name the format; after it come header lines and update lines, and an "end" line closes the
// replay. The first fault ends the parse with nothing returned and the reason in `error`, which
// may be null.
std::optional<Replay> parse_replay(std::string_view text, const GameDescription& game, std::string* error) {
    Replay r;
    std::size_t number = 0;
    bool header = false, ended = false;
    std::uint64_t last_update = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = (number ? "line " + std::to_string(number) + ": " : "") + why;
        return std::nullopt;
    };
    const std::string magic = std::string(game.program) + "-replay";
    while (!text.empty()) {
        const std::size_t cut = text.find('\n');
        std::string_view line = text.substr(0, cut);
        // The last line may lack its line break: substr() with npos has then taken all the rest,
        // and the loop ends.
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto w = words(line);
        if (w.empty()) continue;
        if (!header) {
            if (w.size() != 2 || !w[0].ends_with("-replay")) return fail("not a replay: it begins '" + std::string(w[0]) + "'");
            // 7 is the length of "-replay", so "other-replay" is reported as a replay of "other".
            if (w[0] != magic) return fail("a replay of " + std::string(w[0].substr(0, w[0].size() - 7)) + ", not of " + std::string(game.program));
            const auto f = whole(w[1]);
            if (!f || *f == 0) return fail("the replay's format is no number");
            if (*f > static_cast<std::uint64_t>(kReplayFormat))
                return fail("a replay of format " + std::string(w[1]) + ", newer than this program reads (" +
                            std::to_string(kReplayFormat) + "): replay it with a newer " + std::string(game.program) + "-sim");
            r.format = static_cast<int>(*f);
            r.game = game.program;
            header = true;
            continue;
        }
        if (ended) return fail("a line after the end");
        if (w[0] == "version" && w.size() == 2) { r.version = w[1]; continue; }
        if (w[0] == "rules" && w.size() == 2) {
            const auto v = whole(w[1]);
            // The bound keeps the value well within an int for the cast below.
            if (!v || *v > 1000000) return fail("the rules are no number");
            r.rules = static_cast<int>(*v);
            continue;
        }
        if (w[0] == "every" && w.size() == 2) {
            const auto v = whole(w[1]);
            if (!v || *v == 0) return fail("'every' needs a whole number from 1");
            r.every = *v;
            continue;
        }
        if (w[0] == "globals") {
            r.global_names.assign(w.begin() + 1, w.end());
            continue;
        }
        if (w[0] == "file" || w[0] == "absent") {
            if (w.size() < 2) return fail("a file needs its name");
            const std::string name(w[1]);
            if (!is_settings_file(game, name)) return fail("'" + name + "' is none of the game's settings files");
            for (const ReplayFile& f : r.files)
                if (f.name == name) return fail("'" + name + "' comes twice");
            ReplayFile f{name, std::nullopt};
            if (w[0] == "file") {
                // The text is everything after the name's one space.
                const std::size_t at = line.find(w[1]) + w[1].size();
                const std::string_view escaped = at < line.size() ? line.substr(at + 1) : std::string_view{};
                f.text = unescape_line(escaped);
                if (!f.text) return fail("the text of '" + name + "' has a broken escape");
            } else if (w.size() != 2) {
                return fail("expected 'absent NAME'");
            }
            r.files.push_back(std::move(f));
            continue;
        }
        const auto update = whole(w[0]);
        if (!update || w.size() < 2) return fail("expected a header line or 'UPDATE WHAT ...'");
        // Several lines may share an update, but none may go back: the player walks each list once
        // with a single index and would miss an earlier update further on.
        if (*update < last_update) return fail("update " + std::string(w[0]) + " comes after update " + std::to_string(last_update));
        last_update = *update;
        const std::string_view what = w[1];
        if ((what == "press" || what == "release" || what == "move") && w.size() == 4) {
            ReplayEvent e;
            e.update = *update;
            e.kind = what == "press" ? ReplayEvent::Kind::Press
                     : what == "release" ? ReplayEvent::Kind::Release : ReplayEvent::Kind::Move;
            const auto x = parse_position(w[2]), y = parse_position(w[3]);
            if (!x || !y) return fail("X and Y must be numbers");
            // Updates count from 1. Number 0 stands for the time before the first, where a seed
            // may be drawn but no input is taken.
            if (*update == 0) return fail("input comes in updates from 1");
            e.x = *x, e.y = *y;
            r.events.push_back(e);
        } else if (what == "key" && w.size() == 3) {
            ReplayEvent e;
            e.update = *update;
            e.kind = ReplayEvent::Kind::Key;
            bool known = false;
            // The place in the table is the Key's value, the reverse of how input_lines() writes
            // it.
            for (int k = 0; k < 4; ++k)
                if (w[2] == kKeyNames[k]) e.key = static_cast<Key>(k), known = true;
            if (!known) return fail("a key is left, right, up or down");
            if (*update == 0) return fail("input comes in updates from 1");
            r.events.push_back(e);
        } else if (what == "nav" && w.size() == 3) {
            ReplayEvent e;
            e.update = *update;
            e.kind = ReplayEvent::Kind::Nav;
            bool known = false;
            for (std::size_t k = 0; k < std::size(kNavNames); ++k)
                if (w[2] == kNavNames[k]) e.nav = static_cast<NavKey>(k), known = true;
            if (!known) return fail("a nav key is tab, shift-tab, enter, escape, backspace, left, right, up or down");
            if (*update == 0) return fail("input comes in updates from 1");
            r.events.push_back(e);
        } else if (what == "seed" && w.size() == 3) {
            const auto s = whole(w[2]);
            if (!s) return fail("a seed is a whole number below 2^64");
            r.seeds.emplace_back(*update, *s);
        } else if (what == "digest" && w.size() == 6) {
            ReplayDigest d;
            d.update = *update;
            d.screen = w[2];
            // "=" repeats the globals of the digest just before, so a digest line cannot be taken
            // out or moved without changing what the next one means.
            if (w[3] == "=") {
                if (r.digests.empty()) return fail("the first digest needs its globals");
                d.globals = r.digests.back().globals;
            } else if (w[3] != "-") {
                std::string_view g = w[3];
                while (true) {
                    // "3,7" gives "3" and "7". The last piece has no comma after it, and substr()
                    // with npos takes all of it. The values stay text and are compared as text.
                    const std::size_t comma = g.find(',');
                    d.globals.emplace_back(g.substr(0, comma));
                    if (comma == std::string_view::npos) break;
                    g.remove_prefix(comma + 1);
                }
            }
            const auto n = whole(w[4]);
            if (!n) return fail("a digest's entity count is a whole number");
            d.entities = *n;
            const auto [p, ec] = std::from_chars(w[5].data(), w[5].data() + w[5].size(), d.hash, 16);
            // from_chars() alone would take "1f"; the length test asks for the full 8 digits that
            // the recorder pads to.
            if (ec != std::errc{} || p != w[5].data() + w[5].size() || w[5].size() != 8)
                return fail("a digest's hash is 8 hexadecimal digits");
            r.digests.push_back(std::move(d));
        } else if (what == "end" && w.size() == 2) {
            r.end = *update;
            ended = true;
        } else {
            return fail("expected 'U press|release|move X Y', 'U key DIRECTION', 'U seed N', 'U digest ...' or 'U end'");
        }
    }
    // The faults below concern the whole text, so fail() is to name no line.
    number = 0;
    if (!header) return fail("an empty file, not a replay");
    if (!ended) return fail("the replay has no end line: it is cut short");
    if (last_update > r.end) return fail("a line after the end's update");
    if (r.version.empty()) return fail("the replay names no version");
    return r;
}

// Hands out the recorded seeds in the order they were drawn. A draw at another update than the
// recorded one still gets the next seed, but the mismatch is noted for check() and the seed is not
// used up. The function returned holds `this`, so the player must outlive it and stay in place.
std::function<std::uint64_t()> ReplayPlayer::seeds() {
    return [this]() -> std::uint64_t {
        if (next_seed_ < replay_.seeds.size()) {
            const auto [at, seed] = replay_.seeds[next_seed_];
            if (at == update_) {
                ++next_seed_;
                return seed;
            }
            // Only the first mismatch is kept, as later ones may merely follow from it.
            if (seed_problem_.empty())
                seed_problem_ = "update " + std::to_string(update_) + ": the game drew a seed from the clock that the recording drew at update " + std::to_string(at);
            return seed;
        }
        if (seed_problem_.empty())
            seed_problem_ = "update " + std::to_string(update_) + ": the game drew a seed from the clock that the recording never drew";
        // The recording has no seed left; the game still needs some number, and check() reports
        // the run as differing.
        return 1;
    };
}

Input ReplayPlayer::input(std::uint64_t update, Focus* focus) {
    // Set before anything else, since seeds drawn during this update are compared with it.
    update_ = update;
    // Events of updates that were passed over are fed too, so none is lost, but `update` must not
    // go back from call to call.
    while (next_event_ < replay_.events.size() && replay_.events[next_event_].update <= update) {
        const ReplayEvent& e = replay_.events[next_event_++];
        switch (e.kind) {
            case ReplayEvent::Kind::Press: state_.press(e.x, e.y); break;
            case ReplayEvent::Kind::Release: state_.release(e.x, e.y); break;
            case ReplayEvent::Kind::Move: state_.move(e.x, e.y); break;
            case ReplayEvent::Kind::Key: state_.key(e.key); break;
            case ReplayEvent::Kind::Nav:
                // This only queues the key; it acts when the caller runs the focus's
                // before_update(). Without a focus, nav keys are passed over.
                if (focus) focus->key(e.nav);
                break;
        }
    }
    return state_.take();
}

std::string ReplayPlayer::check(Runtime& rt) {
    // Seeds come before digests: a wrong seed makes the states differ too, and is the more useful
    // thing to report. The problem is never cleared, so each later call gives it again.
    if (!seed_problem_.empty()) return seed_problem_;
    // Seeds the recording drew in an update now over, that this run did not.
    if (next_seed_ < replay_.seeds.size() && replay_.seeds[next_seed_].first <= update_)
        return "update " + std::to_string(replay_.seeds[next_seed_].first) +
               ": the recording drew a seed from the clock that the game did not draw";
    while (next_digest_ < replay_.digests.size() && replay_.digests[next_digest_].update <= update_) {
        const ReplayDigest& recorded = replay_.digests[next_digest_++];
        if (recorded.update != update_) continue;  // of update 0: before the first
        const std::string why = digest_difference(recorded, replay_digest(rt, update_), replay_.global_names);
        if (!why.empty()) return why;
    }
    return "";
}

std::string ReplayPlayer::finish() const {
    // check() looks no further than the current update, so seeds recorded for updates beyond the
    // last one played are found here.
    if (next_seed_ < replay_.seeds.size())
        return "update " + std::to_string(replay_.seeds[next_seed_].first) +
               ": the recording drew a seed from the clock that the game did not draw";
    return "";
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old file or the whole new one. Being in the same directory keeps the rename within
// one file system. The process id in the name keeps two processes from writing into the same
// temporary file.
bool write_file_atomically(const std::filesystem::path& path, std::string_view text, std::string* error) {
    const std::filesystem::path tmp = path.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto fail = [&](const std::string& why) {
        // errno is read before close() and unlink(), which may change it.
        if (error) *error = why + " (" + std::strerror(errno) + ")";
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (fd < 0) return fail("cannot create '" + tmp.string() + "'");
    for (std::size_t done = 0; done < text.size();) {
        // write() may take fewer bytes than it was given, so the loop goes on from `done`; a call
        // interrupted by a signal before it wrote anything is simply made again.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write '" + tmp.string() + "'");
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must be on the disk before the rename, or a crash could leave the new name on a
    // file whose contents never arrived.
    if (::fsync(fd) != 0) return fail("cannot flush '" + tmp.string() + "'");
    if (::close(fd) != 0) {
        // Not through fail(), which would close the descriptor a second time.
        if (error) *error = "cannot write '" + tmp.string() + "'";
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot rename to '" + path.string() + "' (" + std::strerror(errno) + ")";
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace tf::common
