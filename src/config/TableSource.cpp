/*
 * Fetches a table's bytes through one process-wide reader function and parses them into a protobuf
 * message. DecodeTable chains the two steps and turns a missing table into TableError, which Read
 * itself reports as nullopt. Until SetReader installs a reader, every table counts as missing.
 */
#include "src/config/TableSource.hpp"

#include <fmt/format.h>
#include <google/protobuf/message_lite.h>

#include <limits>
#include <mutex>
#include <utility>

namespace config {
namespace {

std::mutex& ReaderLock() {
    static std::mutex lock;
    return lock;
}

TableSource::Reader& CurrentReader() {
    static TableSource::Reader reader;
    return reader;
}

}  // namespace

void TableSource::SetReader(Reader reader) {
    std::lock_guard<std::mutex> guard(ReaderLock());
    CurrentReader() = std::move(reader);
}

std::optional<std::string> TableSource::Read(std::string_view name) {
    Reader reader;
    {
        // The reader is copied under the lock and called outside it, so one that calls Read or
        // SetReader itself does not deadlock.
        std::lock_guard<std::mutex> guard(ReaderLock());
        reader = CurrentReader();
    }
    if (!reader) return std::nullopt;
    return reader(name);
}

void DecodeTableBytes(std::string_view name, std::string_view bytes, google::protobuf::MessageLite& out) {
    // ParseFromArray takes an int length, so a larger size is refused before the cast.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !out.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw TableError(fmt::format("table \"{}\" does not decode as {}", name, out.GetTypeName()));
}

void DecodeTable(std::string_view name, google::protobuf::MessageLite& out) {
    std::optional<std::string> bytes = TableSource::Read(name);
    if (!bytes) throw TableError(fmt::format("table \"{}\" not found", name));
    DecodeTableBytes(name, *bytes, out);
}

}  // namespace config
