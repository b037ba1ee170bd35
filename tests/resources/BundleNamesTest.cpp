#include <gtest/gtest.h>

#include <functional>

#include "src/resources/BundleNames.hpp"

namespace {

using BundleNames::BundleAsset;

// One row of the table. An `expected` of nullopt means that the rule must refuse the name; `rule`
// merely labels a failure.
struct NameCase {
    const char* rule;
    std::function<std::optional<BundleAsset>(std::string_view)> apply;
    const char* fileName;
    std::optional<BundleAsset> expected;
};

std::optional<BundleAsset> Some(const char* bundle, const char* asset) {
    return BundleAsset{bundle, asset};
}

// Taking the function as a template argument yields a plain function for each rule, which
// std::function can hold. The result is never nullopt, since F has no way to refuse.
template <BundleAsset (*F)(std::string_view)>
std::optional<BundleAsset> Always(std::string_view name) {
    return F(name);
}

TEST(BundleNamesTest, EachRuleSplitsNamesIntoBundleAndAsset) {
    const NameCase cases[] = {
        {"UI", &BundleNames::UI, "UI/Bag/panel/BagPanel", Some("ui_bag", "BagPanel")},
        {"UI", &BundleNames::UI, "2d/UI/Bag/BagPanel", Some("ui_bag", "BagPanel")},
        {"UI", &BundleNames::UI, "2D/ui/Shop/Main/ShopPanel", Some("ui_shop", "ShopPanel")},
        {"UI", &BundleNames::UI, "UI/Login", Some("ui_login", "Login")},
        {"UI", &BundleNames::UI, "UI", std::nullopt},
        {"UI", &BundleNames::UI, "2d/UI", std::nullopt},
        {"Atlas", &BundleNames::Atlas, "Resources/Common/CommonAtlas", Some("atlas_common", "CommonAtlas")},
        {"Atlas", &BundleNames::Atlas, "2d/Resources/Bag/BagAtlas", Some("atlas_bag", "BagAtlas")},
        {"Atlas", &BundleNames::Atlas, "Resource", std::nullopt},
        {"Image", &Always<BundleNames::Image>, "image/icon/a.png", Some("image_icon", "a.png")},
        {"Image", &Always<BundleNames::Image>, "image/bg.png", Some("image_bg.png", "bg.png")},
        {"Image", &Always<BundleNames::Image>, "Image/Icon/Sub/A.PNG", Some("image_icon", "sub/a.png")},
        {"Image", &Always<BundleNames::Image>, "bg.png", Some("image_bg.png", "bg.png")},
        {"Model", &Always<BundleNames::Model>, "Models/Hero/hero01", Some("model_hero", "hero01.prefab")},
        {"Model", &Always<BundleNames::Model>, "Models/Hero/Hero01.Prefab",
         Some("model_hero", "hero01.prefab")},
        {"Model", &Always<BundleNames::Model>, "Character/Hero", Some("model_hero.prefab", "hero.prefab")},
        {"Model", &Always<BundleNames::Model>, "Prefab/Monster/Wolf/Wolf01",
         Some("model_monster", "wolf/wolf01.prefab")},
        {"Model", &Always<BundleNames::Model>, "ab/cd", Some("model_ab", "cd.prefab")},
        // The first '/' counts only at or after index 6.
        {"Model", &Always<BundleNames::Model>, "Actor/Wolf", Some("model_actor", "wolf.prefab")},
        {"Model", &Always<BundleNames::Model>, "Model/Hero/Hero01",
         Some("model_hero01.prefab", "hero01.prefab")},
        {"Model", &Always<BundleNames::Model>, "Actors/Wolf", Some("model_wolf.prefab", "wolf.prefab")},
        {"Fx", &Always<BundleNames::Fx>, "Effect/Hit01",
         Some("fx_effect/hit01.prefab", "effect/hit01.prefab")},
        {"Fx", &Always<BundleNames::Fx>, "Effect/Hit01.PREFAB",
         Some("fx_effect/hit01.prefab", "effect/hit01.prefab")},
        {"Sound", &Always<BundleNames::Sound>, "Sound/Attack.ogg",
         Some("sound_sound/attack.ogg", "sound/attack.ogg")},
        {"Tile2D", &Always<BundleNames::Tile2D>, "Map01/tile_0_0", Some("tiles_map01", "tile_0_0")},
        {"Tile2D", &Always<BundleNames::Tile2D>, "Map01/a/B", Some("tiles_map01", "B")},
        {"Tile2D", &Always<BundleNames::Tile2D>, "Single", Some("tiles_single", "Single")},
    };
    for (const NameCase& c : cases) EXPECT_EQ(c.apply(c.fileName), c.expected) << c.rule << " " << c.fileName;
}

TEST(BundleNamesTest, SceneNamesGetTheSceneExtensionOnce) {
    EXPECT_EQ(BundleNames::Scene("Town"), "scene_town.scene");
    EXPECT_EQ(BundleNames::Scene("Town.SCENE"), "scene_town.scene");
    // The extension is compared without regard to case and the name is returned as it was. In the
    // next line ".prefabx" is no match, so ".prefab" is added.
    EXPECT_EQ(BundleNames::AppendExtension("a.Prefab", ".prefab"), "a.Prefab");
    EXPECT_EQ(BundleNames::AppendExtension("a.prefabx", ".prefab"), "a.prefabx.prefab");
}

TEST(BundleNamesTest, OnlyRelativePlainNamesAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Accepted names have non-empty parts separated by "/", none of them "." or "..". Spaces,
    // control characters, backslashes, colons and non-ASCII letters are refused, and so is a
    // leading or trailing slash.
    const Case cases[] = {
        {"ui_bag", true},
        {"fx_effect/hit01.prefab", true},
        {"3d_ui_bag", true},
        {"hotDownload-1/Head_01.png", true},
        {"", false},
        {"/etc/passwd", false},
        {"../version.xml", false},
        {"a/../../b", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {"c:/x", false},
        {"a b", false},
        {"a\nb", false},
        {"名字", false},
    };
    for (const Case& c : cases) EXPECT_EQ(BundleNames::IsSafeRelativePath(c.name), c.safe) << c.name;
    // Every character here is allowed, so it is the length of 201 that gets the name refused.
    EXPECT_FALSE(BundleNames::IsSafeRelativePath(std::string(201, 'a')));
}

}  // namespace
