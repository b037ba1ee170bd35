#pragma once
// The LZMA "alone" (.lzma) file: a 13-byte header (coder properties, dictionary size, uncompressed
// size) followed by one LZMA stream. Compressed bundles use it; the packing tool writes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace LzmaAlone {

inline constexpr std::size_t kHeaderSize = 13;
/// Uncompressed size field meaning "unknown, the stream ends with an end marker".
inline constexpr std::uint64_t kUnknownSize = UINT64_MAX;

struct Header {
    std::uint8_t properties = 0;       // lc/lp/pb packed as (pb * 5 + lp) * 9 + lc
    std::uint32_t dictionarySize = 0;  // bytes
    std::uint64_t uncompressedSize = 0;
};

/// Reads the header fields; none when fewer than 13 bytes are given. Does not judge the values.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes);

/// Outcome of one operation: ok, or the reason in plain words.
struct Result {
    bool ok = false;
    std::string error;
    explicit operator bool() const { return ok; }
};

/// The most any decode writes unless told otherwise: a small archive must not fill the disk.
inline constexpr std::uint64_t kDefaultMaxOutput = std::uint64_t(1) << 30;

/// How much a decode may write: at most `maxBytes`; with `exactBytes`, exactly that many (the
/// size a manifest promises). A header that declares another size fails before decoding.
struct OutputLimit {
    std::uint64_t maxBytes = kDefaultMaxOutput;
    std::optional<std::uint64_t> exactBytes;
};

/// Decodes a whole in-memory file into `outFile`. The output is written under a temporary name in
/// the same folder and renamed over `outFile` only when complete, so a failure leaves nothing
/// behind (and leaves an existing `outFile` as it was). Missing parent folders are created.
/// `cancel`, when given, is checked between output chunks; a cancelled decode fails.
Result DecodeToFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& outFile,
                    const std::atomic<bool>* cancel = nullptr, OutputLimit limit = {});

/// File-to-file form of DecodeToFile; reads `inFile` in chunks.
Result DecodeFile(const std::filesystem::path& inFile, const std::filesystem::path& outFile);

/// Decodes into memory (tests and tools; the client writes files).
Result DecodeBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

/// Compresses `inFile` into `outFile` with the codec's default properties (lc 3, lp 0, pb 2,
/// 8 MiB dictionary); the header carries the input length as uncompressed size, and the stream
/// also ends with an end marker so that decoders which ignore the size stop too. Written under
/// a temporary name and renamed when complete.
Result EncodeFile(const std::filesystem::path& inFile, const std::filesystem::path& outFile);

/// In-memory form of EncodeFile.
Result EncodeBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace LzmaAlone
