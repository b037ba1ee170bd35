/*
 * Loading goes through one DecodedAsset value: the first step picks a branch by asset type, fills
 * the fields that branch needs and records success, a warning or an error. The second step
 * consumes the value, logs its messages and moves its fields into a new asset object. The two
 * switches must agree on which fields belong to which type.
 */
#include "engine/assets/AssetDecoder.hpp"

#include <fmt/format.h>

#include "engine/assets/AssetName.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"

namespace eng {

namespace {

// The span borrows the string's storage, so the string must stay alive and unchanged while the
// span is in use.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

DecodedAsset DecodeAsset(std::string_view fileName, std::string bytes) {
    DecodedAsset d;
    d.name = std::string(StemOf(fileName));
    d.type = AssetTypeForFile(fileName);
    switch (d.type) {
        case AssetType::Text:
        case AssetType::NavMesh:
            d.bytes = std::move(bytes);
            d.ok = true;
            break;
        case AssetType::Texture:
            d.ok = Texture2D::Decode(AsBytes(bytes), d.image);
            if (!d.ok) d.error = "not a PNG or JPEG image";
            break;
        case AssetType::Audio: {
            d.ok = ReadAudioInfo(AsBytes(bytes), fileName, d.audio);
            if (!d.ok) {
                d.error = "not a WAV or Ogg Vorbis file";
                break;
            }
            // A file whose header reads but whose samples do not keeps its length and plays
            // silence: it is reported, and the scripts that wait for its end still see one.
            auto pcm = std::make_shared<AudioPcm>();
            std::string why;
            if (DecodeAudio(AsBytes(bytes), fileName, *pcm, why)) {
                // Figures from the decoded samples replace those from the header, so the clip's
                // stated length matches what it plays.
                d.audio = {pcm->channels, pcm->frequency, pcm->frames()};
                d.pcm = std::move(pcm);
            } else {
                d.warning = fmt::format("{0}; it plays silence", why);
            }
            break;
        }
        default: {
            // "line L, column C: ...": the caller names the file.
            if (!TryParseJsonText(bytes, d.document, d.error)) break;
            // Text can be valid JSON and still be refused here: a file holding [1, 2] parses but
            // is an array.
            d.ok = d.document.is_object();
            if (!d.ok)
                d.error = fmt::format("the file holds {0}, not a JSON object", JsonKindName(d.document));
            break;
        }
    }
    return d;
}

std::shared_ptr<Asset> MaterializeAsset(DecodedAsset d, std::string_view where) {
    if (!d.ok) {
        Debug::LogError(fmt::format("cannot load {0}: {1}", where, d.error));
        return nullptr;
    }
    if (!d.warning.empty()) Debug::LogWarning(fmt::format("{0}: {1}", where, d.warning));
    switch (d.type) {
        case AssetType::Text:
        case AssetType::NavMesh:
            return std::make_shared<TextAsset>(std::move(d.name), std::move(d.bytes), d.type);
        case AssetType::Texture: {
            // The texture starts at 0 by 0 and takes its content from the decoded image in Adopt.
            auto tex = std::make_shared<Texture2D>(0, 0, std::move(d.name));
            tex->Adopt(std::move(d.image));
            return tex;
        }
        case AssetType::Audio:
            // The pcm pointer is null when only the header could be read; channels, frequency and
            // length then come from that header.
            return std::make_shared<AudioClip>(std::move(d.name), d.audio.channels, d.audio.frequency,
                                               d.audio.samples, std::move(d.pcm));
        case AssetType::Prefab:
            return std::make_shared<PrefabAsset>(std::move(d.name), std::move(d.document));
        default:
            return std::make_shared<JsonAsset>(std::move(d.name), d.type, std::move(d.document));
    }
}

}  // namespace eng
