#pragma once
// Turning a file's bytes into an asset in two halves: Decode does the slow part and may run on
// the loading worker; Materialize makes the asset object and must run on the main thread (the
// object table is the main thread's).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/assets/Asset.hpp"
#include "engine/assets/Texture2D.hpp"

namespace eng {

struct DecodedAsset {
    std::string name;  ///< the asset's name: the file name without its extension
    AssetType type = AssetType::Text;
    bool ok = false;
    std::string error;    ///< why it failed, for the log
    std::string warning;  ///< what is wrong with an asset that loads all the same
    std::string bytes;    ///< text and navmesh assets
    nlohmann::json document;
    Texture2D::Decoded image;
    AudioInfo audio;
    std::shared_ptr<const AudioPcm> pcm;  ///< sounds, decoded off the main thread
};

/// Any thread. `fileName` picks the kind (its extension) and the name.
DecodedAsset DecodeAsset(std::string_view fileName, std::string bytes);

/// Main thread. None (and a logged error naming `where`) for a failed decode.
std::shared_ptr<Asset> MaterializeAsset(DecodedAsset decoded, std::string_view where);

}  // namespace eng
