#include "store/settings.hpp"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/number.hpp"
#include "engine/runtime.hpp"

namespace tf {
namespace {

constexpr const char* kSpace = " \t\r\f\v";

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(kSpace);
    return s.substr(b, e - b + 1);
}

// Where the number of a "key = value" line lies in it, and its value. A
// comment after the value (";" or "#"), spaces and one pair of quotes around
// it are allowed; anything else makes the value no number.
struct NumberSpan {
    std::size_t begin = 0, end = 0;  // the number's text in the line
    std::optional<double> value;
};

NumberSpan number_span(std::string_view raw) {
    NumberSpan out;
    const auto eq = raw.find('=');
    if (eq == std::string_view::npos) return out;
    std::size_t b = eq + 1;
    std::size_t e = raw.find_first_of(";#", b);
    if (e == std::string_view::npos) e = raw.size();
    while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
    while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    if (e - b >= 2 && (raw[b] == '"' || raw[b] == '\'') && raw[e - 1] == raw[b]) {
        ++b;
        --e;
        while (b < e && std::strchr(kSpace, raw[b]) && raw[b] != '\0') ++b;
        while (e > b && std::strchr(kSpace, raw[e - 1]) && raw[e - 1] != '\0') --e;
    }
    out.begin = b;
    out.end = e;
    std::string_view number = raw.substr(b, e - b);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);  // "+3" is a number to a person
    out.value = parse_finite(number);
    return out;
}

// Whole values as plain digits ("100000", never "1e+05"); any other value as
// the shortest text that reads back as exactly the same double.
std::string format_value(double v) {
    char buf[400];  // the largest double has 309 digits
    const auto r = v == std::floor(v) ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                      : std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

std::string describe_errno(int err) { return std::strerror(err); }

// --- the files on the disk ------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// What a settings file held when it was read.
struct Loaded {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    IniDocument doc;
    std::string why;      // Unreadable: the reason
    std::string set_aside;  // a damaged file was renamed to this
};

// The file a write must replace: the path itself, or a link's final target.
bool resolve(const std::filesystem::path& path, std::filesystem::path& target, std::string& why) {
    struct stat st {};
    target = path;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        why = "it is a link that leads nowhere (" + describe_errno(errno) + ")";
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

// Renames a damaged file out of the way: "<file>.damaged", or with a number
// when that name is taken.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file) {
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = file.string() + ".damaged" + (n ? std::to_string(n) : "");
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return std::nullopt;
        if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

// Reads an open file, at most kMaxFileBytes of it. Returns false on a read
// error; sets too_big when the file holds more.
bool read_bounded(int fd, std::string& text, bool& too_big, std::string& why) {
    text.clear();
    too_big = false;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = describe_errno(errno);
            return false;
        }
        if (n == 0) return true;
        if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            too_big = true;
            return true;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Opens a settings file without blocking: a FIFO in its place must not hang
// the game. Anything but a regular file is unreadable.
int open_regular(const std::filesystem::path& file, int extra_flags, std::string& why, int& err) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extra_flags, 0644);
    if (fd < 0) {
        err = errno;
        why = describe_errno(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = EINVAL;
        why = "it is not a regular file";
        return -1;
    }
    err = 0;
    return fd;
}

Loaded load(const std::filesystem::path& path) {
    Loaded out;
    std::filesystem::path target;
    if (!resolve(path, target, out.why)) {
        out.state = Loaded::State::Unreadable;
        return out;
    }
    int err = 0;
    Fd fd(open_regular(target, 0, out.why, err));
    if (fd.get() < 0) {
        // Only "no such file" (or a folder that is none) is a first run.
        out.state = err == ENOENT || err == ENOTDIR ? Loaded::State::Missing : Loaded::State::Unreadable;
        return out;
    }
    std::string text;
    bool too_big = false;
    if (!read_bounded(fd.get(), text, too_big, out.why)) {
        out.state = Loaded::State::Unreadable;
        return out;
    }
    if (too_big) {
        fd.reset();
        if (auto aside = set_aside(target)) {
            out.set_aside = aside->string();
            return out;  // Missing: the game goes on from defaults
        }
        out.state = Loaded::State::Unreadable;
        out.why = "it is far larger than the game writes and could not be set aside";
        return out;
    }
    out.state = Loaded::State::Read;
    out.doc = IniDocument::parse(text);
    return out;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_folder(const std::filesystem::path& folder) {
    const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    (void)::fsync(dfd);
    ::close(dfd);
}

std::atomic<unsigned> temp_counter{0};

// How long a write waits for another copy of the game to finish replacing
// the same file before it goes ahead without the lock.
constexpr int kLockTries = 1000;
constexpr auto kLockPause = std::chrono::milliseconds(2);

// Locks the file that path names now. The lock is the file's own inode: a
// writer that renames a new file over it releases the old inode, so a waiter
// checks that the path still names the inode it locked, and tries again if
// not. A missing file is created empty first, so there is an inode to lock
// (an empty file reads as a missing one). Returns the locked descriptor, or
// -1 with why set when the file cannot be read (then it must not be replaced).
int lock_file(const std::filesystem::path& target, bool& created, std::string& why) {
    for (int tries = 0; tries < kLockTries; ++tries) {
        created = false;
        int err = 0;
        int fd = open_regular(target, 0, why, err);
        if (fd < 0 && err == ENOENT) {
            fd = open_regular(target, O_CREAT | O_EXCL, why, err);
            if (fd < 0 && err == EEXIST) continue;
            created = fd >= 0;
        }
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || tries + 1 == kLockTries) return fd;  // go ahead unlocked
            ::close(fd);
            std::this_thread::sleep_for(kLockPause);
            continue;
        }
        struct stat held {}, now {};
        if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev)
            return fd;
        ::close(fd);  // replaced while we waited: lock the new file
    }
    why = "it is replaced over and over by another program";
    return -1;
}

// Replays changes on the file as it is on the disk and replaces it
// atomically. fallback is what this run last knew of the file, used when the
// file has gone missing. Returns the new content, or nothing with why set.
std::optional<IniDocument> replace_file(const std::filesystem::path& path, const std::vector<IniChange>& changes,
                                        const IniDocument& fallback, std::string& why) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            why = "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
            return std::nullopt;
        }
    }
    std::filesystem::path target;
    if (!resolve(path, target, why)) return std::nullopt;
    bool created = false;
    std::string lock_why;
    Fd fd(lock_file(target, created, lock_why));
    if (fd.get() < 0) {
        why = lock_why;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = describe_errno(errno);
        return std::nullopt;
    }

    IniDocument doc = fallback;
    if (!created) {
        std::string text;
        bool too_big = false;
        if (!read_bounded(fd.get(), text, too_big, why)) return std::nullopt;
        if (too_big) {
            if (!set_aside(target)) {
                why = "it is far larger than the game writes and could not be set aside";
                return std::nullopt;
            }
        } else if (!text.empty()) {
            doc = IniDocument::parse(text);
        }
    }
    for (const IniChange& c : changes) c.apply(doc);
    const std::string text = doc.text();
    if (text.size() > kMaxFileBytes) {
        // Written, it would read as damaged at the next start.
        why = "it would grow past " + std::to_string(kMaxFileBytes) + " bytes; it is left as it is";
        return std::nullopt;
    }

    // Beside the file that is replaced, so the rename stays in one folder;
    // with the file's mode (and owner, where allowed) so nothing else changes.
    const std::filesystem::path dir = target.parent_path();
    const std::filesystem::path tmp = target.string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                      std::to_string(temp_counter.fetch_add(1));
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        return std::nullopt;
    }
    bool ok = ::fchmod(out.get(), st.st_mode & 07777) == 0;
    if (::geteuid() == 0) (void)!::fchown(out.get(), st.st_uid, st.st_gid);
    ok = ok && write_all(out.get(), text) && ::fsync(out.get()) == 0;
    if (ok) {
        ok = ::close(out.release()) == 0;
    }
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        why = "cannot write in " + dir.string() + " (" + describe_errno(errno) + ")";
        out.reset();
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    // The rename itself must outlive a power cut, or a file written for the
    // first time could vanish.
    sync_folder(dir);
    return doc;
}

// Removes the temporary files of writes that were killed, under the lock of
// the file each belongs to, so a write in progress in another copy of the
// game keeps its file. Looks at a bounded number of names. With only, just
// that file's (the target of a link, in a folder of its own).
void clean_temporaries(const std::filesystem::path& folder, const std::string& only = {}) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, std::string>> found;  // (temporary, its file)
    int seen = 0;
    while (const dirent* e = ::readdir(d)) {
        if (++seen > 4096) break;
        // "<file>.tmp" and the writer's number: "top.ini.tmp4242-0"
        const std::string_view name = e->d_name;
        const auto ini = name.rfind(".ini.tmp");
        if (only.empty() && ini == std::string_view::npos) continue;
        const auto at = only.empty() ? ini + 4 : only.size();
        if (at > name.size() || name.substr(at).substr(0, 4) != ".tmp" || name.size() == at + 4 ||
            name.find_first_not_of("0123456789-", at + 4) != std::string_view::npos)
            continue;
        if (!only.empty() && name.substr(0, at) != only) continue;
        found.emplace_back(std::string(name), std::string(name.substr(0, at)));
    }
    ::closedir(d);
    for (const auto& [tmp, file] : found) {
        const std::filesystem::path t = folder / tmp;
        struct stat st {};
        if (::lstat(t.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string why;
        int err = 0;
        Fd fd(open_regular(folder / file, 0, why, err));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // being written now
        if (fd.get() < 0 && err != ENOENT) continue;
        ::unlink(t.c_str());
    }
}

}  // namespace

// --- the text ---------------------------------------------------------------

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // UTF-8 byte order mark
        text.remove_prefix(3);
        doc.bom_ = true;
    }
    std::string section;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            doc.crlf_ = true;
        }
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = std::string(trim(t.substr(1, t.find(']') - 1)));
            line.is_header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos) {
            line.key = std::string(trim(t.substr(0, t.find('='))));
        }
        line.section = section;
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::optional<double> IniDocument::get(std::string_view section, std::string_view key) const {
    // The first occurrence of a duplicated key is the one that counts.
    for (const Line& l : lines_)
        if (!l.is_header && !l.key.empty() && l.section == section && l.key == key) return number_span(l.raw).value;
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, double value) {
    const std::string number = format_value(value);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        if (l.is_header || l.key.empty() || l.section != section || l.key != key) continue;
        const NumberSpan span = number_span(l.raw);
        if (span.value) {
            // Only the number changes: spaces, quotes and a comment stay.
            l.raw.replace(span.begin, span.end - span.begin, number);
            return;
        }
        // What the player wrote there stays, as a comment above the new line.
        Line old;
        old.raw = "; " + std::string(trim(l.raw));
        old.section = l.section;
        l.raw = std::string(key) + "=" + number;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), std::move(old));
        return;
    }
    // A new key goes at the end of the section's first block.
    std::size_t at = lines_.size();
    bool found = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].is_header && lines_[i].section == section) {
            found = true;
            at = i + 1;
            while (at < lines_.size() && !lines_[at].is_header) ++at;
            // Keep trailing blank lines after the new key.
            while (at > i + 1 && trim(lines_[at - 1].raw).empty()) --at;
            break;
        }
    }
    if (!found) {
        Line header;
        header.raw = "[" + std::string(section) + "]";
        header.section = std::string(section);
        header.is_header = true;
        lines_.push_back(std::move(header));
        at = lines_.size();
    }
    Line line;
    line.raw = std::string(key) + "=" + number;
    line.section = std::string(section);
    line.key = std::string(key);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string IniDocument::text() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out;
}

void IniChange::apply(IniDocument& doc) const {
    const std::optional<double> held = doc.get(section, key);
    switch (kind) {
        case Kind::Set: doc.set(section, key, value); break;
        case Kind::Raise:
            if (!held || *held < value) doc.set(section, key, value);
            break;
        case Kind::Add: doc.set(section, key, (held && *held > 0 ? *held : 0) + value); break;
    }
}

// --- one access -------------------------------------------------------------

IniFile::IniFile(std::filesystem::path path) {
    own_ = std::make_shared<SettingsStore>(path.parent_path());
    store_ = own_.get();
    name_ = path.filename().string();
    std::lock_guard lock(store_->m_);
    doc_ = store_->entry(name_, false).current;
}

IniFile::IniFile(SettingsStore* store, std::string name, IniDocument doc)
    : store_(store), name_(std::move(name)), doc_(std::move(doc)) {}

IniFile::IniFile(IniFile&& other) noexcept
    : own_(std::move(other.own_)),
      store_(other.store_),
      name_(std::move(other.name_)),
      doc_(std::move(other.doc_)),
      changes_(std::move(other.changes_)),
      open_(other.open_) {
    other.open_ = false;
    other.changes_.clear();
}

IniFile::~IniFile() { close(); }

double IniFile::read(std::string_view section, std::string_view key, double fallback) const {
    return doc_.get(section, key).value_or(fallback);
}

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

double IniFile::add(std::string_view section, std::string_view key, double amount) {
    change({IniChange::Kind::Add, std::string(section), std::string(key), amount});
    return read(section, key, 0);
}

bool IniFile::close() {
    if (!open_) return true;
    open_ = false;
    if (changes_.empty()) return true;
    return store_->submit(name_, std::move(changes_));
}

// --- the store --------------------------------------------------------------

SettingsStore::SettingsStore(std::filesystem::path folder, Options options)
    : folder_(std::move(folder)), options_(std::move(options)) {
    if (options_.mode == Mode::Background) {
        writer_ = std::thread([this] { writer_loop(); });
    } else {
        clean_temporaries(folder_);
    }
}

SettingsStore::SettingsStore(NoFolder, std::string reason, Options options)
    : has_folder_(false), options_(std::move(options)) {
    options_.mode = Mode::Synchronous;  // nothing to write, nothing to wait for
    problem(reason);
}

std::shared_ptr<SettingsStore> SettingsStore::without_folder(std::string reason, Options options) {
    return std::shared_ptr<SettingsStore>(new SettingsStore(NoFolder{}, std::move(reason), std::move(options)));
}

SettingsStore::~SettingsStore() {
    // Changes kept after a failed write get one last try.
    std::vector<std::string> kept;
    {
        std::lock_guard lock(m_);
        for (auto& [name, e] : files_) {
            if (e.pending.empty() || e.queued || !has_folder_) continue;
            if (writer_.joinable()) {
                e.queued = true;
                queue_.push_back(name);
            } else {
                kept.push_back(name);
            }
        }
        stop_ = true;
    }
    for (const std::string& name : kept) write_out(name);
    if (!writer_.joinable()) return;
    wake_.notify_all();
    writer_.join();
}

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
        if (resolve(folder_ / name, target, why) && target != folder_ / name)
            clean_temporaries(target.parent_path(), target.filename().string());
    }
    Loaded l = load(folder_ / name);
    // An unreadable file keeps what this run last knew of it.
    if (l.state != Loaded::State::Unreadable) e.committed = std::move(l.doc);
    e.current = e.committed;
    for (const IniChange& c : e.pending) c.apply(e.current);
    std::string message;
    if (!l.set_aside.empty())
        message = name + " was damaged (far larger than the game writes); it is kept as " + l.set_aside +
                  " and the game starts from defaults";
    if (l.state == Loaded::State::Unreadable)
        message = "progress cannot be saved: " + name + " cannot be read (" + l.why + "); it is left as it is";
    if (!message.empty()) {
        // Reported without the lock held: the report may take its time.
        m_.unlock();
        problem(message);
        m_.lock();
    }
    return e;
}

IniFile SettingsStore::open(std::string_view file_name) {
    const std::string name(file_name);
    std::lock_guard lock(m_);
    // A synchronous store reads the file at every access, as it is on the
    // disk (another program may have changed it); a background store keeps
    // it in memory from the first access on, and its writer merges.
    return IniFile(this, name, entry(name, options_.mode == Mode::Synchronous).current);
}

bool SettingsStore::submit(const std::string& name, std::vector<IniChange> changes) {
    {
        std::lock_guard lock(m_);
        Entry& e = entry(name, false);
        for (const IniChange& c : changes) c.apply(e.current);
        e.pending.insert(e.pending.end(), std::make_move_iterator(changes.begin()),
                         std::make_move_iterator(changes.end()));
        if (options_.mode == Mode::Background) {
            if (!e.queued) {
                e.queued = true;
                queue_.push_back(name);
            }
            wake_.notify_one();
            return note_.empty();
        }
    }
    return write_out(name);
}

bool SettingsStore::write_out(const std::string& name) {
    std::vector<IniChange> changes;
    IniDocument fallback;
    {
        std::lock_guard lock(m_);
        Entry& e = files_[name];
        e.queued = false;
        changes.swap(e.pending);
        fallback = e.committed;
    }
    if (!has_folder_) return false;  // kept in memory only; said once already
    std::string why;
    std::optional<IniDocument> written = replace_file(folder_ / name, changes, fallback, why);
    {
        std::lock_guard lock(m_);
        Entry& e = files_[name];
        if (written) {
            // What another copy of the game stored is now part of the file;
            // closed accesses not yet written go on top of it.
            e.committed = std::move(*written);
            e.current = e.committed;
            for (const IniChange& c : e.pending) c.apply(e.current);
        } else {
            // Kept for the next write of this file; a long run of failures
            // folds them into the values this run holds.
            e.pending.insert(e.pending.begin(), std::make_move_iterator(changes.begin()),
                             std::make_move_iterator(changes.end()));
            if (e.pending.size() > 256) {
                std::vector<IniChange> folded;
                for (const IniChange& c : e.pending) {
                    bool seen = false;
                    for (const IniChange& f : folded) seen = seen || (f.section == c.section && f.key == c.key);
                    if (!seen)
                        folded.push_back({IniChange::Kind::Set, c.section, c.key,
                                          e.current.get(c.section, c.key).value_or(0)});
                }
                e.pending = std::move(folded);
            }
        }
    }
    if (!written) {
        problem("progress cannot be saved: " + name + ": " + why);
        return false;
    }
    if (options_.persisted) options_.persisted(name);
    return true;
}

void SettingsStore::writer_loop() {
    clean_temporaries(folder_);
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything is written
        const std::string name = queue_.front();
        queue_.pop_front();
        ++writing_;
        lock.unlock();
        write_out(name);
        lock.lock();
        --writing_;
        idle_.notify_all();
    }
}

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
    return note_;
}

void SettingsStore::problem(const std::string& message) {
    const bool lost = message.rfind("progress cannot be saved", 0) == 0 || !has_folder_;
    {
        std::lock_guard lock(m_);
        if (lost) {
            if (!note_.empty()) return;  // said once
            note_ = has_folder_ ? message : "progress cannot be saved: " + message;
        }
    }
    const std::string text = lost && !has_folder_ ? "progress cannot be saved: " + message : message;
    if (options_.report) options_.report(text);
    else std::fprintf(stderr, "twofold: %s\n", text.c_str());
}

IniFile open_settings(const Runtime& rt, std::string_view file_name) {
    if (SettingsStore* store = rt.settings_store()) return store->open(file_name);
    return IniFile(rt.settings_dir() / std::string(file_name));
}

std::string settings_note(const Runtime& rt) {
    const SettingsStore* store = rt.settings_store();
    return store ? store->note() : std::string();
}

}  // namespace tf
