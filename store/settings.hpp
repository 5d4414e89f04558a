// The settings store: small INI files ("type.ini", "top.ini", "music.ini")
// holding real values by section and key.
//
// Every access opens a file, reads or writes a few values and closes it again
// within one update. Reading never fails: a missing file, section or key, or a
// value that is no number, gives the default of that read.
//
// What the store promises, whatever is on the disk:
// - Only "no such file" is a first run. A file that exists but cannot be read
//   (no permission, an I/O error, a FIFO or anything but a regular file, a
//   link to nothing) is never replaced: its writes are lost, the file is not,
//   and the player is told once that progress cannot be saved.
// - Every access is bounded in time and memory: files are opened without
//   blocking and read up to kMaxFileBytes; a larger file is damaged, is set
//   aside under the name "<file>.damaged" (the name in the folder: a link
//   is set aside, what it leads to is never renamed, moved or removed) and
//   reads as defaults. The three newest copies set aside are kept.
// - A write replaces the file atomically: a temporary file beside the real
//   one (beside a link's target, for a linked file) with the file's mode, is
//   flushed, renamed over it, and the folder is flushed. A crash leaves the
//   old file or the new one, never a mix; temporary files of a killed write
//   are removed the next time a store opens the folder.
// - A write is replayed on the file as it is on the disk at that moment,
//   under the folder's write lock (a lock on the folder itself, or a lock
//   file where the file system has no locks; held only while a file is
//   being replaced), so two running copies never undo each other's changes:
//   a best score only ever rises (raise) and coins are added (add), each read,
//   compared and written in one step. No write is made without the lock: one
//   that waited for it in vain is kept and tried again (shown as Waiting).
// - A link is followed only when it and its target are the effective user's
//   own; any other is a file that cannot be used.
// - A write that failed is tried again (the writer thread: after a pause
//   that grows, until it is written or the store ends); the note that
//   progress cannot be saved goes once every file is saved again.
// - Lines it cannot understand are kept as they were; when the game must
//   write a key whose value is no number, the old line stays beside the new
//   one as a comment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/backend.hpp"
#include "store/ini.hpp"

namespace tf {

class Runtime;

class SettingsStore;

// What a store tells the player about (the engine's StorageProblem).
using SettingsProblem = StorageProblem;

// How a store writes, and whom it tells (SettingsStore::Mode, ::Options).
enum class SettingsMode {
    Synchronous,  // each closed access is written before close() returns
    Background,   // closed accesses are written by the store's writer thread
};
struct SettingsOptions {
    SettingsMode mode = SettingsMode::Synchronous;
    // Called after each completed replace of a file, on the thread that
    // wrote it, with the file's name: a browser mirrors the folder to its
    // lasting storage here.
    std::function<void(const std::string& file_name)> persisted;
    // Receives the store's messages (progress cannot be saved, said once; a
    // damaged file set aside); without it they go to stderr.
    std::function<void(const std::string& message)> report;
    // Called (on the thread that wrote) when a write found the folder gone
    // and made it again: the desktop takes its lock on the folder again.
    std::function<void()> folder_made;
    // False: files are still replaced whole (a temporary file renamed over
    // the old one) but not flushed to the disk, for a throwaway folder.
    bool durable = true;
};

// One access to one file, through a Storage: opened and read at once, its
// reads see every write made earlier in this run (and this access's own
// writes); close() hands the writes to the storage, which replaces the file.
class IniFile {
public:
    IniFile(Storage& storage, std::string_view file_name);
    // One access on its own to the file at path, written when closed (tests
    // and tools; the game opens files through its storage).
    explicit IniFile(std::filesystem::path path);
    ~IniFile();  // closes
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) = delete;

    double read(std::string_view section, std::string_view key, double fallback) const;
    void write(std::string_view section, std::string_view key, double value);
    // Stores value unless the key already holds a value at least as high, on
    // the disk included: a best score never goes down.
    void raise(std::string_view section, std::string_view key, double value);
    // Adds to the key (a missing, unreadable or negative value counts as 0)
    // and returns the sum as this access sees it.
    double add(std::string_view section, std::string_view key, double amount);
    // Hands what was written to the store; without a write it changes nothing.
    // Returns false when the store already knows that it cannot be stored
    // (a synchronous store: when this write could not be stored).
    bool close();

private:
    void change(IniChange c);

    std::shared_ptr<Storage> own_;  // the one-access store of the path constructor
    Storage* storage_ = nullptr;
    std::string name_;
    IniDocument doc_;
    std::vector<IniChange> changes_;
    bool open_ = true;
};

// The settings files of one folder for one run of the game. Keeps the
// current content of each file in memory, so every read in the run sees
// every write at once, and replaces the files on the disk either at once
// (Synchronous: the headless backend, the simulator, a browser without
// threads) or on a writer thread (Background: the desktop), which takes the
// closed accesses of a file in order and writes them in one replace; the
// destructor waits for it.
//
// A synchronous store reads a file again at every access, so a file changed
// by another program between two accesses is seen; a background store reads
// each file once and keeps it in memory.
class SettingsStore final : public Storage {
public:
    using Mode = SettingsMode;
    using Options = SettingsOptions;

    explicit SettingsStore(std::filesystem::path folder, Options options = {});
    // A store for a game that has no usable folder: it plays without saving
    // (every read in the run still sees the run's writes) and says so once,
    // giving reason ("no data folder: HOME is not set").
    static std::shared_ptr<SettingsStore> without_folder(std::string reason, Options options = {});
    ~SettingsStore() override;  // waits until every closed access is on the disk
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    IniFile open(std::string_view file_name) { return IniFile(*this, file_name); }
    // The storage's access: a synchronous store reads the file at every
    // access, as it is on the disk (another program may have changed it); a
    // background store keeps it in memory from the first access on, and its
    // writer merges.
    std::string read(std::string_view file_name) override;
    bool replace(std::string_view file_name, std::vector<StorageChange> changes) override;
    // Waits until every closed access has been written (or has failed).
    void flush() override;
    // As the destructor does, for a process that ends without it (exit()
    // called from a library): gives the changes of failed writes one last
    // try and waits until everything is on the disk. The store stays usable.
    void finish();

    // False once some progress could not be saved; note() says why in one
    // short line the game can show ("" while all is well).
    bool saving() const override;
    std::string note() const override;
    // What the game shows the player: Lost while progress cannot be saved,
    // else Waiting while a write waits for another copy's, else Unlocked
    // after warn_unlocked(), else nothing.
    std::optional<SettingsProblem> shown_problem() const override;
    // The game's folder lock could not be had (message says why): said
    // once and shown, while saving goes on.
    void warn_unlocked(const std::string& message);
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        bool loaded = false;
        bool queued = false;
        IniDocument committed;            // the file as last read or written
        IniDocument current;              // committed plus pending
        std::vector<IniChange> pending;   // closed accesses not yet on the disk
        bool failing = false;             // its last write failed, or it cannot be read
        bool busy = false;                // its last write waited in vain for another copy's
        std::chrono::milliseconds retry_delay{0};
        std::chrono::steady_clock::time_point retry_at;
    };
    static constexpr std::chrono::milliseconds kFirstRetryDelay{100}, kMaxRetryDelay{5000};
    struct NoFolder {};
    SettingsStore(NoFolder, std::string reason, Options options);

    bool submit(const std::string& name, std::vector<IniChange> changes);
    bool write_out(const std::string& name);  // one replace of the file; false when it failed
    // Files with changes left by a failed write: queued for the writer, or,
    // with no writer, returned to be written here. m_ held.
    std::vector<std::string> requeue_kept();
    void writer_loop();
    Entry& entry(const std::string& name, bool refresh);  // loaded (again, with refresh); m_ held
    void problem(SettingsProblem kind, const std::string& message);
    void say(const std::string& message);  // to the report, or stderr; m_ not held

    std::filesystem::path folder_;
    bool has_folder_ = true;
    Options options_;
    mutable std::mutex m_;
    std::condition_variable wake_;  // work for the writer, or stop
    std::condition_variable idle_;  // the writer finished a file
    std::map<std::string, Entry, std::less<>> files_;
    std::deque<std::string> queue_;
    int writing_ = 0;
    bool stop_ = false;
    std::string note_;       // progress cannot be saved: why
    std::string lock_note_;  // the folder is not locked: why
    bool too_large_said_ = false;  // a count too large to change was named
    bool waiting_ = false;         // a write waits for another copy's
    bool waiting_said_ = false;
    bool ending_ = false;          // finish() was called: every write is the last
    std::thread writer_;
};

// Opens one of the game's settings files through the runtime's storage (or,
// for a runtime made without one, as an access on its own in its settings
// folder).
IniFile open_settings(const Runtime& rt, std::string_view file_name);
// Whether the runtime's progress can be saved, and why not.
std::string settings_note(const Runtime& rt);

}  // namespace tf
