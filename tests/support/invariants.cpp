/*
 * Checks a running game and its stored settings against fixed rules and reports the first breach
 * as text, with an empty string meaning none. The runtime check goes from the screen to the
 * globals, then over the live entities, and last compares how many cells and slides were counted.
 * The settings check reads a file back after each write and remembers the highest value seen per
 * key, so one object has to serve the whole run for a drop to be noticed.
 */
#include "tests/support/invariants.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/screens.hpp"
#include "board3/cell.hpp"
#include "board3/control.hpp"
#include "board4/cell.hpp"
#include "board4/slide.hpp"
#include "challenge/effects.hpp"
#include "challenge/levels.hpp"
#include "challenge/play.hpp"
#include "game/globals.hpp"
#include "store/game_files.hpp"
#include "store/settings.hpp"
#include "tests/support/files.hpp"

namespace tf::test {
namespace {

// The finite test is needed because infinity equals its own floor and would otherwise pass as
// whole.
bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }
bool whole_in(double v, double lo, double hi) { return whole(v) && v >= lo && v <= hi; }

bool power_of_two(double v) {
    if (!whole(v) || v < 2) return false;
    int exp = 0;
    // frexp splits v into a fraction from 0.5 up to 1 and an exponent, and only a power of two
    // gives exactly 0.5: 8 is 0.5 * 2^4, while 6 is 0.75 * 2^3.
    return std::frexp(v, &exp) == 0.5;
}

std::string describe(const Entity& e, std::string_view field, double v) {
    std::ostringstream s;
    s << e.name() << "." << field << " = " << v;
    return s.str();
}

// The first field that is not a finite number.
class FiniteFields : public FieldVisitor {
public:
    // A null owner means the fields belong to the globals, which changes only the wording of the
    // message.
    explicit FiniteFields(const Entity* owner) : owner_(owner) {}
    void field(std::string_view name, double& value) override {
        if (found.empty() && !std::isfinite(value))
            found = owner_ ? describe(*owner_, name, value) : "global " + std::string(name) + " = " + std::to_string(value);
    }
    std::string found;

private:
    const Entity* owner_;
};

// level: the running challenge level, 0 when the board has none.
template <class Cell>
std::string check_cell(const Cell& c, double level) {
    if (c.occupied != 0 && c.occupied != 1) return describe(c, "x2", c.occupied);
    if (!whole_in(c.index, 0, 15)) return describe(c, "index", c.index);
    bool blocked = false;
    // Compiled only for a cell type that has a wall member; for other cells level has no effect
    // and blocked stays false.
    if constexpr (requires { c.wall; }) {
        if (c.wall != 0 && c.wall != 1 && c.wall != 2) return describe(c, "black", c.wall);
        if (c.marking != 0 && !level_marked_by(c.marking)) return describe(c, "tp", c.marking);
        blocked = c.wall == 1;
        // A blocked cell counts as occupied and carries -2 as its value, so code that looks only
        // at occupied treats it as taken.
        if (blocked && (c.occupied != 1 || c.value != -2)) return describe(c, "nmb of a blocked cell", c.value);
        if (c.wall == 2 && c.occupied != 1) return describe(c, "x2 of a frozen cell", c.occupied);
        // A challenge marks cells with its own marking only, and freezes
        // tiles only on a level whose renewal is the freeze (ice).
        const Level* marks = find_level(level);
        // With no level running, or on one whose own marking is 0, any non-zero marking fails
        // here, even one the table knows.
        if (c.marking != 0 && !(marks && marks->marking != 0 && c.marking == marks->marking))
            return describe(c, "tp on level " + std::to_string(int(level)), c.marking);
        if (c.wall == 2 && !(marks && marks->renewal == freeze))
            return describe(c, "black on level " + std::to_string(int(level)), c.wall);
    }
    // -2 is not a power of two, so a blocked cell, already checked above, must leave before the
    // tile rules.
    if (blocked) return "";
    // An occupied cell shows a power of two, capped once drawn; an empty
    // one keeps a stale value, 0 after its tile left.
    if (c.occupied == 1 && !(power_of_two(c.value) && c.value <= 100000) && c.value != 100000)
        return describe(c, "nmb of an occupied cell", c.value);
    // The cap 100000 is compared on its own because it is not a power of two; the nearest ones are
    // 65536 and 131072. An empty cell has no upper bound here: a stale 131072 passes, while the
    // same value in an occupied cell fails above.
    if (c.occupied == 0 && c.value != 0 && !power_of_two(c.value) && c.value != 100000)
        return describe(c, "nmb of an empty cell", c.value);
    return "";
}

}  // namespace

std::string broken_invariant(Runtime& rt) {
    const std::string& screen = rt.screen();
    const bool board4 = screen == "rm_game_4", board3 = screen == "rm_game_3";
    if (!board4 && !board3 && screen != "rm_game" && screen != kStartScreen) return "screen " + screen;

    const Globals& g = globals(rt);
    // Runs before the range checks, so a NaN or infinity in a visited global is reported under its
    // field name.
    FiniteFields finite(nullptr);
    globals(rt).fields(finite);
    if (!finite.found.empty()) return finite.found;
    // The phase doubles as the direction of a requested move: 1 right, 2 left, 3 up, 4 down.
    // Besides those, only 0 and the two named phases are accepted.
    const double p = g.move_phase;
    if (!(p == 0 || p == kMoveWaiting || p == kMoveResolved || whole_in(p, 1, 4))) return "global pnt = " + std::to_string(p);
    if (!whole(g.score) || g.score < 0) return "global nmb = " + std::to_string(g.score);
    // No challenge, or a level of the table.
    if (g.challenge_level != 0 && !find_level(g.challenge_level)) return "global play = " + std::to_string(g.challenge_level);
    if (g.music_started != 0 && g.music_started != 1) return "global sound = " + std::to_string(g.music_started);
    if (g.custom_size != 0 && g.custom_size != 1) return "global type = " + std::to_string(g.custom_size);
    // The custom choices, in the range of the keys they are stored in.
    const auto in_row = [](double v, const SettingKey& k) { return whole_in(v, k.lo, k.hi); };
    if (!in_row(g.custom_walls, kBlockedKey)) return "global type1 = " + std::to_string(g.custom_walls);
    if (!in_row(g.custom_extra_tiles, kExtraTilesKey)) return "global type2 = " + std::to_string(g.custom_extra_tiles);
    if (!in_row(g.max_extra_tiles, kExtraTilesKey)) return "global word = " + std::to_string(g.max_extra_tiles);

    // The global level counts only while a control_play is alive. Without one the cells are
    // checked against level 0, so a leftover marking or frozen tile is reported.
    const double level = rt.exists<control_play>() ? g.challenge_level : 0;
    std::string found;
    int cells4 = 0, cells3 = 0, slides4 = 0, slides3 = 0;
    rt.for_each_live([&](Entity& e) {
        // The walk goes on after a breach, so later entities are skipped here to keep the first
        // message.
        if (!found.empty()) return;
        for (const auto& [name, v] : {std::pair<const char*, double>{"x", e.x}, {"y", e.y},
                                      {"image_index", e.image_index}, {"image_xscale", e.image_xscale},
                                      {"image_yscale", e.image_yscale}, {"image_alpha", e.image_alpha}})
            if (!std::isfinite(v)) {
                found = describe(e, name, v);
                return;
            }
        FiniteFields fields(&e);
        e.fields(fields);
        if (!fields.found.empty()) {
            found = fields.found;
            return;
        }
        // Cells and slides are counted by type during the walk; an entity of another type gets
        // only the finite checks above.
        if (auto* c = dynamic_cast<square*>(&e)) {
            ++cells4;
            found = check_cell(*c, level);
        } else if (auto* c3 = dynamic_cast<game3_square*>(&e)) {
            ++cells3;
            found = check_cell(*c3, 0);
        } else if (dynamic_cast<image_square*>(&e)) {
            ++slides4;
        } else if (dynamic_cast<game3_image_square*>(&e)) {
            ++slides3;
        }
    });
    // A breach stops the counting part way, so the totals below mean something only when found is
    // empty.
    if (!found.empty()) return found;
    // A board holds its cells from its creation until it is left.
    if (cells4 != (board4 ? 16 : 0)) return screen + " holds " + std::to_string(cells4) + " 4x4 cells";
    if (cells3 != (board3 ? 9 : 0)) return screen + " holds " + std::to_string(cells3) + " 3x3 cells";
    // Slides may be absent, so they have just an upper bound, one per cell, and must belong to the
    // board on screen.
    if (slides4 > 16 || slides3 > 9 || (slides4 > 0 && !board4) || (slides3 > 0 && !board3))
        return screen + " holds " + std::to_string(slides4) + " + " + std::to_string(slides3) + " slides";
    return "";
}

SettingsCheck::SettingsCheck(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Later failures are dropped, so the message names the write that first went wrong.
void SettingsCheck::fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
}

void SettingsCheck::written(const std::string& file_name) {
    // Counted before any check, so a write that fails still shows in writes().
    ++writes_;
    // Every key the game keeps: the key table's rows and each level's best.
    static const std::vector<SettingKey> keys = [] {
        // Built on the first call and kept for later ones. Each level contributes a key of its
        // own, so a level added to the table is accepted here without a further change.
        std::vector<SettingKey> all(std::begin(kSettingKeys), std::end(kSettingKeys));
        for (const Level& l : levels()) all.push_back(level_best_key(l.best_key));
        return all;
    }();
    const std::filesystem::path path = folder_ / file_name;
    const std::optional<std::string> stored = read_file(path);
    if (!stored) return fail(file_name + " cannot be read after a write");
    const std::string& text = *stored;
    if (text.size() > kMaxFileBytes) return fail(file_name + " is " + std::to_string(text.size()) + " bytes");
    // The text is used twice: the parsed document supplies the values, while the loop over the raw
    // lines finds lines and keys that do not belong.
    const IniDocument doc = IniDocument::parse(text);

    // Every line is one the game writes.
    std::string section;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // Drops the two brackets: "[top]" has 5 characters, so 3 are taken from position 1,
            // giving "top".
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) return fail(file_name + ": a line the game does not write: " + line);
        const std::string key = line.substr(0, eq);
        const SettingKey* known = nullptr;
        // File, section and key must all match, so a known key in the wrong file or section is
        // refused.
        for (const SettingKey& k : keys)
            if (file_name == k.file && section == k.section && key == k.key) known = &k;
        if (!known) return fail(file_name + ": a key the game does not write: [" + section + "] " + line);
        const auto v = doc.get(section, key);
        // A stored level is also a level of the table.
        const bool level_key = known->file == kLevelKey.file && known->section == kLevelKey.section &&
                               known->key == kLevelKey.key;
        if (!v || !whole_in(*v, known->lo, known->hi) || (level_key && *v != 0 && !find_level(*v)))
            return fail(file_name + ": [" + section + "] " + line + " is not a value of its key");
        if (known->never_lower) {
            const std::string id = file_name + " [" + section + "] " + key;
            // emplace stores the value only when the id is new. If 512 is seen first, a later 1024
            // raises the mark, and a 512 after that fails because it is below 1024.
            auto [it, fresh] = highest_.emplace(id, *v);
            if (!fresh && *v < it->second)
                return fail(id + " went down from " + std::to_string(it->second) + " to " + std::to_string(*v));
            if (*v > it->second) it->second = *v;
        }
    }
    // Reached only when every line passed. It looks at the whole folder, not just the file
    // written, so a damaged copy of another settings file is reported too.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() == ".damaged") return fail(entry.path().filename().string() + " set aside");
}

}  // namespace tf::test
