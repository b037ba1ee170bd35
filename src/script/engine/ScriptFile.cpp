/*
 * Reads and writes whole files for scripts and copies, moves and deletes them, turning failures
 * into exceptions with the path in the message. Exists is the exception: it answers false when the
 * path cannot be examined.
 */
#include "src/script/engine/ScriptFile.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace script::stdlib::file {

namespace {
void Write(const std::string& path, std::string_view bytes, bool append) {
    // Binary mode keeps line ends as given. Without append, opening already empties an existing
    // file.
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) throw std::runtime_error("File: could not write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers, so a full disk may show only at the flush.
    if (!out.flush()) throw std::runtime_error("File: could not write " + path);
}
}  // namespace

std::string ReadAllText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File: could not open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void WriteAllText(const std::string& path, std::string_view text) {
    Write(path, text, false);
}
void AppendAllText(const std::string& path, std::string_view text) {
    Write(path, text, true);
}
bool Exists(const std::string& path) {
    std::error_code ec;
    // A directory is not a file here and gives false.
    return std::filesystem::is_regular_file(path, ec);
}
void Delete(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a missing file is no error
    if (ec) throw std::runtime_error("File.Delete: " + path + ": " + ec.message());
}
void Copy3(const std::string& from, const std::string& to, bool overwrite) {
    std::error_code ec;
    // Without overwrite, an existing target is reported as an error through ec.
    std::filesystem::copy_file(
        from, to,
        overwrite ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none,
        ec);
    if (ec) throw std::runtime_error("File.Copy: " + from + " to " + to + ": " + ec.message());
}
void Copy2(const std::string& from, const std::string& to) {
    Copy3(from, to, false);
}
void Move(const std::string& from, const std::string& to) {
    // Tested first because a rename may silently replace an existing file on some platforms.
    if (Exists(to)) throw std::runtime_error("File.Move: " + to + " exists");
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) throw std::runtime_error("File.Move: " + from + " to " + to + ": " + ec.message());
}

}  // namespace script::stdlib::file
