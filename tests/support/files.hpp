// Files for tests: a temporary folder of one's own, and a whole file read or
// written in one call. Every test program links these (tests/support/ is one
// library), so none writes its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tf::test {

// A temporary folder removed, with all it holds, when the object goes (a
// folder a test made unwritable included).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string read(const std::string& name) const;  // a file's text, "" when missing
    void write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// The whole file, byte for byte; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& file);

// The whole file, "" when it cannot be opened.
std::string file_text(const std::filesystem::path& file);

// Writes the bytes as the whole file, making the folders it lies in.
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace tf::test
