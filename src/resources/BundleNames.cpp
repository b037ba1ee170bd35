/*
 * Derives bundle and asset names from asset paths by string rules alone, without looking at any
 * file. Bundle names come out in lower case. UI, Atlas and Tile2D keep the asset's own case, while
 * the other builders lower the whole name first. The builders do not call IsSafeRelativePath, so a
 * caller that makes a file path from a name has to do that itself.
 */
#include "src/resources/BundleNames.hpp"

#include "engine/core/Text.hpp"

namespace BundleNames {

namespace {

bool StartsWith2d(std::string_view name) {
    return name.size() >= 2 && (name[0] == '2') && (name[1] == 'd' || name[1] == 'D');
}

std::string_view LastSegment(std::string_view name) {
    std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view FirstSegment(std::string_view name) {
    return name.substr(0, name.find('/'));
}

// The first `skip` characters are only counted, not compared. With skip 3, "UI/Bag/BagMain" leaves
// "Bag/BagMain" and gives bundle "ui_bag" and asset "BagMain". The asset is taken from the full
// name, the bundle from the rest.
std::optional<BundleAsset> Prefixed(std::string_view fileName, std::size_t skip, std::string_view prefix) {
    if (fileName.size() < skip) return std::nullopt;
    std::string_view rest = fileName.substr(skip);
    return BundleAsset{std::string(prefix) + ToLower(FirstSegment(rest)), std::string(LastSegment(fileName))};
}

}  // namespace

std::string ToLower(std::string_view s) {
    return eng::ToLowerAscii(s);
}

std::string AppendExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    // Only the name is lowered for the test, so `extension` must be given in lower case.
    // "A.PREFAB" already counts as having ".prefab" and keeps its spelling.
    if (!ToLower(name).ends_with(extension)) out += extension;
    return out;
}

std::optional<BundleAsset> UI(std::string_view fileName) {
    return Prefixed(fileName, StartsWith2d(fileName) ? 6 : 3, "ui_");
}

std::optional<BundleAsset> Atlas(std::string_view fileName) {
    return Prefixed(fileName, StartsWith2d(fileName) ? 13 : 10, "atlas_");
}

// "Image/Bag/Icon/A" gives "image_bag" and "icon/a". With no further segment, as in "Image/Bag",
// the last part serves as both: "image_bag" and "bag".
BundleAsset Image(std::string_view fileName) {
    std::string name = ToLower(fileName);
    std::size_t a = name.find('/');
    std::size_t first = a == std::string::npos ? 0 : a + 1;
    std::size_t b = a == std::string::npos ? std::string::npos : name.find('/', a + 1);
    if (b != std::string::npos) return {"image_" + name.substr(first, b - first), name.substr(b + 1)};
    return {"image_" + name.substr(first), name.substr(first)};
}

BundleAsset Model(std::string_view fileName) {
    std::string name = AppendExtension(ToLower(fileName), kTemplateExtension);
    // Starting at index 6 passes over the slash of a leading "model/". "Model/Hero/Body/X" finds
    // the slash at 10 and gives "model_body" and "x.prefab"; "Model/Hero/Body" has no later slash
    // and gives "model_body.prefab" and "body.prefab".
    std::size_t a = name.find('/', 6);
    std::size_t first = a == std::string::npos ? 0 : a + 1;
    std::size_t b = name.find('/', first);
    if (b != std::string::npos) return {"model_" + name.substr(first, b - first), name.substr(b + 1)};
    return {"model_" + name.substr(first), name.substr(first)};
}

BundleAsset Fx(std::string_view fileName) {
    std::string name = AppendExtension(ToLower(fileName), kTemplateExtension);
    // The extension is part of both names: "Fire" gives "fx_fire.prefab" and "fire.prefab".
    return {"fx_" + name, name};
}

BundleAsset Sound(std::string_view fileName) {
    std::string name = ToLower(fileName);
    return {"sound_" + name, name};
}

BundleAsset Tile2D(std::string_view fileName) {
    return {"tiles_" + ToLower(FirstSegment(fileName)), std::string(LastSegment(fileName))};
}

std::string Scene(std::string_view fileName) {
    return "scene_" + AppendExtension(ToLower(fileName), kSceneExtension);
}

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/') return false;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Catches "a//b", "../a" and also "a/", whose last segment is empty. Names such as "a..b"
        // pass, since only a whole segment of dots is refused.
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        // Reached only after the last segment has passed its checks too.
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace BundleNames
