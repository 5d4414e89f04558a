#include "platform/sdl/screen_preview.hpp"

#include <memory>
#include <string>
#include <utility>

#include "engine/runtime.hpp"
#include "engine/storage.hpp"

namespace tf::sdl {
namespace {

// Reads the game's settings as they are; what the previewed screen would
// write is dropped.
class ReadOnlyStorage : public Storage {
public:
    explicit ReadOnlyStorage(Storage* real) : real_(real) {}
    std::string read(std::string_view file) override { return real_ ? real_->read(file) : std::string(); }
    bool replace(std::string_view, std::vector<StorageChange>) override { return true; }
    void flush() override {}
    bool saving() const override { return true; }
    std::string note() const override { return ""; }
    std::optional<StorageProblem> shown_problem() const override { return std::nullopt; }

private:
    Storage* real_;
};

struct ReadFields : FieldVisitor {
    std::vector<std::pair<std::string, double>> values;
    void field(std::string_view name, double& value) override { values.emplace_back(std::string(name), value); }
};

struct WriteFields : FieldVisitor {
    const std::vector<std::pair<std::string, double>>& values;
    std::size_t at = 0;
    explicit WriteFields(const std::vector<std::pair<std::string, double>>& v) : values(v) {}
    void field(std::string_view name, double& value) override {
        if (at < values.size() && values[at].first == name) value = values[at].second;
        ++at;
    }
};

// Opens its screen from its first update, as a fade does: the frame then
// draws the screen as its start entities make it, before any of them updates.
// Made last and updated first (updates run backwards here), so that no entity
// of the screen it starts from updates at all.
class Opener : public Entity {
public:
    TF_KIND("preview_opener")
    explicit Opener(std::string screen) : screen_(std::move(screen)) {}
    void on_update() override { rt().open_screen(screen_); }

private:
    std::string screen_;
};

}  // namespace

std::string_view coming_screen(const Runtime& rt) {
    std::string_view coming;
    rt.for_each_live([&](const Entity& e) {
        if (coming.empty()) coming = e.leads_to();
    });
    return coming == rt.screen() ? std::string_view() : coming;
}

std::vector<DrawCommand> first_frame_of(const GameDescription& game, const Runtime& rt, std::string_view screen) {
    if (!game.start_on) return {};
    Services s;
    s.clock_seed = [] { return std::uint64_t{1}; };
    s.settings = std::make_shared<ReadOnlyStorage>(rt.storage());
    s.sprites = rt.sprites();
    Runtime preview(std::move(s));
    try {
        game.start_on(preview, screen);
        // The game's globals as they are now (a custom board's size, a
        // challenge's level), over what starting there leaves.
        if (GameState* real = rt.game_state(); real && preview.game_state()) {
            ReadFields now;
            real->fields(now);
            WriteFields write(now.values);
            preview.game_state()->fields(write);
        }
        preview.create<Opener>(0, 0, DrawLayer::from_order(0), std::string(screen));
        preview.set_reverse_updates(true);
        std::vector<DrawCommand> draws = preview.step(Input{}).draws;
        // The names point into the preview's own table, which goes with it:
        // they are pointed at `rt`'s sprite book instead (an image the book
        // does not hold draws nothing).
        std::vector<DrawCommand> out;
        out.reserve(draws.size());
        for (DrawCommand& c : draws) {
            if (auto* d = std::get_if<DrawSprite>(&c)) {
                const auto it = rt.sprites().all().find(d->sprite);
                if (it == rt.sprites().all().end()) continue;
                d->sprite = it->first;
            }
            out.push_back(std::move(c));
        }
        return out;
    } catch (const std::exception&) {
        return {};  // not a screen this game starts on: nothing is made ahead
    }
}

}  // namespace tf::sdl
