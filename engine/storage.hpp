// The settings files of one run as the engine knows them: the backend makes
// the storage (store/'s SettingsStore is one: on the desktop's disk, in the
// simulator's folder, in the browser's), the runtime keeps it for the game,
// and every settings access of the game goes through it. The engine reads no
// setting itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// One change an access makes to a value. It is replayed on the file as the
// file is when it is written, so that it combines with what another copy of
// the game stored there meanwhile.
struct StorageChange {
    enum class Kind {
        Set,    // the key becomes value
        Raise,  // the key becomes value if that is more than it holds (or it holds no number)
        Add,    // value is added to what the key holds (nothing, no number or below 0: 0)
    };
    Kind kind = Kind::Set;
    std::string section;
    std::string key;
    double value = 0;
};

// What a storage tells the player about.
enum class StorageProblem {
    Lost,      // some progress cannot be saved: a file that cannot be read, a failed write, no folder
    SetAside,  // a damaged file was set aside; the game goes on from defaults and loses nothing more
    Unlocked,  // the folder cannot be locked against a second copy of the game; saving goes on
    Waiting,   // a write waits for another copy of the game to finish its own (a slow disk); kept meanwhile
};

class Storage {
public:
    virtual ~Storage() = default;
    // Opens a file for one access and reads it: its INI text as this run
    // knows it now, every change handed over earlier in the run included
    // ("" for a file that is not there).
    virtual std::string read(std::string_view file) = 0;
    // Closes an access that wrote: the file is replaced by what it holds
    // with the changes replayed on it in order, under the storage's write
    // lock (another copy of the game writing the same folder waits, and its
    // changes are kept). False when the storage already knows they cannot be
    // stored.
    virtual bool replace(std::string_view file, std::vector<StorageChange> changes) = 0;
    virtual void flush() = 0;              // waits until every closed access is stored (or failed)
    virtual bool saving() const = 0;       // false once some progress could not be saved
    virtual std::string note() const = 0;  // why not, in one short line; "" while all is well
    // What the game shows the player now: Lost, Waiting or Unlocked; none while all is well.
    virtual std::optional<StorageProblem> shown_problem() const = 0;
};

}  // namespace tf
