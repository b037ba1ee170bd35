/*
 * Tells an asset's kind from its file name and reads a sound's channels, rate and length from its
 * header without decoding it. The WAV and Ogg readers share little-endian helpers that check no
 * bounds, so the readers compare sizes first. ReadAudioInfo tries both readers; the extension
 * decides only which goes first.
 */
#include "engine/assets/Asset.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/Prefab.hpp"

namespace eng {

namespace {

// Keeps the dot: "Sounds/Hit.WAV" gives ".wav". Only the part after the last '/' is searched, so
// "v1.2/readme" gives an empty string.
std::string LowerExtension(std::string_view fileName) {
    std::size_t slash = fileName.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(base.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The caller makes sure that four bytes are there. The top byte is widened before the shift
// because 128 or more shifted by 24 does not fit an int.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint64_t U64(const std::uint8_t* p) {
    return U32(p) | (std::uint64_t(U32(p + 4)) << 32);
}

// Walks the chunks up to "data". "fmt " must come before it, since the length is the data size
// divided by the block size.
bool ReadWav(std::span<const std::uint8_t> b, AudioInfo& out) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    std::size_t pos = 12;
    int blockAlign = 0;
    bool haveFormat = false;
    while (pos + 8 <= b.size()) {
        const std::uint8_t* chunk = b.data() + pos;
        std::uint64_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && pos + 8 + 16 <= b.size()) {
            out.channels = U16(chunk + 10);
            out.frequency = int(U32(chunk + 12));
            blockAlign = U16(chunk + 20);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || blockAlign <= 0) return false;
            // A streamed file may claim more data than it holds; count what is there.
            std::uint64_t held = std::min<std::uint64_t>(size, b.size() - pos - 8);
            // One block holds a sample of every channel: 176400 bytes of 16-bit stereo, at 4 bytes
            // a block, make 44100 samples.
            out.samples = std::int64_t(held / std::uint64_t(blockAlign));
            return out.channels > 0 && out.frequency > 0;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return false;
}

bool ReadOgg(std::span<const std::uint8_t> b, AudioInfo& out) {
    // First page: the Vorbis identification header.
    if (b.size() < 27 + 1 + 16 || std::memcmp(b.data(), "OggS", 4) != 0) return false;
    std::size_t segments = b[26];
    // The segment table follows the 27 fixed bytes, one byte per segment: with 1 segment the
    // payload starts at 28 and the channel count is at 39.
    std::size_t payload = 27 + segments;
    if (payload + 16 > b.size() || std::memcmp(b.data() + payload, "\x01vorbis", 7) != 0) return false;
    std::uint32_t serial = U32(b.data() + 14);
    out.channels = b[payload + 11];
    out.frequency = int(U32(b.data() + payload + 12));
    if (out.channels <= 0 || out.frequency <= 0) return false;
    // Length: the granule position of the stream's last page.
    out.samples = 0;
    // Searches backwards from the last place where a page header fits; pages of other streams are
    // passed over by their serial number.
    for (std::size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
        if (std::memcmp(b.data() + pos, "OggS", 4) == 0 && U32(b.data() + pos + 14) == serial) {
            std::uint64_t granule = U64(b.data() + pos + 6);
            // All bits set means that no packet ends on this page, so an earlier page is sought.
            if (granule != ~std::uint64_t(0)) {
                out.samples = std::int64_t(granule);
                break;
            }
        }
        if (pos == 0) break;
    }
    return true;
}

}  // namespace

AssetType AssetTypeForFile(std::string_view fileName) {
    std::string ext = LowerExtension(fileName);
    if (ext == ".prefab") return AssetType::Prefab;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return AssetType::Texture;
    if (ext == ".wav" || ext == ".ogg") return AssetType::Audio;
    if (ext == ".controller") return AssetType::Controller;
    if (ext == ".mesh") return AssetType::Mesh;
    if (ext == ".mat") return AssetType::Material;
    if (ext == ".scene") return AssetType::Scene;
    if (ext == ".navmesh") return AssetType::NavMesh;
    if (ext == ".fontsettings") return AssetType::Font;
    if (ext == ".vmodel") return AssetType::Model;
    return AssetType::Text;
}

const char* AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Text:
            return "TextAsset";
        case AssetType::Prefab:
            return "GameObject";
        case AssetType::Texture:
            return "Texture2D";
        case AssetType::Audio:
            return "AudioClip";
        case AssetType::Controller:
            return "RuntimeAnimatorController";
        case AssetType::Mesh:
            return "Mesh";
        case AssetType::Material:
            return "Material";
        case AssetType::Scene:
            return "SceneAsset";
        case AssetType::NavMesh:
            return "NavMeshData";
        case AssetType::Font:
            return "Font";
        case AssetType::Model:
            return "Model";
    }
    return "Asset";
}

// The view points into the asset's own bytes, so it must not be used after Release.
std::string_view TextAsset::text() const {
    std::string_view t = bytes_;
    if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

GameObject* PrefabAsset::Instantiate(Transform* parent) const {
    return Prefab::Instantiate(document(), parent, GetName());
}

// `out` means something only when this returns true; a reader that fails may leave part of it
// filled.
bool ReadAudioInfo(std::span<const std::uint8_t> bytes, std::string_view fileName, AudioInfo& out) {
    out = {};
    std::string ext = LowerExtension(fileName);
    if (ext == ".ogg") return ReadOgg(bytes, out) || ReadWav(bytes, out);
    return ReadWav(bytes, out) || ReadOgg(bytes, out);
}

}  // namespace eng
