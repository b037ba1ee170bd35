#pragma once
// How table files are read by name, and how their bytes are decoded.
//
// The resource manager installs the reader (its ReadPb); tests install their own. Decoding
// failures are errors raised to the caller, as every table loader promises.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace google::protobuf {
class MessageLite;
}

namespace config {

/// A table that is missing or whose bytes do not decode.
class TableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TableSource {
  public:
    /// Returns the whole file of the table `name` (a plain name, no extension), or nothing when
    /// there is no such table.
    using Reader = std::function<std::optional<std::string>(std::string_view name)>;

    /// Replaces the reader; an empty function leaves every table missing.
    static void SetReader(Reader reader);
    static void Reset() { SetReader({}); }

    static std::optional<std::string> Read(std::string_view name);
};

/// Decodes `bytes` as the root message `out` (cleared first). Throws TableError naming the table.
void DecodeTableBytes(std::string_view name, std::string_view bytes, google::protobuf::MessageLite& out);

/// Reads the table `name` through TableSource and decodes it into `out`. Throws TableError when
/// the table is missing or does not decode.
void DecodeTable(std::string_view name, google::protobuf::MessageLite& out);

/// The decoded root message of the table `name`, with no index and no log line.
template <class T>
T LoadTable(std::string_view name) {
    T table;
    DecodeTable(name, table);
    return table;
}

}  // namespace config
