/*
 * Gives each access to a settings file a parsed copy to read and change, and replays its changes
 * on the file when the access closes. An access hands its change list to the storage through
 * replace(). The store applies the list to its view in memory, keeps it as pending, and writes it
 * at once or leaves it to a writer thread. For each file, committed is the content last read or
 * written and current is that plus the pending changes. One mutex, m_, guards this state; it is
 * released for disk writes and reports, which may take long.
 */
#include "store/settings.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/runtime.hpp"
#include "store/disk.hpp"

namespace tf {

// --- one access -------------------------------------------------------------

IniFile::IniFile(Storage& storage, std::string_view file_name)
    : storage_(&storage), name_(file_name), doc_(IniDocument::parse(storage.read(file_name))) {}

// An access with no shared store makes its own for the file's folder. own_ keeps that store alive
// as long as storage_ points to it.
IniFile::IniFile(std::filesystem::path path) {
    own_ = std::make_shared<SettingsStore>(path.parent_path());
    storage_ = own_.get();
    name_ = path.filename().string();
    doc_ = IniDocument::parse(storage_->read(name_));
}

IniFile::IniFile(IniFile&& other) noexcept
    : own_(std::move(other.own_)),
      storage_(other.storage_),
      name_(std::move(other.name_)),
      doc_(std::move(other.doc_)),
      changes_(std::move(other.changes_)),
      open_(other.open_) {
    // The moved-from access must count as closed, or its destructor would hand in the same changes
    // again and an add would count twice.
    other.open_ = false;
    other.changes_.clear();
}

// The result of close() is dropped here; a caller that needs it calls close() itself first.
IniFile::~IniFile() { close(); }

double IniFile::read(std::string_view section, std::string_view key, double fallback) const {
    return doc_.get(section, key).value_or(fallback);
}

// Applied to the access's own copy so that later reads see it, and recorded so that the store can
// replay it on content that may have changed since. The result of apply() is not needed here:
// submit() applies the change again and reports a count that is too large.
void IniFile::change(IniChange c) {
    c.apply(doc_);
    changes_.push_back(std::move(c));
}

void IniFile::write(std::string_view section, std::string_view key, double value) {
    change({IniChange::Kind::Set, std::string(section), std::string(key), value});
}

void IniFile::raise(std::string_view section, std::string_view key, double value) {
    change({IniChange::Kind::Raise, std::string(section), std::string(key), value});
}

// Returns the value after the add as this access sees it: 5 held and 3 added gives 8, while a held
// -2 counts as 0 and gives 3.
double IniFile::add(std::string_view section, std::string_view key, double amount) {
    change({IniChange::Kind::Add, std::string(section), std::string(key), amount});
    return read(section, key, 0);
}

bool IniFile::close() {
    if (!open_) return true;
    // Cleared before the hand-over, so each access hands in its changes at most once. A second
    // close() returns true even if the first returned false.
    open_ = false;
    if (changes_.empty()) return true;
    return storage_->replace(name_, std::vector<StorageChange>(changes_.begin(), changes_.end()));
}

// --- the store --------------------------------------------------------------

namespace {

// Changes kept for one file beyond this many are folded (fold_changes):
// the same result, in bounded memory.
constexpr std::size_t kFoldFrom = 64;

// Folding leaves at most three changes per key, so the 65th change to a single key shrinks the
// list to three or fewer.
void fold_if_many(std::vector<IniChange>& pending) {
    if (pending.size() > kFoldFrom) pending = fold_changes(pending);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder, Options options)
    : folder_(std::move(folder)), options_(std::move(options)) {
    // The thread starts in the body, after the members are initialized, because writer_loop() uses
    // them at once. It also does the cleaning, so construction does not wait for that.
    if (options_.mode == Mode::Background) {
        writer_ = std::thread([this] { writer_loop(); });
    } else {
        disk::clean_temporaries(folder_, folder_);
    }
}

SettingsStore::SettingsStore(NoFolder, std::string reason, Options options)
    : has_folder_(false), options_(std::move(options)) {
    options_.mode = Mode::Synchronous;  // nothing to write, nothing to wait for
    problem(SettingsProblem::Lost, "progress cannot be saved: " + reason);
}

std::shared_ptr<SettingsStore> SettingsStore::without_folder(std::string reason, Options options) {
    return std::shared_ptr<SettingsStore>(new SettingsStore(NoFolder{}, std::move(reason), std::move(options)));
}

// Call with m_ held. With a writer thread the names go into its queue; without one they are
// returned, and the caller writes them after unlocking, because write_out() takes m_ itself.
std::vector<std::string> SettingsStore::requeue_kept() {
    std::vector<std::string> kept;
    for (auto& [name, e] : files_) {
        if (e.pending.empty() || e.queued || !has_folder_) continue;
        if (writer_.joinable()) {
            e.queued = true;
            queue_.push_back(name);
        } else {
            kept.push_back(name);
        }
    }
    return kept;
}

SettingsStore::~SettingsStore() {
    // Changes kept after a failed write get one last try.
    std::vector<std::string> kept;
    {
        std::lock_guard lock(m_);
        kept = requeue_kept();
        // Set under the lock so that the writer cannot miss it between checking and sleeping. It
        // also makes the remaining writes use the longer lock wait.
        stop_ = true;
    }
    for (const std::string& name : kept) write_out(name);
    if (!writer_.joinable()) return;
    wake_.notify_all();
    writer_.join();
}

// Call with m_ held. The first use loads the file, and refresh loads it again. The lock may be
// released for a report on the way, so other threads can change the store's state before this
// returns.
SettingsStore::Entry& SettingsStore::entry(const std::string& name, bool refresh) {
    Entry& e = files_[name];
    if (e.loaded && !refresh) return e;
    const bool first = !e.loaded;
    e.loaded = true;
    if (!has_folder_) return e;
    if (first) {
        // A linked file's temporary files lie beside its target.
        std::filesystem::path target;
        std::string why;
        if (disk::resolve(folder_ / name, target, why) && target != folder_ / name)
            disk::clean_temporaries(folder_, target.parent_path(), target.filename().string());
    }
    disk::Loaded l = disk::load(folder_ / name);
    // An unreadable file keeps what this run last knew of it.
    if (l.state != disk::Loaded::State::Unreadable) e.committed = std::move(l.doc);
    // Rebuilt from committed, never from the old current, so that pending changes are applied
    // once: committed coins of 10 and a pending add of 5 give 15, however often the file is
    // reloaded.
    e.current = e.committed;
    for (const IniChange& c : e.pending) c.apply(e.current);
    std::string message;
    SettingsProblem kind = SettingsProblem::SetAside;
    if (!l.set_aside.empty())
        message = name + " was damaged (far larger than the game writes); it is kept as " + l.set_aside +
                  " and the game starts from defaults";
    if (l.state == disk::Loaded::State::Unreadable) {
        kind = SettingsProblem::Lost;
        e.failing = true;
        message = "progress cannot be saved: " + name + " cannot be read (" + l.why + "); it is left as it is";
    }
    if (!message.empty()) {
        // Reported without the lock held: the report may take its time.
        m_.unlock();
        problem(kind, message);
        // Taken again because the caller's lock_guard still counts on holding it and will unlock
        // it.
        m_.lock();
    }
    return e;
}

std::string SettingsStore::read(std::string_view file_name) {
    const std::string name(file_name);
    std::lock_guard lock(m_);
    // Synchronous mode reads the file anew each time; background mode loads it once and then
    // answers from memory, including changes not yet written.
    return entry(name, options_.mode == Mode::Synchronous).current.text();
}

bool SettingsStore::replace(std::string_view file_name, std::vector<StorageChange> changes) {
    return submit(std::string(file_name), std::vector<IniChange>(changes.begin(), changes.end()));
}

bool SettingsStore::submit(const std::string& name, std::vector<IniChange> changes) {
    std::string too_large;
    // Said outside the lock, as problem() does.
    struct SayAfter {
        // Declared outside the locked block, so its destructor runs after the lock_guard's on both
        // return paths.
        SettingsStore& store;
        std::string& message;
        ~SayAfter() {
            if (!message.empty()) store.say(message);
        }
    } say_after{*this, too_large};
    {
        std::lock_guard lock(m_);
        Entry& e = entry(name, false);
        for (const IniChange& c : changes)
            if (!c.apply(e.current) && !too_large_said_) {
                // Said once per store, whatever the file or key.
                too_large_said_ = true;
                too_large = name + ": " + c.section + " " + c.key + " holds a number too large to count exactly (over " +
                            std::to_string(kMaxExactDigits) + " digits); it is left as it is";
            }
        e.pending.insert(e.pending.end(), std::make_move_iterator(changes.begin()),
                         std::make_move_iterator(changes.end()));
        // A writer held up (by a slow disk, or another copy's write) meets
        // them folded.
        fold_if_many(e.pending);
        if (options_.mode == Mode::Background) {
            // The flag keeps a name in the queue at most once; changes arriving before the write
            // join the same pending list.
            if (!e.queued) {
                e.queued = true;
                queue_.push_back(name);
            }
            wake_.notify_one();
            // The write has not happened yet, so this only tells whether saving is currently known
            // to fail. Synchronous mode returns the result of the write itself.
            return note_.empty();
        }
    }
    return write_out(name);
}

// Takes the pending changes under the lock, writes without it, then locks again to merge the
// result. Changes submitted meanwhile gather in the emptied pending list.
bool SettingsStore::write_out(const std::string& name) {
    std::vector<IniChange> changes;
    IniDocument fallback;
    bool last = false;
    {
        std::lock_guard lock(m_);
        Entry& e = files_[name];
        e.queued = false;
        changes.swap(e.pending);
        fallback = e.committed;
        last = stop_ || ending_;
    }
    // The changes taken above are dropped, so pending does not grow; current already holds them
    // for later reads.
    if (!has_folder_) return false;  // kept in memory only; said once already
    // The game's last write waits longer for another copy's: nothing comes after it.
    disk::Replaced r = disk::replace_file(folder_ / name, changes, fallback, options_.durable,
                                          last ? disk::kLastLockWait : disk::kLockWait);
    if (!r.set_aside_as.empty())
        problem(SettingsProblem::SetAside, name + " was damaged (far larger than the game writes); it is kept as " +
                                               r.set_aside_as + " and the game keeps only its values");
    if (r.folder_made && options_.folder_made) options_.folder_made();
    const bool written = r.doc.has_value();
    {
        std::lock_guard lock(m_);
        Entry& e = files_[name];
        e.failing = !written;
        e.busy = r.busy;
        if (written) {
            e.retry_delay = std::chrono::milliseconds(0);
            // What another copy of the game stored is now part of the file;
            // closed accesses not yet written go on top of it.
            e.committed = std::move(*r.doc);
            // If the file now holds 20 coins and an add of 3 came in during the write, current
            // becomes 23.
            e.current = e.committed;
            for (const IniChange& c : e.pending) c.apply(e.current);
        } else {
            // Kept for the next write of this file, folded once they are many.
            e.pending.insert(e.pending.begin(), std::make_move_iterator(changes.begin()),
                             std::make_move_iterator(changes.end()));
            // The failed changes went in front because they are older: a failed set to 5 and a
            // later add of 2 must give 7, while the other order would end at 5.
            fold_if_many(e.pending);
        }
    }
    if (!written) {
        if (r.busy)
            problem(SettingsProblem::Waiting, "saving waits: " + name + ": " + r.why + " (its disk may be slow)");
        else
            problem(SettingsProblem::Lost, "progress cannot be saved: " + name + ": " + r.why);
        return false;
    }
    {
        // Saving again once no file is failing: the note goes; and the
        // note that saving waits once none waits.
        std::lock_guard lock(m_);
        bool failing = false, busy = false;
        for (const auto& [n, other] : files_) {
            failing = failing || other.failing;
            busy = busy || other.busy;
        }
        // One written file is not enough to clear the note while another still fails. Once
        // cleared, a later loss is reported again.
        if (!failing) note_.clear();
        if (!busy) waiting_ = false;
    }
    // Called without the lock, and in background mode on the writer thread.
    if (options_.persisted) options_.persisted(name);
    return true;
}

void SettingsStore::writer_loop() {
    disk::clean_temporaries(folder_, folder_);
    std::unique_lock lock(m_);
    for (;;) {
        // A file whose write failed is tried again after a pause that
        // doubles up to kMaxRetryDelay, until it is written or the store ends.
        if (queue_.empty() && !stop_) {
            // The largest time point stands for no retry due; otherwise the sleep ends at the
            // earliest retry time or when woken.
            auto next = std::chrono::steady_clock::time_point::max();
            for (const auto& [name, e] : files_)
                if (e.failing && !e.pending.empty() && !e.queued) next = std::min(next, e.retry_at);
            if (next == std::chrono::steady_clock::time_point::max()) {
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            } else if (wake_.wait_until(lock, next, [&] { return stop_ || !queue_.empty(); }) == false) {
                const auto now = std::chrono::steady_clock::now();
                for (auto& [name, e] : files_) {
                    if (!e.failing || e.pending.empty() || e.queued || e.retry_at > now) continue;
                    e.queued = true;
                    queue_.push_back(name);
                }
            }
        }
        if (queue_.empty()) {
            // A write that fails while stopping is not queued again, so the loop ends even if the
            // disk keeps failing.
            if (stop_) return;  // stopping, and everything is written
            continue;
        }
        const std::string name = queue_.front();
        queue_.pop_front();
        // Counted before unlocking, or flush() could see an empty queue while this write is still
        // running.
        ++writing_;
        lock.unlock();
        const bool ok = write_out(name);
        lock.lock();
        if (!ok) {
            Entry& e = files_[name];
            // Waiting for another copy's write already took its time: tried
            // again soon, not after a growing pause.
            e.retry_delay = e.busy ? kFirstRetryDelay
                                   : std::min(kMaxRetryDelay, std::max(kFirstRetryDelay, e.retry_delay * 2));
            e.retry_at = std::chrono::steady_clock::now() + e.retry_delay;
        }
        --writing_;
        idle_.notify_all();
    }
}

void SettingsStore::finish() {
    std::vector<std::string> kept;
    {
        std::lock_guard lock(m_);
        // Set before the writes begin, so that they use the longer lock wait.
        ending_ = true;
        kept = requeue_kept();
    }
    for (const std::string& name : kept) write_out(name);
    // requeue_kept() fills the queue without waking the writer, and flush() would otherwise wait
    // on a sleeping thread.
    wake_.notify_all();
    flush();
}

// Waits until each queued file was tried, not until each was saved: a failed one waiting for its
// retry is not in the queue. Without a writer thread the queue stays empty and this returns at
// once.
void SettingsStore::flush() {
    std::unique_lock lock(m_);
    idle_.wait(lock, [&] { return queue_.empty() && writing_ == 0; });
}

bool SettingsStore::saving() const {
    std::lock_guard lock(m_);
    return note_.empty();
}

std::string SettingsStore::note() const {
    std::lock_guard lock(m_);
    return note_.empty() ? lock_note_ : note_;
}

std::optional<SettingsProblem> SettingsStore::shown_problem() const {
    std::lock_guard lock(m_);
    // The gravest problem wins: lost progress hides a wait, and a wait hides a missing lock.
    if (!note_.empty()) return SettingsProblem::Lost;
    if (waiting_) return SettingsProblem::Waiting;
    if (!lock_note_.empty()) return SettingsProblem::Unlocked;
    return std::nullopt;
}

void SettingsStore::warn_unlocked(const std::string& message) { problem(SettingsProblem::Unlocked, message); }

// Call without m_ held. A set-aside file is reported each time; the other kinds return early when
// already said.
void SettingsStore::problem(SettingsProblem kind, const std::string& message) {
    {
        std::lock_guard lock(m_);
        if (kind == SettingsProblem::Lost) {
            if (!note_.empty()) return;  // said once
            note_ = message;
        }
        if (kind == SettingsProblem::Unlocked) {
            if (!lock_note_.empty()) return;
            lock_note_ = message;
        }
        if (kind == SettingsProblem::Waiting) {
            waiting_ = true;
            if (waiting_said_) return;  // said once; shown while it lasts
            waiting_said_ = true;
        }
    }
    say(message);
}

void SettingsStore::say(const std::string& message) {
    if (options_.report) options_.report(message);
    else std::fprintf(stderr, "twofold: %s\n", message.c_str());
}

IniFile open_settings(const Runtime& rt, std::string_view file_name) {
    if (Storage* storage = rt.storage()) return IniFile(*storage, file_name);
    // With no shared storage, each access gets a store of its own that ends with it.
    return IniFile(rt.settings_dir() / std::string(file_name));
}

std::string settings_note(const Runtime& rt) {
    const Storage* store = rt.storage();
    return store ? store->note() : std::string();
}

}  // namespace tf
