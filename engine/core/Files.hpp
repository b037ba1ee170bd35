#pragma once
// Whole-file reads and durable whole-file writes: the one place the client, the engine and the
// tools write a file that must never be seen half written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// The file's bytes; nullopt when it is missing, not a regular file, or cannot be read to its end.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

/// A name beside `path` that no other writer (thread or process) picks at the same time, ending
/// in ".tmp" so that folder scans can skip it.
std::filesystem::path UniqueTemporaryPath(const std::filesystem::path& path);

/// Moves a finished temporary file over `path` so that it survives a crash or a power cut: the
/// temporary file is flushed to disk, renamed over the file, and the folder flushed. On failure
/// the temporary file is removed and the reason, naming the file, is put in `error` (when given).
[[nodiscard]] bool ReplaceFileDurably(const std::filesystem::path& temporary,
                                      const std::filesystem::path& path, std::string* error = nullptr);

/// Replaces the file's whole content: readers see the old bytes or the new, never a mix, and a
/// cut write leaves no stray file. The folder must exist. On failure the old file is unchanged and
/// the reason, naming the file, is put in `error` (when given).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::string* error = nullptr);

}  // namespace eng
