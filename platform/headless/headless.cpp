/*
 * Turns the text of an input script into events and drives a `Runtime` with them one frame at a
 * time. `parse_script` gives the events in the order of the lines, `script` sorts them into
 * playing order, and `step` delivers those that are due. Pointer events gather in `input_` and
 * scripted keys go to `focus_`; `step` then lets the focus act, runs the update with the queued
 * input and refreshes the focus. The constructor has to fill in every service first, because the
 * runtime takes them over when it is made.
 */
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/number.hpp"
#include "store/settings.hpp"

namespace tf {
namespace {

// Down leaves the switch for the last return, so every path gives a value.
common::NavKey arrow(Key k) {
    switch (k) {
        case Key::Left: return common::NavKey::Left;
        case Key::Right: return common::NavKey::Right;
        case Key::Up: return common::NavKey::Up;
        case Key::Down: break;
    }
    return common::NavKey::Down;
}

}  // namespace

// The first bad line ends the parse and the events read before it are dropped. `error` may be
// null, and is left untouched on success.
std::optional<std::vector<ScriptEvent>> parse_script(std::string_view text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::size_t number = 0;
    // An editor may save the script with a UTF-8 byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline. Without the test, `npos + 1` would wrap to 0, `text`
        // would stay the same and the loop would never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        auto fail = [&](const std::string& why, bool show_line = true) {
            if (error) {
                *error = "line " + std::to_string(number) + ": " + why;
                if (show_line) {
                    // Control characters would garble the terminal the message goes to.
                    *error += ": ";
                    for (const char c : line) *error += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
                }
            }
            return std::nullopt;
        };
        // Dropped before the length is checked, so a file with CRLF line ends gets the same limit
        // as one with LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxScriptLine)
            return fail("longer than " + std::to_string(kMaxScriptLine) + " characters", false);

        // Words up to a '#', which starts a comment anywhere on a line.
        std::string_view w[5];
        std::size_t count = 0;
        std::string_view rest = line.substr(0, line.find('#'));
        constexpr std::string_view kSpace = " \t\v\f\r";
        while (true) {
            const std::size_t from = rest.find_first_not_of(kSpace);
            if (from == std::string_view::npos) break;
            rest.remove_prefix(from);
            // `find_first_of` gives `npos` for the last word on a line; `min` turns that into the
            // length left, since `remove_prefix` must not go past the end.
            const std::size_t to = std::min(rest.find_first_of(kSpace), rest.size());
            // An event has at most four words, but `w` holds five: a fifth is stored, so that `5
            // press 10 20 30` gives a count of 5 and matches no form below. A sixth has no slot
            // and is refused here.
            if (count == std::size(w)) return fail("expected 'F press X Y', 'F release X Y' or 'F key KEY'");
            w[count++] = rest.substr(0, to);
            rest.remove_prefix(to);
        }
        // The line has been counted already, so messages about later lines still give the right
        // number.
        if (count == 0) continue;

        ScriptEvent ev;
        double frame = 0;
        // Checked against 2^53 before the cast: converting a larger double to
        // an integer is undefined, and no run is that long.
        if (!parse_finite(w[0], frame) || frame < 1 || frame > 9007199254740992.0 || frame != std::floor(frame))
            return fail("the frame must be a whole number from 1");
        ev.frame = static_cast<std::uint64_t>(frame);
        // The count includes the frame: four words for a pointer event, three for a key.
        if (count == 4 && (w[1] == "press" || w[1] == "release")) {
            ev.kind = w[1] == "press" ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release;
            if (!parse_finite(w[2], ev.x) || !parse_finite(w[3], ev.y)) return fail("X and Y must be numbers");
        } else if (count == 3 && w[1] == "key") {
            ev.kind = ScriptEvent::Kind::Key;
            using common::NavKey;
            static constexpr struct {
                std::string_view word;
                NavKey nav;
            } kNavWords[] = {{"tab", NavKey::Next},       {"shift-tab", NavKey::Previous}, {"enter", NavKey::Activate},
                             {"space", NavKey::Activate}, {"escape", NavKey::Back},        {"backspace", NavKey::Undo},
                             {"ctrl-z", NavKey::Undo}};
            if (w[2] == "left") ev.key = Key::Left;
            else if (w[2] == "right") ev.key = Key::Right;
            else if (w[2] == "up") ev.key = Key::Up;
            else if (w[2] == "down") ev.key = Key::Down;
            else {
                // Only the four arrows stay `Kind::Key`; other words become `Nav` events, with the
                // table giving their meaning.
                ev.kind = ScriptEvent::Kind::Nav;
                const auto* it = std::find_if(std::begin(kNavWords), std::end(kNavWords),
                                              [&](const auto& n) { return n.word == w[2]; });
                if (it == std::end(kNavWords))
                    return fail("a key is left, right, up, down, tab, shift-tab, enter, space, escape, backspace or ctrl-z");
                ev.nav = it->nav;
            }
        } else {
            return fail("expected 'F press X Y', 'F release X Y' or 'F key KEY'");
        }
        events.push_back(ev);
    }
    return events;
}

std::filesystem::path default_asset_dir() { return TWOFOLD_ASSET_DIR; }

Headless::Headless(Options options) {
    Services services;
    // Copied so that the lambda below owns its value: it may be called after `options` is gone.
    const std::uint64_t seed = options.seed;
    if (options.clock_seed) services.clock_seed = std::move(options.clock_seed);
    else services.clock_seed = [seed] { return seed; };
    services.settings_dir = options.settings_dir;
    // Written at once, on the game thread: a run stays reproducible.
    SettingsOptions store;
    store.persisted = std::move(options.settings_written);
    store.durable = options.durable;
    if (!options.program.empty()) {
        // The name is copied into a string because `options.program` is only a view, and the store
        // can report long after the caller's text has gone.
        store.report = [program = std::string(options.program)](const std::string& message) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
        };
    }
    services.settings = std::make_shared<SettingsStore>(options.settings_dir, std::move(store));
    std::filesystem::path assets = options.asset_dir.empty() ? default_asset_dir() : options.asset_dir;
    services.sprites = SpriteBook::load(assets / "sprites.manifest");
    rt_ = std::make_unique<Runtime>(std::move(services));
    // The generator starts from `options.seed` even when the caller supplied its own `clock_seed`.
    rt_->rng().seed(seed);
}

void Headless::press(double x, double y) { input_.press(x, y); }

void Headless::release(double x, double y) { input_.release(x, y); }

// Bypasses the focus, unlike an arrow in a script, which `step` passes to `focus_`.
void Headless::key(Key k) { input_.key(k); }

void Headless::script(std::vector<ScriptEvent> events) {
    // Within a frame a press comes before a release, so that one frame can
    // hold a whole tap or swipe.
    auto rank = [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Release ? 1 : 0; };
    // Stable, so events of equal rank keep their script order. In one frame, release, press, key
    // becomes press, key, release; two whole taps become press, press, release, release.
    std::stable_sort(events.begin(), events.end(), [&](const ScriptEvent& a, const ScriptEvent& b) {
        return a.frame != b.frame ? a.frame < b.frame : rank(a) < rank(b);
    });
    // Replaces the earlier script, including events not yet delivered.
    script_ = std::move(events);
    next_event_ = 0;
}

const FrameOutput& Headless::step() {
    const std::uint64_t frame = rt_->frame_number() + 1;
    // Relies on the sorted order to stop at the first later event. With frame 4 next and events at
    // 2, 4, 4 and 9, the first is skipped, both 4s are delivered and 9 waits.
    while (next_event_ < script_.size() && script_[next_event_].frame <= frame) {
        const ScriptEvent& ev = script_[next_event_++];
        if (ev.frame < frame) continue;  // a frame already run: too late to deliver
        switch (ev.kind) {
            case ScriptEvent::Kind::Press: press(ev.x, ev.y); break;
            case ScriptEvent::Kind::Release: release(ev.x, ev.y); break;
            case ScriptEvent::Kind::Key: focus_.key(arrow(ev.key)); break;
            case ScriptEvent::Kind::Nav: focus_.key(ev.nav); break;
        }
    }
    // Must come before `take`, so that whatever the focus puts into `input_` still reaches this
    // frame.
    focus_.before_update(*rt_, input_);
    const FrameOutput& out = rt_->step(input_.take());
    // After the update, so the focus is matched to the state the game is in now.
    focus_.refresh(*rt_);
    return out;
}

// Zero or a negative `n` runs nothing.
void Headless::run(int n) {
    for (int i = 0; i < n; ++i) step();
}

}  // namespace tf
