#pragma once
// Assets: what a bundle entry or a built-in resource turns into. Each kind is picked by the file's
// extension. Assets are shared: whoever keeps one holds a std::shared_ptr, and an asset nobody
// holds any more is let go by Resources::UnloadUnusedAssets.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.hpp"

namespace eng {

class GameObject;
class Transform;

enum class AssetType {
    Text,        ///< .bytes .txt .lua .pb and unknown extensions: raw bytes
    Prefab,      ///< .prefab: an object template (JSON)
    Texture,     ///< .png .jpg .jpeg
    Audio,       ///< .wav .ogg
    Controller,  ///< .controller: animation controller (JSON)
    Mesh,        ///< .mesh (JSON)
    Material,    ///< .mat (JSON)
    Scene,       ///< .scene (JSON)
    NavMesh,     ///< .navmesh: navigation data (raw bytes)
    Font,        ///< .fontsettings (JSON)
};

/// The kind an entry of this file name becomes (by its extension, ignoring letter case).
AssetType AssetTypeForFile(std::string_view fileName);
const char* AssetTypeName(AssetType type);

class Asset : public Object {
  public:
    Asset(std::string name, AssetType type) : Object(std::move(name)), type_(type) {}
    AssetType GetAssetType() const { return type_; }
    std::string_view GetKindName() const override { return AssetTypeName(type_); }
    /// Frees the content (a bundle unloaded with its objects does this); the object stays, empty.
    void Release() {
        released_ = true;
        OnRelease();
    }
    bool IsReleased() const { return released_; }

  protected:
    virtual void OnRelease() {}

  private:
    AssetType type_;
    bool released_ = false;
};

/// Raw bytes (text, scripts, tables, navigation data).
class TextAsset : public Asset {
  public:
    TextAsset(std::string name, std::string bytes, AssetType type = AssetType::Text)
        : Asset(std::move(name), type), bytes_(std::move(bytes)) {}
    /// The bytes as text (a leading UTF-8 byte order mark skipped).
    std::string_view text() const;
    const std::string& bytes() const { return bytes_; }
    std::span<const std::uint8_t> data() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    }

  protected:
    void OnRelease() override { std::string().swap(bytes_); }

  private:
    std::string bytes_;
};

/// Documents the engine reads as JSON: controllers, meshes, materials, scenes, fonts.
class JsonAsset : public Asset {
  public:
    JsonAsset(std::string name, AssetType type, nlohmann::json document)
        : Asset(std::move(name), type), document_(std::move(document)) {}
    const nlohmann::json& document() const { return document_; }

  protected:
    void OnRelease() override { document_ = nlohmann::json(); }

  private:
    nlohmann::json document_;
};

/// An object template; Instantiate builds it into the world.
class PrefabAsset : public JsonAsset {
  public:
    PrefabAsset(std::string name, nlohmann::json document)
        : JsonAsset(std::move(name), AssetType::Prefab, std::move(document)) {}
    /// A new object tree; its local placement is the template's, relative to `parent`.
    GameObject* Instantiate(Transform* parent = nullptr) const;
};

/// Sound data: only the header is read, for the length.
/// A sound's samples, decoded once: interleaved channels, each sample from -1 to 1.
struct AudioPcm {
    int channels = 0;
    int frequency = 0;  ///< samples per second, per channel
    std::vector<float> samples;
    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
};

class AudioClip : public Asset {
  public:
    AudioClip(std::string name, int channels, int frequency, std::int64_t samples,
              std::shared_ptr<const AudioPcm> pcm = nullptr)
        : Asset(std::move(name), AssetType::Audio),
          channels_(channels),
          frequency_(frequency),
          samples_(samples),
          pcm_(std::move(pcm)) {}
    /// The decoded samples; none for a clip made empty by a script (it plays silence).
    const AudioPcm* pcm() const { return pcm_.get(); }
    int channels() const { return channels_; }
    /// Samples per second.
    int frequency() const { return frequency_; }
    std::int64_t samples() const { return samples_; }
    /// Seconds.
    float length() const { return frequency_ > 0 ? float(double(samples_) / frequency_) : 0.f; }

  private:
    int channels_;
    int frequency_;
    std::int64_t samples_;
    std::shared_ptr<const AudioPcm> pcm_;
};

/// Header facts of a sound file; none when the header is not WAV or Ogg Vorbis.
struct AudioInfo {
    int channels = 0;
    int frequency = 0;
    std::int64_t samples = 0;
};
bool ReadAudioInfo(std::span<const std::uint8_t> bytes, std::string_view fileName, AudioInfo& out);

/// The most samples (all channels) a sound may decode to: ten minutes of 48 kHz stereo.
inline constexpr std::int64_t kMaxAudioSamples = std::int64_t(10) * 60 * 48000 * 2;
/// Decodes a WAV (through SDL) or Ogg Vorbis (stb_vorbis) file; false with the reason otherwise.
bool DecodeAudio(std::span<const std::uint8_t> bytes, std::string_view fileName, AudioPcm& out,
                 std::string& error);

}  // namespace eng
