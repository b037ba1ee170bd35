#pragma once
// How an asset is found by name, ignoring letter case: an entry whose path equals the name, else
// one whose file name equals it, else one whose file name without its extension equals it.
// "Main" finds "lua/Main.lua", "BagPanel" finds "BagPanel.prefab", "effect/hit01.prefab" finds
// itself. Earlier entries win within each rule.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Text.hpp"

namespace eng {

/// The part after the last '/'.
std::string_view FileNameOf(std::string_view path);
/// The file name without its last extension (a leading dot is not an extension).
std::string_view StemOf(std::string_view path);

class AssetNameIndex {
  public:
    explicit AssetNameIndex(const std::vector<std::string>& paths = {});
    /// Index of the entry that answers `name`, if any.
    std::optional<std::size_t> Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, std::size_t> byPath_;
    std::unordered_map<std::string, std::size_t> byFile_;
    std::unordered_map<std::string, std::size_t> byStem_;
};

}  // namespace eng
