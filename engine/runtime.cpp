#include "engine/runtime.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tf {

void Globals::fields(FieldVisitor& v) {
    v.field("nmb", nmb);
    v.field("pnt", pnt);
    v.field("play", play);
    v.field("sound", sound);
    v.field("type", type);
    v.field("type1", type1);
    v.field("type2", type2);
    v.field("word", word);
}

Layer layer_named(std::string_view name) {
    if (name == "screen") return Layer::Screen;
    if (name == "draw2") return Layer::Draw2;
    if (name == "square_image") return Layer::SquareImage;
    if (name == "draw1") return Layer::Draw1;
    if (name == "square") return Layer::Square;
    throw std::invalid_argument("unknown draw layer: " + std::string(name));
}

std::string Entity::name() const {
    std::string n(kind());
    if (number() >= 0) n += std::to_string(number());
    return n;
}

void Entity::draw_self() const {
    if (!sprite.empty())
        rt_->draw_sprite(sprite, image_index, x, y, image_xscale, image_yscale, 0, kWhite, image_alpha);
}

Runtime::Runtime(Services services) : services_(std::move(services)), rng_(services_.clock_seed) {}

Runtime::~Runtime() = default;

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
    in_update_ = true;
    it->second(*this);
    in_update_ = was_updating;
    if (has_pending_screen_ && !in_update_) switch_screen();
}

void Runtime::adopt(std::unique_ptr<Entity> e, double x, double y, Layer layer) {
    e->rt_ = this;
    e->x = x;
    e->y = y;
    e->layer_ = layer;
    e->serial_ = next_serial_++;
    Entity& ref = *e;
    ++live_[std::type_index(typeid(ref))];
    entities_.push_back(std::move(e));
}

void Runtime::remove(Entity* e) {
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
        Entity* e = entities_[reverse_updates_ ? n - 1 - k : k].get();
        if (!e->alive_) continue;
        e->on_update();
        if (has_pending_screen_) {
            switch_screen();
            break;
        }
    }
    in_update_ = false;

    std::vector<Entity*> order = live_entities();
    std::stable_sort(order.begin(), order.end(),
                     [](const Entity* a, const Entity* b) { return a->layer_ < b->layer_; });
    for (Entity* e : order)
        if (e->alive_) e->on_draw();

    // Sounds made by draw steps belong to this frame too.
    for (auto& s : pending_sounds_) out_.sounds.push_back(std::move(s));
    pending_sounds_.clear();
    purge();
    return out_;
}

void Runtime::purge() {
    std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return !e->alive_; });
}

bool Runtime::hit(const Entity& e, double px, double py) const {
    if (e.sprite.empty()) return false;
    const SpriteInfo* info = services_.sprites.find(e.sprite);
    if (!info) return false;
    const double x0 = e.x - info->origin_x * e.image_xscale;
    const double x1 = e.x + (info->width - info->origin_x) * e.image_xscale;
    const double y0 = e.y - info->origin_y * e.image_yscale;
    const double y1 = e.y + (info->height - info->origin_y) * e.image_yscale;
    return px >= std::min(x0, x1) && px < std::max(x0, x1) && py >= std::min(y0, y1) && py < std::max(y0, y1);
}

void Runtime::draw_sprite(std::string_view sprite, double frame, double x, double y, double xscale, double yscale,
                          double rot, Colour colour, double alpha) {
    out_.draws.emplace_back(DrawSprite{std::string(sprite), static_cast<int>(std::floor(frame)), x, y, xscale,
                                       yscale, rot, colour, alpha});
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

// ---------------------------------------------------------------- JSON dump

std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        if (v == 0) return "0";  // no "-0"
        return std::to_string(static_cast<long long>(v));
    }
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc{} ? p : buf);
}

std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

class JsonFields : public FieldVisitor {
public:
    explicit JsonFields(std::string& out) : out_(out) {}
    void field(std::string_view name, double& value) override {
        out_ += ", " + json_string(name) + ": " + json_number(value);
    }

private:
    std::string& out_;
};

std::string colour_json(Colour c) {
    return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + "]";
}

}  // namespace

std::string frame_json(Runtime& rt, bool with_draws) {
    std::string out = "{\"frame\": " + std::to_string(rt.frame_number()) + ", \"screen\": " + json_string(rt.screen());
    {
        std::string g;
        JsonFields v(g);
        rt.g.fields(v);
        out += ", \"globals\": {" + (g.empty() ? g : g.substr(2)) + "}";
    }
    out += ", \"entities\": [";
    bool first = true;
    for (Entity* e : rt.live_entities()) {
        if (!first) out += ", ";
        first = false;
        out += "{\"kind\": " + json_string(e->name()) + ", \"x\": " + json_number(e->x) + ", \"y\": " + json_number(e->y);
        JsonFields v(out);
        e->fields(v);
        out += "}";
    }
    out += "], \"sounds\": [";
    first = true;
    for (const auto& s : rt.last_frame().sounds) {
        if (!first) out += ", ";
        first = false;
        if (s.kind == SoundCommand::Kind::Play)
            out += "{\"play\": " + json_string(s.name) + ", \"loop\": " + (s.loop ? "true" : "false") + "}";
        else
            out += "{\"stop\": " + json_string(s.name) + "}";
    }
    out += "]";
    if (with_draws) {
        out += ", \"draws\": [";
        first = true;
        for (const auto& d : rt.last_frame().draws) {
            if (!first) out += ", ";
            first = false;
            if (const auto* s = std::get_if<DrawSprite>(&d)) {
                out += "{\"sprite\": " + json_string(s->sprite) + ", \"frame\": " + std::to_string(s->frame) +
                       ", \"x\": " + json_number(s->x) + ", \"y\": " + json_number(s->y) +
                       ", \"xscale\": " + json_number(s->xscale) + ", \"yscale\": " + json_number(s->yscale) +
                       ", \"rot\": " + json_number(s->rot) + ", \"colour\": " + colour_json(s->colour) +
                       ", \"alpha\": " + json_number(s->alpha) + "}";
            } else {
                const auto& t = std::get<DrawText>(d);
                out += "{\"text\": " + json_string(t.text) + ", \"font\": " + json_string(t.font) +
                       ", \"x\": " + json_number(t.x) + ", \"y\": " + json_number(t.y) +
                       ", \"colour\": " + colour_json(t.colour) + ", \"alpha\": " + json_number(t.alpha) + "}";
            }
        }
        out += "]";
    }
    return out + "}";
}

}  // namespace tf
