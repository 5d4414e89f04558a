// The frame-driven runtime: screens, entities and the frame.
//
// Rules the game relies on (each has a test in tests/engine):
//  - create<T>() runs the new entity's creation step before it returns; the
//    entity gets its first update in the next frame.
//  - remove() takes effect at once for exists()/find(); a removed entity is
//    not updated or drawn again. Its memory lives until the frame ends, so a
//    pointer taken earlier in the frame stays safe to touch.
//  - open_screen() during an update takes effect when that update returns:
//    the old screen's remaining entities run no more steps, all of them are
//    removed, the new screen's start entities are created, and the frame goes
//    on to its draw step with the new screen. Globals, the current font and
//    the playing track survive.
//  - Updates run in creation order (or reverse, for tests of handshakes);
//    draws run by layer, then creation order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backend.hpp"
#include "engine/frame.hpp"
#include "engine/rng.hpp"
#include "engine/sprites.hpp"

namespace tf {

class Runtime;

// Lists an entity's fields by name, for the simulator's dumps and test messages.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void field(std::string_view name, double& value) = 0;
};

// The game's own state (its globals): the game defines it as a class
// derived from this one, and the runtime holds the one object of it, so that
// it survives screen changes. The engine names none of its fields; it only
// lists them for the simulator's trace.
class GameState {
public:
    virtual ~GameState() = default;
    virtual void fields(FieldVisitor&) {}
};

// A draw layer. The game names its layers with an enumeration whose values
// run bottom to top, so a misspelt layer does not compile; the engine keeps
// only the order.
class DrawLayer {
public:
    template <class E>
        requires std::is_enum_v<E>
    constexpr DrawLayer(E layer) : order_(static_cast<int>(layer)) {}
    constexpr int order() const { return order_; }
    static constexpr DrawLayer from_order(int order) { return DrawLayer(order, 0); }
    friend constexpr bool operator==(DrawLayer, DrawLayer) = default;

private:
    constexpr DrawLayer(int order, int) : order_(order) {}
    int order_;
};

// One sprite draw, by named fields in this order; the rest keep their
// defaults (frame 0, unscaled, unturned, untinted, opaque):
//   r.draw({.sprite = "spr_bg1", .x = 320, .y = 740, .alpha = 0.5});
// The frame is a real number here, as the entities hold it; the draw
// command gets it rounded down.
struct SpriteDraw {
    std::string_view sprite;
    double frame = 0;
    double x = 0, y = 0;
    double xscale = 1, yscale = 1;
    double rot = 0;  // degrees
    Colour colour = kWhite;
    double alpha = 1;
};

// What a player without a pointer can focus and tap. A button names itself;
// its hit box is its own image's, so a key's tap lands where a finger's would.
enum class TargetRole {
    Plain,
    Back,  // the screen's way back: Escape taps it
    Undo,  // Backspace and Ctrl+Z tap it
};
struct TapTarget {
    std::string name;  // what a screen reader says, and the trace shows
    TargetRole role = TargetRole::Plain;
};

class Entity {
public:
    virtual ~Entity() = default;

    virtual std::string_view kind() const = 0;   // kind name, e.g. "square"
    virtual int number() const { return -1; }    // index of a numbered kind, else -1
    virtual void on_create() {}
    virtual void on_update() {}
    virtual void on_draw() {}
    virtual void fields(FieldVisitor&) {}
    // A tap target while it is one (a button leaving its panel is not).
    virtual std::optional<TapTarget> tap_target() const { return std::nullopt; }
    // True for an entity that reads the arrow keys (a board takes them as
    // swipes); where none does, the arrows move the focus instead.
    virtual bool takes_arrows() const { return false; }
    // The screen this entity opens when it is done (a fade leading to one),
    // so that a backend can make that screen's images ready meanwhile; ""
    // for one that opens none.
    virtual std::string_view leads_to() const { return {}; }

    // "square5" for numbered kinds, else the kind.
    std::string name() const;

    double x = 0, y = 0;          // position, canvas units
    std::string sprite;           // the entity's own image (hit tests, draw_self)
    double image_index = 0;       // frame of the own image
    double image_xscale = 1, image_yscale = 1;
    double image_alpha = 1;

    Runtime& rt() const { return *rt_; }
    bool alive() const { return alive_; }
    DrawLayer layer() const { return DrawLayer::from_order(layer_); }
    std::uint64_t serial() const { return serial_; }  // creation order
    void draw_self() const;       // own image, own frame, scale and alpha, untinted

private:
    friend class Runtime;
    Runtime* rt_ = nullptr;
    int layer_ = 0;  // the order of its draw layer
    std::uint64_t serial_ = 0;
    bool alive_ = true;
};

// Gives a class its kind name: TF_KIND("control")
#define TF_KIND(NAME)                                   \
    static constexpr std::string_view kind_name = NAME; \
    std::string_view kind() const override { return kind_name; }

// Gives a kind its field list, each member named once, in the order the
// trace and test messages show them. An entry is a member, traced by its
// own name, or `(name, member)`, a member traced by another name (the one
// traces and scripts speak): TF_FIELDS((x1, direction), timer) lists
// `direction` as "x1" and `timer` as "timer". A kind's fields are written
// beside its declarations in this one line, and the trace takes them from it.
#define TF_FIELDS(...) \
    void fields(::tf::FieldVisitor& tf_visitor) override { TF_FOR_EACH(TF_FIELD_ONE, __VA_ARGS__) }
#define TF_FIELD_ONE(entry) TF_FIELD_PICK(TF_FIELD_IS_PAIR(entry))(entry)
#define TF_FIELD_PICK(is_pair) TF_FIELD_PICK_(is_pair)
#define TF_FIELD_PICK_(is_pair) TF_FIELD_AS_##is_pair
#define TF_FIELD_AS_0(member) tf_visitor.field(#member, member);
#define TF_FIELD_AS_1(pair) TF_FIELD_NAMED pair
#define TF_FIELD_NAMED(name, member) tf_visitor.field(#name, member);
// 1 for an entry in parentheses, 0 for a plain member.
#define TF_FIELD_IS_PAIR(entry) TF_FIELD_SECOND(TF_FIELD_PROBE entry, 0, ~)
#define TF_FIELD_PROBE(...) ~, 1
#define TF_FIELD_SECOND(...) TF_FIELD_SECOND_(__VA_ARGS__)
#define TF_FIELD_SECOND_(a, b, ...) b

// TF_FOR_EACH(M, a, b, c) expands to M(a) M(b) M(c), for up to 256 arguments.
#define TF_FOR_EACH(macro, ...) __VA_OPT__(TF_EXPAND(TF_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define TF_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(TF_FOR_EACH_AGAIN TF_PARENS(macro, __VA_ARGS__))
#define TF_FOR_EACH_AGAIN() TF_FOR_EACH_STEP
#define TF_PARENS ()
#define TF_EXPAND(...) TF_EXPAND3(TF_EXPAND3(TF_EXPAND3(TF_EXPAND3(__VA_ARGS__))))
#define TF_EXPAND3(...) TF_EXPAND2(TF_EXPAND2(TF_EXPAND2(TF_EXPAND2(__VA_ARGS__))))
#define TF_EXPAND2(...) TF_EXPAND1(TF_EXPAND1(TF_EXPAND1(TF_EXPAND1(__VA_ARGS__))))
#define TF_EXPAND1(...) __VA_ARGS__

class Runtime {
public:
    using ScreenStart = std::function<void(Runtime&)>;

    explicit Runtime(Services services);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- screens ---------------------------------------------------------
    void add_screen(std::string name, ScreenStart start);  // the screen table
    bool has_screen(std::string_view name) const;
    void open_screen(std::string_view name);  // deferred while an update runs; unknown names throw
    const std::string& screen() const { return screen_; }

    // --- entities --------------------------------------------------------
    template <class T, class... Args>
    T* create(double x, double y, DrawLayer layer, Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* e = owned.get();
        adopt(std::move(owned), x, y, layer);
        e->on_create();
        return e;
    }
    void remove(Entity* e);

    template <class T>
    bool exists() const {
        auto it = live_.find(std::type_index(typeid(T)));
        return it != live_.end() && it->second > 0;
    }
    // The same ask by kind name, for code that must not depend on the
    // library that defines the kind.
    bool exists_kind(std::string_view kind) const;
    template <class T>
    std::vector<T*> find() const {
        std::vector<T*> out;
        for (const auto& e : entities_) {
            Entity* p = e.get();
            if (p->alive_ && typeid(*p) == typeid(T)) out.push_back(static_cast<T*>(p));
        }
        return out;
    }
    template <class T>
    T* first() const {
        for (const auto& e : entities_) {
            Entity* p = e.get();
            if (p->alive_ && typeid(*p) == typeid(T)) return static_cast<T*>(p);
        }
        return nullptr;
    }
    std::vector<Entity*> live_entities() const;  // creation order
    // Calls f(Entity&) for every live entity in creation order, without
    // making a list (the simulator's trace runs this every frame).
    template <class F>
    void for_each_live(F&& f) const {
        for (const auto& e : entities_)
            if (e->alive_) f(*e);
    }

    // --- the frame -------------------------------------------------------
    const FrameOutput& step(const Input& input);
    const FrameOutput& last_frame() const { return out_; }
    std::uint64_t frame_number() const { return frame_; }  // frames run so far
    void set_reverse_updates(bool on) { reverse_updates_ = on; }

    // --- services for entities --------------------------------------------
    // The game's state, of the game's own type T: made at the first ask
    // (even through a const runtime: to the game it is always there) and
    // kept for the runtime's life. The game reaches it through its own
    // typed helper; asking for another type throws, so two games' states
    // can never be mistaken for each other.
    template <class T>
        requires std::is_base_of_v<GameState, T> && std::is_default_constructible_v<T>
    T& state() const {
        if (state_type_ != &typeid(T)) [[unlikely]] adopt_state(typeid(T), []() -> std::unique_ptr<GameState> { return std::make_unique<T>(); });
        return *static_cast<T*>(state_.get());
    }
    GameState* game_state() const { return state_.get(); }  // none until the game asks
    Rng& rng() { return rng_; }
    const Input& input() const { return input_; }
    const Pointer& pointer() const { return input_.pointer; }
    const std::filesystem::path& settings_dir() const { return services_.settings_dir; }
    Storage* storage() const { return services_.settings.get(); }
    const SpriteBook& sprites() const { return services_.sprites; }

    // Whether (px, py) lies on the entity's sprite box (its own image's frame
    // size and origin, at its position and scale). No image, no hit.
    bool hit(const Entity& e, double px, double py) const;
    // That box, or nothing for an entity without a known image.
    std::optional<Box> box(const Entity& e) const;

    void draw_sprite(std::string_view sprite, double frame, double x, double y, double xscale = 1,
                     double yscale = 1, double rot = 0, Colour colour = kWhite, double alpha = 1);
    void draw(const SpriteDraw& d) {
        draw_sprite(d.sprite, d.frame, d.x, d.y, d.xscale, d.yscale, d.rot, d.colour, d.alpha);
    }
    void set_font(std::string_view font) { font_ = font; }
    const std::string& font() const { return font_; }
    void draw_text(double x, double y, std::string_view text, Colour colour = kWhite, double alpha = 1);

    void play(std::string_view sound);  // once
    void loop(std::string_view sound);  // looped until stopped
    void stop(std::string_view sound);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The one stored copy of a sprite name, alive as long as the runtime: draw
    // commands point at it instead of copying the name into every draw.
    std::string_view intern(std::string_view name);
    // Most names come from the same literal or member every frame, so a small
    // table keyed by where the caller's text lies finds them without hashing
    // the text; a hit still compares the text, since that place may hold
    // another name by now.
    struct RecentName {
        const char* at = nullptr;
        std::string_view stored;
    };
    static constexpr std::size_t kRecentNames = 64;
    RecentName recent_names_[kRecentNames];

    void adopt(std::unique_ptr<Entity> e, double x, double y, DrawLayer layer);
    void adopt_state(const std::type_info& type, std::unique_ptr<GameState> (*make)()) const;
    void switch_screen();
    void purge();

    Services services_;
    Rng rng_;
    mutable std::unique_ptr<GameState> state_;
    mutable const std::type_info* state_type_ = nullptr;
    std::map<std::string, ScreenStart, std::less<>> screens_;
    std::string screen_;
    std::string pending_screen_;
    bool has_pending_screen_ = false;
    std::vector<std::unique_ptr<Entity>> entities_;
    std::unordered_map<std::type_index, int> live_;
    std::uint64_t next_serial_ = 0;
    std::uint64_t frame_ = 0;
    bool in_update_ = false;
    bool reverse_updates_ = false;
    Input input_;
    FrameOutput out_;
    std::vector<SoundCommand> pending_sounds_;
    std::vector<Entity*> draw_order_;
    std::string font_;  // none until the game selects one
    std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
};

}  // namespace tf
