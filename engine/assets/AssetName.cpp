/*
 * Cuts file names and stems out of paths, and indexes a list of paths under all three forms. Keys
 * are lowercased both when the index is built and when it is searched, so the two sides must fold
 * case alike.
 */
#include "engine/assets/AssetName.hpp"

#include <algorithm>

namespace eng {

std::string_view FileNameOf(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view StemOf(std::string_view path) {
    std::string_view file = FileNameOf(path);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

AssetNameIndex::AssetNameIndex(const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // try_emplace leaves an existing key alone, which is what makes the earliest path win.
        byPath_.try_emplace(ToLowerAscii(paths[i]), i);
        byFile_.try_emplace(ToLowerAscii(FileNameOf(paths[i])), i);
        byStem_.try_emplace(ToLowerAscii(StemOf(paths[i])), i);
    }
}

std::optional<std::size_t> AssetNameIndex::Find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    std::string key = ToLowerAscii(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    // The order of the maps is the priority: a full path match beats a file name match even if its
    // entry comes later in the list.
    for (const auto* map : {&byPath_, &byFile_, &byStem_})
        if (auto it = map->find(key); it != map->end()) return it->second;
    return std::nullopt;
}

}  // namespace eng
