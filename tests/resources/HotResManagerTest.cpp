/*
 * Runs the static HotResManager against small bundles written into test folders, checking how a
 * resource name becomes a bundle name and an asset. Most tests list a bundle in the catalogue,
 * read through the manager and then look at the result, the item's state or the log. Catalogue,
 * name map, host hooks and pack cache are static state, so a test must set them before the read
 * that uses them. Later tests follow the harder paths: unpacking on demand, waiting for a decode
 * already running, and asking again for a damaged copy.
 */
#include <gtest/gtest.h>

#include "engine/assets/SceneLoader.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/LzmaAlone.hpp"
#include "src/script/LuaResLoader.hpp"
#include "tests/engine/assets/AssetTestData.hpp"
#include "tests/resources/HotResTestSupport.hpp"
#include "tests/resources/UpdateCheckFixture.hpp"

namespace {

using hotrestest::Entries;
using hotrestest::Prefab;
using HR = HotResManager;

class HotResManagerTest : public hotrestest::HotResFixture {};

TEST_F(HotResManagerTest, UIAndAtlasReadsFindTheirBundleAndAsset) {
    AddBundle("ui_bag", HR::ePath_StreamingAssets, {{"panel/BagPanel.prefab", Prefab("BagPanel")}});
    AddBundle("atlas_common", HR::ePath_PersistantDataPath, {{"CommonAtlas.prefab", Prefab("CommonAtlas")}});

    // The folder after UI, in lower case, picks the bundle ui_bag, and the rest of the path names
    // the asset in it.
    auto panel = HR::ReadUI("UI/Bag/panel/BagPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->document()["name"], "BagPanel");
    // A leading 2d/ is ignored and the panel folder may be left out. Getting the same pointer
    // shows that both spellings reach one shared asset.
    EXPECT_EQ(HR::ReadUI("2d/UI/Bag/BagPanel"), panel);
    EXPECT_TRUE(HR::IsBundleLoaded("ui_bag"));
    EXPECT_TRUE(HR::ReadAtlas("Resources/Common/CommonAtlas"));
    // Unlisted bundles and missing assets answer none without a log.
    test::LogCapture logs;
    EXPECT_FALSE(HR::ReadUI("UI/Shop/ShopPanel"));
    EXPECT_FALSE(HR::ReadUI("UI/Bag/NoSuchPanel"));
    EXPECT_TRUE(logs.Entries().empty());
}

TEST_F(HotResManagerTest, TwoDModeFallsBackToThe3dVariants) {
    bool is2D = false;
    // The manager asks this function for the mode, so flipping the local is enough to switch it
    // between rows without registering again.
    HR::SetIs2DSource([&is2D] { return is2D; });
    AddBundle("ui_bag", HR::ePath_StreamingAssets, {{"BagPanel.prefab", Prefab("bag 2d")}});
    AddBundle("3d_ui_bag", HR::ePath_StreamingAssets,
              {{"BagPanel.prefab", Prefab("bag 3d")}, {"ShopPanel.prefab", Prefab("shop 3d")}});
    AddBundle("3d_ui_role", HR::ePath_StreamingAssets, {{"RolePanel.prefab", Prefab("role 3d")}});
    AddBundle("ui_mail", HR::ePath_StreamingAssets, {{"MailPanel.prefab", Prefab("mail")}});

    auto nameOf = [](const std::shared_ptr<eng::PrefabAsset>& p) {
        return p ? p->document().value("name", std::string()) : std::string("none");
    };
    struct Case {
        bool is2D;
        const char* fileName;
        const char* expected;
    };
    // The mode decides whether a miss is final. For UI/Bag/ShopPanel, ui_bag lacks the asset:
    // outside 2D mode the answer is none, while in 2D mode the lookup goes on to 3d_ui_bag and
    // finds "shop 3d".
    const Case cases[] = {
        {false, "UI/Bag/BagPanel", "bag 2d"},
        {false, "UI/Bag/ShopPanel", "none"},  // outside 2D mode only the first bundle counts
        {false, "UI/Role/RolePanel", "none"},
        {true, "UI/Bag/BagPanel", "bag 2d"},        // the 2D bundle has it
        {true, "UI/Bag/ShopPanel", "shop 3d"},      // missing there: taken from 3d_ui_bag
        {true, "2d/UI/Role/RolePanel", "role 3d"},  // ui_role unlisted: 3d_ui_role instead
        {true, "UI/Mail/Other", "none"},            // no 3d_ui_mail to fall back on
    };
    for (const Case& c : cases) {
        is2D = c.is2D;
        EXPECT_EQ(nameOf(HR::ReadUI(c.fileName)), c.expected) << c.is2D << " " << c.fileName;
    }
}

TEST_F(HotResManagerTest, TypedReadsOfEveryKind) {
    AddBundle("image_icon", HR::ePath_StreamingAssets, {{"a.png", assettest::Png(4, 4)}});
    AddBundle("model_hero", HR::ePath_StreamingAssets, {{"hero01.prefab", Prefab("Hero01")}});
    // Effects and sounds have a bundle per asset, named by a prefix plus the whole lower-case path
    // with its extension. Models and images share a bundle per folder.
    AddBundle("fx_effect/hit01.prefab", HR::ePath_PersistantDataPath,
              {{"effect/hit01.prefab", Prefab("Hit01")}});
    AddBundle("sound_sound/attack.wav", HR::ePath_StreamingAssets,
              {{"sound/attack.wav", assettest::Wav(1, 8000, 8000)}});
    AddBundle("tiles_map01", HR::ePath_StreamingAssets, {{"tile_0_0.png", assettest::Png(2, 2)}});
    AddBundle("scene_town.scene", HR::ePath_StreamingAssets,
              {{"Town.scene", R"({"roots": [{"name": "Gate"}]})"}});

    auto image = HR::ReadImage("Image/Icon/a.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 4);
    // The asset lookup ignores case: Hero01 finds the entry hero01.prefab.
    EXPECT_EQ(HR::ReadModel("Models/Hero/Hero01")->document()["name"], "Hero01");
    EXPECT_EQ(HR::ReadFx("Effect/Hit01")->document()["name"], "Hit01");
    // 8000 samples at 8000 per second make exactly one second.
    EXPECT_FLOAT_EQ(HR::ReadSound("Sound/Attack.wav")->length(), 1.0f);
    EXPECT_EQ(HR::ReadTile2D("Map01/tile_0_0")->height(), 2);
    EXPECT_EQ(HR::GetModelABName("Models/Hero/Hero01"), "model_hero");
    EXPECT_EQ(HR::GetSceneABName("Town"), "scene_town.scene");

    // GetSceneABName above only worked out the name; it must not load the bundle as a side effect.
    EXPECT_FALSE(HR::IsBundleLoaded("scene_town.scene"));
    HR::ReadScene("Town");
    EXPECT_TRUE(HR::IsBundleLoaded("scene_town.scene"));
    // ReadScene returns nothing. Its result shows here: with the bundle loaded, the scene loader
    // can find Town and build its root object Gate.
    EXPECT_TRUE(eng::SceneLoader::LoadScene("Town"));
    EXPECT_TRUE(eng::GameObject::Find("Gate"));
}

// Each entry point must log its own name exactly once and answer with nothing. A new LogCapture
// per row keeps one row's message from being counted in the next.
TEST_F(HotResManagerTest, NullNamesAreLoggedAndAnswerNone) {
    struct Case {
        const char* log;
        std::function<bool()> read;  // true when it answered something
    };
    const Case cases[] = {
        {"HotResManager ReadUI fileName == null", [] { return bool(HR::ReadUI(std::nullopt)); }},
        {"HotResManager ReadAtlas fileName == null", [] { return bool(HR::ReadAtlas(std::nullopt)); }},
        {"HotResManager ReadImage fileName == null", [] { return bool(HR::ReadImage(std::nullopt)); }},
        {"HotResManager ReadModel fileName == null", [] { return bool(HR::ReadModel(std::nullopt)); }},
        {"HotResManager ReadFx fileName == null", [] { return bool(HR::ReadFx(std::nullopt)); }},
        {"HotResManager ReadSound fileName == null", [] { return bool(HR::ReadSound(std::nullopt)); }},
        {"HotResManager ReadTile2D fileName == null", [] { return bool(HR::ReadTile2D(std::nullopt)); }},
        {"HotResManager ReadScene fileName == null",
         [] {
             // ReadScene returns void, so this row answers false by itself and the log count is
             // its real check.
             HR::ReadScene(std::nullopt);
             return false;
         }},
        {"HotResManager GetModelABName fileName == null",
         [] { return !HR::GetModelABName(std::nullopt).empty(); }},
        {"HotResManager GetSceneABName fileName == null",
         [] { return !HR::GetSceneABName(std::nullopt).empty(); }},
        {"HotResManager ReadModelAsync fileName == null",
         [] { return HR::ReadModelAsync(nullptr, std::nullopt, {}, {}, false); }},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        EXPECT_FALSE(c.read()) << c.log;
        EXPECT_EQ(logs.Count(c.log), 1) << c.log;
    }
}

TEST_F(HotResManagerTest, CatalogueQueriesForNullUnlistedAndListedNames) {
    AddBundle("ui_bag", HR::ePath_StreamingAssets, {{"BagPanel.prefab", Prefab("BagPanel")}}, 3);
    // ePath_None stands for an item that is listed but has no local copy, which is why it counts
    // as not downloaded further down.
    AddBundle("ui_shop", HR::ePath_None, {});
    HR::url_ = {"http://a/", "http://b/"};

    EXPECT_FALSE(HR::IsBundleLoaded(std::nullopt));
    // Unlisted names count as loaded and downloaded, so code that polls for a bundle does not wait
    // for one that cannot come. A null name gets false from both queries.
    EXPECT_TRUE(HR::IsBundleLoaded("unlisted"));
    EXPECT_FALSE(HR::IsBundleLoaded("ui_bag"));
    EXPECT_FALSE(HR::IsBundleDownloaded(std::nullopt));
    EXPECT_TRUE(HR::IsBundleDownloaded("unlisted"));
    EXPECT_TRUE(HR::IsBundleDownloaded("ui_bag"));
    EXPECT_FALSE(HR::IsBundleDownloaded("ui_shop"));
    EXPECT_EQ(HR::GetBundlePackID(std::nullopt), 0);
    EXPECT_EQ(HR::GetBundlePackID("unlisted"), 0);
    EXPECT_EQ(HR::GetBundlePackID("ui_bag"), 3);
    EXPECT_EQ(HR::GetDownloadUrl(1), "http://b/");
    // An index outside the list, on either side, gives an empty string and not an access out of
    // bounds.
    EXPECT_EQ(HR::GetDownloadUrl(2), "");
    EXPECT_EQ(HR::GetDownloadUrl(-1), "");

    test::LogCapture logs;
    EXPECT_FALSE(HR::GetAssetBundle("ui_shop"));
    EXPECT_TRUE(logs.Contains("cannot find ab ui_shop"));
    EXPECT_FALSE(HR::GetAssetBundle("unlisted"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "unlisted"));
}

// The first open fails because the item was listed without entries. Once a proper bundle is
// written to the same place, the next read must succeed, so a failure may not be remembered as the
// answer.
TEST_F(HotResManagerTest, AFailedOpenIsTriedAgainLater) {
    AddBundle("ui_bag", HR::ePath_PersistantDataPath, {});
    {
        test::LogCapture logs;
        EXPECT_FALSE(HR::ReadUI("UI/Bag/BagPanel"));
    }
    eng::BundleWriter::WriteEntries({{"BagPanel.prefab", Prefab("BagPanel")}}, data / "ui_bag");
    EXPECT_TRUE(HR::ReadUI("UI/Bag/BagPanel"));
}

TEST_F(HotResManagerTest, BuiltInFilesOpenUnderTheirMappedNames) {
    // The map has to be set before AddBundle, which writes the built-in file under its mapped
    // name, as the check for StreamingAssets/9f3c1a shows. Names without a mapping stay as they
    // are.
    HR::abcodes_ = {{"ui_bag", "9f3c1a"}};
    EXPECT_EQ(HR::DecodeStreamingAssetsFileName("ui_bag"), "9f3c1a");
    EXPECT_EQ(HR::DecodeStreamingAssetsFileName("ui_shop"), "ui_shop");
    AddBundle("ui_bag", HR::ePath_StreamingAssets, {{"BagPanel.prefab", Prefab("BagPanel")}});
    EXPECT_TRUE(app.Exists("StreamingAssets/9f3c1a"));
    EXPECT_TRUE(HR::ReadUI("UI/Bag/BagPanel"));

    // A mapped name that would leave the folder is refused.
    HR::abcodes_["ui_evil"] = "../../outside";
    AddBundle("ui_evil", HR::ePath_StreamingAssets, {});
    test::LogCapture logs;
    // The name ui_evil is fine in itself, so listing it raises no objection. It is the mapped
    // value that is tested, when the file is about to be opened.
    EXPECT_FALSE(HR::GetAssetBundle("ui_evil"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "not a safe name"));
}

TEST_F(HotResManagerTest, TheCatalogueRefusesUnsafeAndRepeatedNames) {
    test::LogCapture logs;
    // These are a step to the parent folder, an absolute path, an empty path segment and a space.
    // Single slashes within a name remain allowed, as in fx_effect/hit01.prefab above.
    for (const char* bad : {"../version.xml", "/tmp/x", "a//b", "ui bag"}) {
        HR::Item item;
        item.name = bad;
        EXPECT_FALSE(HR::items_.Add(item)) << bad;
    }
    HR::Item item;
    item.name = "ui_bag";
    EXPECT_TRUE(HR::items_.Add(item));
    // The first entry wins: a repeated name is refused and logged, and the size stays 1.
    EXPECT_FALSE(HR::items_.Add(item));
    EXPECT_EQ(HR::items_.size(), 1u);
    EXPECT_EQ(logs.Count("not a safe name"), 4);
    EXPECT_EQ(logs.Count("listed twice"), 1);
}

TEST_F(HotResManagerTest, CompressedBundlesAreUnpackedOnDemand) {
    // src.bundle serves only to obtain valid bundle bytes, which are then compressed. No ui_bag
    // file is put in the data folder from them, so the read has to produce it.
    eng::BundleWriter::WriteEntries({{"BagPanel.prefab", Prefab("BagPanel")}}, data / "src.bundle");
    std::vector<std::uint8_t> packed;
    std::string bundleBytes = data.Read("src.bundle");
    ASSERT_TRUE(LzmaAlone::EncodeBytes(
        {reinterpret_cast<const std::uint8_t*>(bundleBytes.data()), bundleBytes.size()}, packed));
    // The packed file is looked up under the bundle name plus .zip, and the map turns that into
    // its name on disk, c0de.
    HR::abcodes_ = {{"ui_bag.zip", "c0de"}};
    app.Write("StreamingAssets/c0de", std::string(packed.begin(), packed.end()));

    std::vector<std::string> skipped;
    std::vector<std::string> recorded;
    HR::UnpackHost host;
    host.SkipLateUnzipFile = [&](const std::string& name) { skipped.push_back(name); };
    host.OnUnpackedOnDemand = [&](const HR::Item& item) { recorded.push_back(item.name); };
    HR::SetUnpackHost(host);
    HR::Item* item = AddBundle("ui_bag", HR::ePath_PersistantDataPath, {});
    item->zipType = 2;
    // The item claims the data folder as its place while still waiting to be unpacked. That
    // pairing is what makes the read unpack it first.
    item->zipStatus = HR::eZipStatus_Wait;

    // One read does the whole chain before it returns: decode the packed file, write ui_bag to the
    // data folder, mark the item finished, tell both hooks once, then open the bundle.
    EXPECT_TRUE(HR::ReadUI("UI/Bag/BagPanel"));
    EXPECT_EQ(item->zipStatus, HR::eZipStatus_Finish);
    EXPECT_EQ(data.Read("ui_bag"), bundleBytes);
    EXPECT_EQ(skipped, std::vector<std::string>{"ui_bag"});
    EXPECT_EQ(recorded, std::vector<std::string>{"ui_bag"});
}

TEST_F(HotResManagerTest, ABundleBeingUnpackedIsWaitedFor) {
    eng::BundleWriter::WriteEntries({{"ShopPanel.prefab", Prefab("ShopPanel")}}, data / "src.bundle");
    std::string bundleBytes = data.Read("src.bundle");
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(
        {reinterpret_cast<const std::uint8_t*>(bundleBytes.data()), bundleBytes.size()}, packed));
    HR::Item* item = AddBundle("ui_shop", HR::ePath_PersistantDataPath, {});
    // The status says that a decode is under way, and the detached decode started next makes it
    // true. The read has to wait for that output, since opening ui_shop early would find it absent
    // or incomplete.
    item->zipStatus = HR::eZipStatus_Zipping;
    ASSERT_TRUE(ZIPWrapper::AsyncDecodeDetached("ui_shop", packed, HR::PersistentFilePath("ui_shop")));
    EXPECT_TRUE(HR::ReadUI("UI/Shop/ShopPanel"));
    EXPECT_TRUE(ZIPWrapper::TestDecodeDone(HR::PersistentFilePath("ui_shop")));
}

// The expected values fit thirty packs to a key: pack 31 gives 31 / 30 = 1 for the key and 31 % 30
// = 1 for the bit, and pack 32 is bit 2 of the same key. Changing that split would misread flags
// already stored.
TEST_F(HotResManagerTest, PacksAreKeptAsBitsInTheSettingsStore) {
    EXPECT_TRUE(HR::IsUsePack(0));
    // Pack 0 counts as in use without anything being stored for it.
    EXPECT_FALSE(eng::Prefs::HasKey("HotResPackActivited0"));
    EXPECT_FALSE(HR::IsUsePack(31));
    eng::Prefs::SetInt("HotResPackActivited1", 0b100);  // pack 32 activated earlier
    HR::SetUsePack(31);
    // Setting a pack must keep its neighbours: 0b100 with bit 1 added is 0b110.
    EXPECT_EQ(eng::Prefs::GetInt("HotResPackActivited1"), 0b110);
    // The earlier false for pack 31 was memoised, so SetUsePack has to renew the cached answer as
    // well as the store.
    EXPECT_TRUE(HR::IsUsePack(31));
    // Answers are memoised: the store is read once per pack.
    EXPECT_FALSE(HR::IsUsePack(5));
    eng::Prefs::SetInt("HotResPackActivited0", 1 << 5);
    EXPECT_FALSE(HR::IsUsePack(5));
    // A direct write to the store goes unseen until this cache is cleared; then bit 5 of key 0 is
    // read and pack 5 turns true.
    HR::usePackCache.clear();
    EXPECT_TRUE(HR::IsUsePack(5));
    EXPECT_TRUE(HR::IsUsePack(32));
    EXPECT_FALSE(HR::IsUsePack(-1));
}

TEST_F(HotResManagerTest, TablesAndScriptsComeFromTheCachedBundles) {
    AddBundle("pb", HR::ePath_StreamingAssets, {{"Skill.bytes", std::string("\x0a\x02\x08\x01", 4)}});
    AddBundle("lua", HR::ePath_PersistantDataPath, {{"Main.lua", "return 42"}});
    // Cache fills Pb_ and Lua_ from the catalogue, so both bundles must be listed before it runs.
    HR::Cache();
    ASSERT_TRUE(HR::Pb_);
    ASSERT_TRUE(HR::Lua_);
    EXPECT_EQ(HR::ReadPb("Skill"), std::string("\x0a\x02\x08\x01", 4));
    EXPECT_EQ(HR::ReadLua("Main"), "return 42");
    // A table that the bundle lacks gives an empty answer. ReadPb and ReadLua add the .bytes and
    // .lua endings themselves, so callers pass bare names.
    EXPECT_FALSE(HR::ReadPb("Nothing"));
    LuaResLoader loader;
    EXPECT_EQ(loader.ReadFile("Main"), "return 42");
}

}  // namespace

namespace {

// A data-folder bundle that will not open is checked against its digest: a damaged copy is
// removed and asked for again; one that is as published stays.
TEST_F(HotResManagerTest, ADamagedCopyThatWillNotOpenIsFetchedAgain) {
    struct Case {
        const char* label;
        bool damaged;
    };
    // Both rows put the same unreadable text on disk and differ only in the digest listed for it,
    // so the digest alone decides what happens to the file.
    for (const Case& c : {Case{"damaged", true}, Case{"as published", false}}) {
        // Without the reset the second row could not list ui_bag again, as repeated names are
        // refused. The host is set after it, holding this turn's own asked list.
        HR::Reset();
        std::vector<std::string> asked;
        HR::UnpackHost host;
        host.RequestDownload = [&](const std::string& name) { asked.push_back(name); };
        HR::SetUnpackHost(host);
        hotrestest::Item* item =
            AddBundle("ui_bag", HR::ePath_PersistantDataPath, {{"BagPanel.prefab", Prefab("BagPanel")}});
        ASSERT_TRUE(item);
        std::string published = data.Read("ui_bag");
        // The digest of the good bundle makes the text on disk a mismatch. The digest of the text
        // itself makes it match, so fetching again would bring the same bytes.
        item->md5 = test::Md5Of(c.damaged ? published : std::string("not a bundle"));
        data.Write("ui_bag", "not a bundle");  // a bad block, or the server's own fault
        test::LogCapture logs;
        // The call answers none in both rows: asking for a new copy does not make the current open
        // succeed.
        EXPECT_FALSE(HR::GetAssetBundle("ui_bag")) << c.label;
        EXPECT_EQ(data.Exists("ui_bag"), !c.damaged) << c.label;
        EXPECT_EQ(asked, c.damaged ? std::vector<std::string>{"ui_bag"} : std::vector<std::string>{})
            << c.label;
        // A removed copy must also go back to ePath_None in the catalogue, or the bundle would
        // still count as downloaded.
        EXPECT_EQ(HR::items_.Find("ui_bag")->path, c.damaged ? HR::ePath_None : HR::ePath_PersistantDataPath)
            << c.label;
        EXPECT_EQ(logs.Contains(eng::LogType::Error, "ui_bag in the data folder is damaged"), c.damaged)
            << c.label;
    }
}

}  // namespace
