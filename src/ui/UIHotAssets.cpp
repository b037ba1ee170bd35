#include "src/ui/UIHotAssets.hpp"

#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/resources/HotResManager.hpp"

namespace {

// An atlas template carries a UIAtlas component on its root.
bool CarriesAtlas(const eng::PrefabAsset& prefab) {
    const nlohmann::json& doc = prefab.document();
    // A document without a components array counts as having no atlas, and entries that are not
    // objects are skipped before their type is read.
    auto components = doc.find("components");
    if (components == doc.end() || !components->is_array()) return false;
    for (const auto& c : *components)
        if (c.is_object() && c.value("type", "") == "UIAtlas") return true;
    return false;
}

}  // namespace

void UIHotSprite::Awake() {
    if (atlasName.empty()) return;
    auto* sprite = gameObject()->GetComponent<eng::UISprite>();
    if (!sprite || sprite->atlas) return;
    auto atlas = HotResManager::ReadAtlas(atlasName);
    // Checked before either field is written, so a missing or unsuitable template leaves the
    // sprite as it was.
    if (!atlas || !CarriesAtlas(*atlas)) return;
    sprite->atlas = atlas;
    sprite->spriteName = saveSpriteName;
}

void UIHotTexture::Awake() {
    auto* texture = gameObject()->GetComponent<eng::UITexture>();
    if (!texture || texture->mainTexture) return;
    // The field holds the bare name: "bg" is read as "image/bg.png".
    texture->mainTexture = HotResManager::ReadImage("image/" + texture_name + ".png");
}

void UIHotFont::Awake() {
    auto font = eng::Resources::Load<eng::JsonAsset>(fontPath);
    // A JSON asset of another type is treated like a missing one: the path is logged and the label
    // keeps its font.
    if (font && font->GetAssetType() != eng::AssetType::Font) font.reset();
    if (!font) eng::Debug::LogError("here " + fontPath);
    auto* label = gameObject()->GetComponent<eng::UILabel>();
    if (label && font) label->bitmapFont = font;
}

void UIHotAudio::Start() {
    auto clip = HotResManager::ReadSound(audioPath);
    auto* sound = gameObject()->GetComponent<eng::UIPlaySound>();
    if (sound && clip) sound->audioClip = clip;
}

void RegisterUIHotAssets() {
    eng::RegisterUITypes();
    auto& registry = eng::TypeRegistry::Instance();
    if (registry.Find("UIHotSprite")) return;
    auto& sprite = registry.Register<UIHotSprite>("UIHotSprite");
    sprite.fields["atlasName"] = eng::FieldOf(&UIHotSprite::atlasName);
    sprite.fields["saveSpriteName"] = eng::FieldOf(&UIHotSprite::saveSpriteName);
    registry.Register<UIHotTexture>("UIHotTexture").fields["texture_name"] =
        eng::FieldOf(&UIHotTexture::texture_name);
    registry.Register<UIHotFont>("UIHotFont").fields["fontPath"] = eng::FieldOf(&UIHotFont::fontPath);
    registry.Register<UIHotAudio>("UIHotAudio").fields["audioPath"] = eng::FieldOf(&UIHotAudio::audioPath);
}
