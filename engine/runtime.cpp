/*
 * Runs the game one frame at a time: it owns the entities and the screen table, and turns each
 * input into the draw and sound lists a backend executes. `step` applies a waiting screen change,
 * updates the entities, draws them by layer and only then frees the removed ones, since its draw
 * list holds plain pointers. Entities reach back in through the drawing, sound, removal and screen
 * calls, which add to the frame's lists or mark work for later.
 */
#include "engine/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tf {

std::string Entity::name() const {
    std::string n(kind());
    if (number() >= 0) n += std::to_string(number());
    return n;
}

void Entity::draw_self() const {
    if (!sprite.empty())
        rt_->draw_sprite(sprite, image_index, x, y, image_xscale, image_yscale, 0, kWhite, image_alpha);
}

// `services_` is declared before `rng_`, so it is filled first; the seed source is read from the
// member because the parameter has been moved from.
Runtime::Runtime(Services services) : services_(std::move(services)), rng_(services_.clock_seed) {}

Runtime::~Runtime() = default;

bool Runtime::exists_kind(std::string_view kind) const {
    return std::any_of(entities_.begin(), entities_.end(),
                       [&](const std::unique_ptr<Entity>& e) { return e->alive_ && e->kind() == kind; });
}

void Runtime::add_screen(std::string name, ScreenStart start) { screens_[std::move(name)] = std::move(start); }

bool Runtime::has_screen(std::string_view name) const { return screens_.find(name) != screens_.end(); }

void Runtime::open_screen(std::string_view name) {
    if (!has_screen(name)) throw std::invalid_argument("unknown screen: " + std::string(name));
    pending_screen_ = name;
    has_pending_screen_ = true;
    // Outside an update (start-up, tests) the change is made at once; during
    // one it waits until that entity's update has returned.
    if (!in_update_) switch_screen();
}

void Runtime::switch_screen() {
    has_pending_screen_ = false;
    for (auto& e : entities_) {
        if (e->alive_) remove(e.get());
    }
    screen_ = pending_screen_;
    auto it = screens_.find(screen_);
    // The start entities are created as if outside any update, so that a
    // screen opened by a start entity's creation step is not lost.
    const bool was_updating = in_update_;
    // With the flag up, `open_screen` in the start function only records its request, instead of
    // switching again halfway through this change.
    in_update_ = true;
    it->second(*this);
    in_update_ = was_updating;
    // Outside an update the recorded request is followed at once. Inside one it waits for the
    // start of the next `step`, so the screen in between is drawn for one frame.
    if (has_pending_screen_ && !in_update_) switch_screen();
}

void Runtime::adopt_state(const std::type_info& type, std::unique_ptr<GameState> (*make)()) const {
    if (!state_) {
        state_ = make();
    } else {
        const GameState& held = *state_;  // read once, outside typeid (clang warns of side effects inside)
        if (typeid(held) != type)
            throw std::logic_error(std::string("the game's state is a ") + typeid(held).name() + ", not a " +
                                   type.name());
    }
    // The address is only a shortcut for `state<T>`; the check above compares by value, since one
    // type may have several type_info objects across shared libraries.
    state_type_ = &type;
}

void Runtime::adopt(std::unique_ptr<Entity> e, double x, double y, DrawLayer layer) {
    e->rt_ = this;
    e->x = x;
    e->y = y;
    e->layer_ = layer.order();
    e->serial_ = next_serial_++;
    Entity& ref = *e;
    ++live_[std::type_index(typeid(ref))];
    entities_.push_back(std::move(e));
}

void Runtime::remove(Entity* e) {
    // A second removal in the same frame must do nothing, or the type's count in `live_` would
    // drop twice.
    if (!e || !e->alive_) return;
    e->alive_ = false;
    --live_[std::type_index(typeid(*e))];
}

std::vector<Entity*> Runtime::live_entities() const {
    std::vector<Entity*> out;
    for (const auto& e : entities_)
        if (e->alive_) out.push_back(e.get());
    return out;
}

const FrameOutput& Runtime::step(const Input& input) {
    ++frame_;
    input_ = input;
    out_.draws.clear();
    out_.sounds = std::move(pending_sounds_);
    pending_sounds_.clear();
    if (has_pending_screen_) switch_screen();

    // Only entities that existed when the frame began are updated; those
    // created during it get their first update next frame.
    const std::size_t n = entities_.size();
    in_update_ = true;
    for (std::size_t k = 0; k < n; ++k) {
        // Indexed rather than iterated, because an update may create entities and make the vector
        // reallocate; nothing is erased before `purge`, so the first n places stay put.
        Entity* e = entities_[reverse_updates_ ? n - 1 - k : k].get();
        if (!e->alive_) continue;
        e->on_update();
        if (has_pending_screen_) {
            switch_screen();
            break;
        }
    }
    in_update_ = false;

    // By layer, then creation order: one pass over the entities per layer,
    // into a list kept from frame to frame (the layers are few).
    draw_order_.clear();
    // `highest` below `lowest` means no live entity seen yet. Layers 3, 1, 3 give the range 1 to
    // 3, and the pass for 2 adds nothing.
    int lowest = 0, highest = -1;
    for (const auto& e : entities_) {
        if (!e->alive_) continue;
        const int l = e->layer_;
        if (highest < lowest) lowest = highest = l;
        lowest = std::min(lowest, l);
        highest = std::max(highest, l);
    }
    for (int l = lowest; l <= highest; ++l)
        for (const auto& e : entities_)
            if (e->alive_ && e->layer_ == l) draw_order_.push_back(e.get());
    // A draw step may remove an entity later in the list, so each is checked again just before its
    // turn.
    for (Entity* e : draw_order_)
        if (e->alive_) e->on_draw();

    // Sounds made by draw steps belong to this frame too.
    for (auto& s : pending_sounds_) out_.sounds.push_back(std::move(s));
    pending_sounds_.clear();
    purge();
    return out_;
}

void Runtime::purge() {
    // Keeps the survivors in order, which the creation-order updates and draws rely on.
    std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return !e->alive_; });
}

std::optional<Box> Runtime::box(const Entity& e) const {
    if (e.sprite.empty()) return std::nullopt;
    const SpriteInfo* info = services_.sprites.find(e.sprite);
    if (!info) return std::nullopt;
    const double x0 = e.x - info->origin_x * e.image_xscale;
    const double x1 = e.x + (info->width - info->origin_x) * e.image_xscale;
    const double y0 = e.y - info->origin_y * e.image_yscale;
    const double y1 = e.y + (info->height - info->origin_y) * e.image_yscale;
    // A negative scale swaps the edges: x 200, width 100, origin 20 and scale -1 give x0 220 and
    // x1 120, sorted here to 120 and 220.
    return Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool Runtime::hit(const Entity& e, double px, double py) const {
    const std::optional<Box> b = box(e);
    return b && px >= b->x0 && px < b->x1 && py >= b->y0 && py < b->y1;
}

void Runtime::draw_sprite(std::string_view sprite, double frame, double x, double y, double xscale, double yscale,
                          double rot, Colour colour, double alpha) {
    // Rounds down, so frame 2.7 draws 2 and -0.5 gives -1, where a plain cast would give 0.
    out_.draws.emplace_back(
        DrawSprite{intern(sprite), static_cast<int>(std::floor(frame)), x, y, xscale, yscale, rot, colour, alpha});
}

std::string_view Runtime::intern(std::string_view name) {
    const auto at = reinterpret_cast<std::uintptr_t>(name.data());
    RecentName& r = recent_names_[((at >> 3) ^ (at >> 9) ^ name.size()) % kRecentNames];
    if (r.at == name.data() && r.stored == name) return r.stored;
    auto it = names_.find(name);
    // Rehashing an unordered_set leaves its elements in place, so views handed out earlier stay
    // valid as names are added.
    if (it == names_.end()) it = names_.emplace(name).first;
    r = {name.data(), *it};
    return *it;
}

void Runtime::draw_text(double x, double y, std::string_view text, Colour colour, double alpha) {
    out_.draws.emplace_back(DrawText{std::string(text), font_, x, y, colour, alpha});
}

void Runtime::play(std::string_view sound) {
    pending_sounds_.push_back({SoundCommand::Kind::Play, std::string(sound), false});
}
void Runtime::loop(std::string_view sound) {
    pending_sounds_.push_back({SoundCommand::Kind::Play, std::string(sound), true});
}
void Runtime::stop(std::string_view sound) {
    pending_sounds_.push_back({SoundCommand::Kind::Stop, std::string(sound), false});
}

}  // namespace tf
