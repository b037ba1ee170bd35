#pragma once
// How the game's asset paths turn into a bundle name and an asset name, one rule per kind of
// asset, and which names are safe to turn into file paths.
#include <optional>
#include <string>
#include <string_view>

namespace BundleNames {

/// Extension of stored object templates and of stored scenes.
inline constexpr std::string_view kTemplateExtension = ".prefab";
inline constexpr std::string_view kSceneExtension = ".scene";

struct BundleAsset {
    std::string bundle;
    std::string asset;
    bool operator==(const BundleAsset&) const = default;
};

std::string ToLower(std::string_view s);
/// `name` with `extension` appended unless its lower-cased form already ends with it.
std::string AppendExtension(std::string_view name, std::string_view extension);

/// UI screens ("ui_") and atlases ("atlas_"): a fixed prefix is dropped (3 or 6 characters for UI,
/// 10 or 13 for atlases, the longer one for names that begin with "2d"), the bundle is named
/// after the next path segment and the asset is the last segment. None for a name shorter than
/// the prefix.
std::optional<BundleAsset> UI(std::string_view fileName);
std::optional<BundleAsset> Atlas(std::string_view fileName);
/// "image_" + the second segment; the asset is the rest (lower case).
BundleAsset Image(std::string_view fileName);
/// "model_" + the segment after the first '/' at or after index 6 (template extension added).
BundleAsset Model(std::string_view fileName);
/// Effects and sounds: one asset per bundle, named by the whole lower-cased name.
BundleAsset Fx(std::string_view fileName);
BundleAsset Sound(std::string_view fileName);
/// "tiles_" + the first segment; the asset is the last segment.
BundleAsset Tile2D(std::string_view fileName);
/// "scene_" + the lower-cased name with the scene extension.
std::string Scene(std::string_view fileName);

/// A name from outside (a manifest, the name map, a script) that becomes a path under one of
/// our folders: relative, '/'-separated, no empty, "." or ".." segment, and only letters,
/// digits, '_', '-' and '.'. At most 200 characters.
bool IsSafeRelativePath(std::string_view name);

}  // namespace BundleNames
