// The main thread's record of the sounds a loader thread decodes: which are
// ready, which failed, which are still on their way, and which looped plays
// wait for their decode. No SDL in it, so every order of plays, stops and
// arrivals can be checked with plain handles.
//
//   book.expect("snd_bg");                      // queued for decoding
//   book.play("snd_bg", true);                  // still decoding: waits, null
//   if (auto c = book.arrived("snd_bg", chunk)) start(c);  // the waiting play begins
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tf::sdl {

template <class Chunk>
class SoundBook {
public:
    enum class State { Unknown, Decoding, Ready, Failed };

    // `name` is on its way; plays of it wait (looped) or are skipped (one-shots).
    void expect(std::string_view name) { entry(name).state = State::Decoding; }

    // What a play can start now: the chunk when it is ready, else null. A
    // looped play of a sound still decoding is kept and starts, from its
    // beginning, when the decode arrives; a one-shot that is not ready is
    // skipped, since a click heard late is worse than none.
    Chunk* play(std::string_view name, bool loop) {
        auto it = entries_.find(name);
        if (it == entries_.end()) return nullptr;
        Entry& e = it->second;
        if (e.state == State::Ready) return e.chunk;
        if (e.state == State::Decoding && loop) e.waiting = true;
        return nullptr;
    }

    // A stop: the chunk whose channels to halt (null when it is not ready);
    // a play waiting for its decode is given up.
    Chunk* stop(std::string_view name) {
        auto it = entries_.find(name);
        if (it == entries_.end()) return nullptr;
        it->second.waiting = false;
        return it->second.state == State::Ready ? it->second.chunk : nullptr;
    }

    // The decode of `name` is done (a null chunk: it failed). Returns the chunk
    // when a looped play waits for it, to start it now; null otherwise.
    Chunk* arrived(std::string_view name, Chunk* chunk) {
        Entry& e = entry(name);
        e.chunk = chunk;
        e.state = chunk ? State::Ready : State::Failed;
        const bool start = e.waiting && chunk;
        e.waiting = false;
        return start ? chunk : nullptr;
    }

    // Nothing more arrives (no device): every sound still decoding fails.
    void give_up() {
        for (auto& [name, e] : entries_) {
            if (e.state != State::Decoding) continue;
            e.state = State::Failed;
            e.waiting = false;
        }
    }

    State state(std::string_view name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? State::Unknown : it->second.state;
    }
    bool waiting(std::string_view name) const {
        auto it = entries_.find(name);
        return it != entries_.end() && it->second.waiting;
    }
    Chunk* ready(std::string_view name) const {
        auto it = entries_.find(name);
        return it != entries_.end() && it->second.state == State::Ready ? it->second.chunk : nullptr;
    }
    // True when no decode is outstanding.
    bool settled() const {
        for (const auto& [name, e] : entries_)
            if (e.state == State::Decoding) return false;
        return true;
    }
    // Every chunk that arrived, for freeing at the end.
    std::vector<Chunk*> chunks() const {
        std::vector<Chunk*> out;
        for (const auto& [name, e] : entries_)
            if (e.chunk) out.push_back(e.chunk);
        return out;
    }

private:
    struct Entry {
        State state = State::Unknown;
        Chunk* chunk = nullptr;
        bool waiting = false;  // a looped play starts on arrival
    };
    Entry& entry(std::string_view name) {
        auto it = entries_.find(name);
        if (it == entries_.end()) it = entries_.emplace(std::string(name), Entry{}).first;
        return it->second;
    }
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tf::sdl
