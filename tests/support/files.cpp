/*
 * Makes a uniquely named folder under the system's temporary directory that lasts as long as its
 * TempDir, and reads or writes whole files in binary mode, the TempDir members resolving names
 * against that folder.
 */
#include "tests/support/files.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace tf::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twofold-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it gets a writable buffer and path_ is set only
    // afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::read(const std::string& name) const { return file_text(path_ / name); }

void TempDir::write(const std::string& name, const std::string& text) const { write_file(path_ / name, text); }

std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // Streaming an empty file inserts nothing, and str() then gives "", which stays distinct from
    // the nullopt of a file that did not open.
    ss << in.rdbuf();
    return ss.str();
}

std::string file_text(const std::filesystem::path& file) { return read_file(file).value_or(""); }

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace tf::test
