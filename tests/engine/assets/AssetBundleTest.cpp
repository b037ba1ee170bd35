/*
 * Exercises asset bundles end to end: a test writes a zip-based bundle into a temporary folder,
 * opens it by path, asks for entries by name and checks the typed assets that come back. Loaded
 * bundles, cached resources and the application folder are static state, so the fixture resets
 * them around each test. Asynchronous loads need an idle worker and then a world step before they
 * report done. The later tests patch or supply raw zip bytes, where opening succeeds and a fault
 * shows only when an entry is read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/AssetLoader.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/assets/SceneLoader.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/engine/assets/AssetTestData.hpp"

namespace {

using eng::AssetBundle;
using eng::AssetType;
using eng::BundleWriter;

// Keeps written bundles and the application's own folder apart, so a bundle file is never mistaken
// for a built-in resource.
class AssetBundleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Built-in resources are looked up below this folder, so with a fresh temporary one a test
        // sees only the resources it wrote itself.
        eng::Application::appDir = app.path();
        eng::Resources::Reset();
    }
    void TearDown() override {
        // Waiting comes first so that no worker job is still under way when the bundles are
        // unloaded and the temporary folders are destroyed.
        eng::AssetLoader::WaitIdle();
        AssetBundle::UnloadAllAssetBundles(false);
        eng::Resources::Reset();
    }

    // The check is EXPECT because ASSERT works only in functions returning void; after a failed
    // write the path still comes back, and the load that follows fails too.
    std::filesystem::path Write(const std::string& name, std::vector<BundleWriter::Entry> entries) {
        auto path = dir / name;
        auto result = BundleWriter::WriteEntries(std::move(entries), path);
        EXPECT_TRUE(result) << result.error;
        return path;
    }

    // The names clash on purpose: Skill.pb stands before data/Skill.bytes and x.txt before y/x, so
    // lookups can tell a file-name match from a stem match. The navmesh content is given an
    // explicit length because it starts with a zero byte, which would end an ordinary C string at
    // once.
    std::filesystem::path Sample() {
        return Write("sample.bundle",
                     {{"lua/Main.lua", "print('main')"},
                      {"BagPanel.prefab", R"({"name": "BagPanel", "children": [{"name": "Close"}]})"},
                      {"effect/hit01.prefab", R"({"name": "Hit01", "position": [1, 2, 3]})"},
                      {"Skill.pb", "pb-bytes"},
                      {"data/Skill.bytes", "bytes-bytes"},
                      {"x.txt", "x with extension"},
                      {"y/x", "x without extension"},
                      {"icon.png", assettest::Png(3, 2)},
                      {"hit.wav", assettest::Wav(1, 8000, 4000)},
                      {"theme.ogg", assettest::Ogg(2, 44100, 88200)},
                      {"hero.controller", R"({"layers": []})"},
                      {"town.navmesh", std::string("\x00\x01\x02", 3)},
                      {"broken.prefab", "{not json"}});
    }

    // The worker's result reaches the main thread at the next frame: wait for the worker, then step.
    template <class Pred>
    bool Settle(Pred&& done) {
        // Ten rounds bound the wait, so a result that never arrives fails the test. A load that is
        // already done costs no frame.
        for (int i = 0; i < 10 && !done(); ++i) {
            eng::AssetLoader::WaitIdle();
            world.Step();
        }
        return done();
    }

    test::TestWorld world;
    test::TempDir dir;
    test::TempDir app;
};

TEST_F(AssetBundleTest, NamesAnswerByPathFileNameOrStemIgnoringCase) {
    auto bundle = AssetBundle::LoadFromFile(Sample());
    ASSERT_TRUE(bundle);
    struct Case {
        const char* name;
        const char* entryContent;  // null: nothing answers
    };
    // A path without its extension, such as lua/Main, is neither a full path, a file name nor a
    // stem, so it finds nothing. A backslash in a request counts as a slash, so the last case
    // finds data/Skill.bytes.
    const Case cases[] = {
        {"Main", "print('main')"},
        {"main.LUA", "print('main')"},
        {"LUA/MAIN.lua", "print('main')"},
        {"lua/Main", nullptr},
        {"Main.lua.bytes", nullptr},
        {"", nullptr},
        {"skill.BYTES", "bytes-bytes"},  // the file-name rule before the stem rule
        {"Skill", "pb-bytes"},           // stems: the first entry in the file wins
        {"x", "x without extension"},    // a whole file name beats an earlier stem
        {"DATA\\Skill.bytes", "bytes-bytes"},
    };
    for (const Case& c : cases) {
        auto text = bundle->LoadAsset<eng::TextAsset>(c.name);
        if (!c.entryContent) {
            EXPECT_FALSE(text) << c.name;
            EXPECT_FALSE(bundle->Contains(c.name)) << c.name;
        } else {
            ASSERT_TRUE(text) << c.name;
            EXPECT_EQ(text->bytes(), c.entryContent) << c.name;
        }
    }
    EXPECT_TRUE(bundle->LoadAsset<eng::PrefabAsset>("effect/hit01.prefab"));
    EXPECT_TRUE(bundle->LoadAsset<eng::PrefabAsset>("BagPanel"));
}

TEST_F(AssetBundleTest, EachExtensionGivesItsKindOfAsset) {
    auto bundle = AssetBundle::LoadFromFile(Sample());
    ASSERT_TRUE(bundle);

    auto tex = bundle->LoadAsset<eng::Texture2D>("icon");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    // Pixels are four bytes each in rows from the top of the image, so pixel (2, 1) of a
    // three-wide image starts at byte (1 * 3 + 2) * 4 = 20.
    const auto& px = tex->GetPixels32();
    ASSERT_EQ(px.size(), 3u * 2u * 4u);
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 0], 2);  // pixel (2, 1) is (2, 1, 7, 255)
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 1], 1);
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 2], 7);

    auto wav = bundle->LoadAsset<eng::AudioClip>("hit");
    ASSERT_TRUE(wav);
    // 4000 frames at 8000 per second last 0.5 s; the Ogg clip below has 88200 at 44100, so 2 s.
    EXPECT_FLOAT_EQ(wav->length(), 0.5f);
    EXPECT_EQ(wav->channels(), 1);
    auto ogg = bundle->LoadAsset<eng::AudioClip>("theme");
    ASSERT_TRUE(ogg);
    EXPECT_FLOAT_EQ(ogg->length(), 2.0f);
    EXPECT_EQ(ogg->frequency(), 44100);

    auto controller = bundle->LoadAsset("hero");
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->GetAssetType(), AssetType::Controller);
    EXPECT_TRUE(std::dynamic_pointer_cast<eng::JsonAsset>(controller)->document().contains("layers"));

    auto nav = bundle->LoadAsset<eng::TextAsset>("town");
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->GetAssetType(), AssetType::NavMesh);
    EXPECT_EQ(nav->bytes().size(), 3u);

    test::LogCapture logs;
    EXPECT_FALSE(bundle->LoadAsset("broken"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "broken.prefab"));
    // One object per entry while it is in use.
    EXPECT_EQ(bundle->LoadAsset("icon"), tex);
}

TEST_F(AssetBundleTest, TemplatesBecomeSceneObjectsUnderTheirParent) {
    auto bundle = AssetBundle::LoadFromFile(Sample());
    auto prefab = bundle->LoadAsset<eng::PrefabAsset>("effect/hit01.prefab");
    ASSERT_TRUE(prefab);
    eng::GameObject* parent = eng::GameObject::Create("parent");
    // The offset makes local and world positions differ: the template's (1, 2, 3) stays the local
    // position, while the world x becomes 10 + 1 = 11.
    parent->transform()->SetPosition({10, 0, 0});
    eng::GameObject* hit = prefab->Instantiate(parent->transform());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->GetName(), "Hit01");
    EXPECT_EQ(hit->transform()->GetParent(), parent->transform());
    EXPECT_EQ(hit->transform()->GetLocalPosition(), eng::Vector3(1, 2, 3));
    EXPECT_EQ(hit->transform()->GetPosition(), eng::Vector3(11, 2, 3));

    eng::GameObject* panel = bundle->LoadAsset<eng::PrefabAsset>("BagPanel")->Instantiate();
    ASSERT_EQ(panel->transform()->Children().size(), 1u);
    EXPECT_EQ(panel->transform()->Children()[0]->gameObject()->GetName(), "Close");
}

TEST_F(AssetBundleTest, AsynchronousLoadsCompleteOnALaterFrame) {
    auto path = Sample();
    auto open = AssetBundle::LoadFromFileAsync(path);
    eng::AssetLoader::WaitIdle();  // even with the worker done, the result waits for a frame
    EXPECT_FALSE(open->isDone());
    ASSERT_TRUE(Settle([&] { return open->isDone(); }));
    auto bundle = open->assetBundle();
    ASSERT_TRUE(bundle);

    auto load = bundle->LoadAssetAsync("icon");
    eng::AssetLoader::WaitIdle();
    EXPECT_FALSE(load->isDone());
    ASSERT_TRUE(Settle([&] { return load->isDone(); }));
    auto tex = std::dynamic_pointer_cast<eng::Texture2D>(load->asset());
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(bundle->LoadAsset("icon"), load->asset());

    auto missing = bundle->LoadAssetAsync("nothing");
    // A name that does not exist also completes on a later frame and then carries a null asset, so
    // both outcomes reach the caller the same way.
    EXPECT_FALSE(missing->isDone());
    ASSERT_TRUE(Settle([&] { return missing->isDone(); }));
    EXPECT_FALSE(missing->asset());
}

TEST_F(AssetBundleTest, AFileLoadsOnceUntilUnloaded) {
    auto path = Sample();
    auto first = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(first);
    // Both assets are held across the unloads below: Unload(false) leaves them with their holders,
    // and Unload(true) on the second bundle does not reach assets the first one made.
    auto kept = first->LoadAsset<eng::TextAsset>("Main");
    auto released = first->LoadAsset<eng::TextAsset>("Skill");
    {
        test::LogCapture logs;
        EXPECT_FALSE(AssetBundle::LoadFromFile(path));
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, "already loaded"));
    }
    first->Unload(false);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_EQ(kept->bytes(), "print('main')");  // lives on with its holder
    auto second = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(second);
    // The second bundle makes its own Skill asset. Unload(true) releases that one and empties its
    // bytes although `again` still holds it.
    auto again = second->LoadAsset<eng::TextAsset>("Skill");
    second->Unload(true);
    EXPECT_TRUE(again->IsReleased());
    EXPECT_TRUE(again->bytes().empty());
    EXPECT_FALSE(released->IsReleased());
}

TEST_F(AssetBundleTest, FilesThatAreNotBundlesFailWithALog) {
    test::LogCapture logs;
    EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "missing.bundle"));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "plain.txt") << "not a zip";
    EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "plain.txt"));
    EXPECT_EQ(logs.Count("Unable to open archive file"), 2);

    auto open = AssetBundle::LoadFromFileAsync(dir / "plain.txt");
    ASSERT_TRUE(Settle([&] { return open->isDone(); }));
    EXPECT_FALSE(open->assetBundle());
}

TEST_F(AssetBundleTest, WriterRejectsUnsafeOrRepeatedEntriesAndIsRepeatable) {
    // Parent steps, absolute paths, empty or dot parts, backslashes, drive letters and the empty
    // name are all refused, and as checked below no file is left behind.
    for (const char* bad : {"../up.txt", "/abs.txt", "a//b.txt", "a/./b.txt", "a\\b.txt", "c:/x.txt", ""}) {
        auto result = BundleWriter::WriteEntries({{bad, "x"}}, dir / "bad.bundle");
        EXPECT_FALSE(result) << bad;
    }
    EXPECT_FALSE(BundleWriter::WriteEntries({{"a.txt", "1"}, {"a.txt", "2"}}, dir / "dup.bundle"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bundle"));

    dir.Write("content/ui/BagPanel.prefab", R"({"name": "BagPanel"})");
    dir.Write("content/lua/Main.lua", "return 1");
    dir.Write("content/empty/.keep", "");
    auto one = BundleWriter::WriteFolder(dir / "content", dir / "one.bundle");
    ASSERT_TRUE(one) << one.error;
    EXPECT_EQ(one.entries, 3u);
    ASSERT_TRUE(BundleWriter::WriteFolder(dir / "content", dir / "two.bundle"));
    // Writing the same folder twice must give the same bytes, so nothing that varies between runs
    // may enter the bundle.
    EXPECT_EQ(dir.Read("one.bundle"), dir.Read("two.bundle"));

    auto bundle = AssetBundle::LoadFromFile(dir / "one.bundle");
    ASSERT_TRUE(bundle);
    // The names come out sorted, not in the order the files were created, and relative to the
    // folder.
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"empty/.keep", "lua/Main.lua", "ui/BagPanel.prefab"}));
    EXPECT_TRUE(bundle->LoadAsset<eng::PrefabAsset>("bagpanel"));

    ASSERT_TRUE(BundleWriter::WriteEntries({}, dir / "empty.bundle"));
    auto empty = AssetBundle::LoadFromFile(dir / "empty.bundle");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetAllAssetNames().empty());
}

TEST_F(AssetBundleTest, BuiltInResourcesLoadByPathWithoutExtension) {
    app.Write("Resources/scp/3620font.txt", "abc");
    app.Write("Resources/font/3500font.fontsettings", R"({"size": 20})");
    auto text = eng::Resources::Load<eng::TextAsset>("scp/3620font");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "abc");
    EXPECT_EQ(eng::Resources::Load("SCP/3620FONT"), text);
    auto font = eng::Resources::Load("font/3500font");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetAssetType(), AssetType::Font);
    // The first and last names would reach the real file if simply joined to the resource folder,
    // so they show that the form of the name is checked.
    for (const char* bad : {"../Resources/scp/3620font", "/etc/passwd", "scp/nothing", "", "scp//3620font"})
        EXPECT_FALSE(eng::Resources::Load(bad)) << bad;

    // Unused ones are let go: a later load makes a new object.
    int id = text->GetInstanceID();
    text.reset();
    font.reset();
    EXPECT_GE(eng::Resources::UnloadUnusedAssets(), 2u);
    auto reloaded = eng::Resources::Load<eng::TextAsset>("scp/3620font");
    ASSERT_TRUE(reloaded);
    // Ids are compared instead of pointers, since a new object could sit at the freed address.
    EXPECT_NE(reloaded->GetInstanceID(), id);
    EXPECT_EQ(eng::Resources::UnloadUnusedAssets(), 0u);  // held
}

TEST_F(AssetBundleTest, ScenesOpenByNameFromLoadedBundles) {
    auto path =
        Write("scene_town.scene",
              {{"Town.scene",
                R"({"roots": [{"name": "Gate"}, {"name": "Well", "children": [{"name": "Rope"}]}]})"}});
    test::LogCapture logs;
    EXPECT_FALSE(eng::SceneLoader::LoadScene("Town"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "Town"));
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(eng::SceneLoader::LoadScene("Town"));
    EXPECT_EQ(eng::World::Instance().ActiveSceneName(), "Town");
    EXPECT_TRUE(eng::GameObject::Find("Gate"));
    EXPECT_TRUE(eng::GameObject::Find("Well/Rope"));
    EXPECT_TRUE(eng::SceneLoader::LoadScene("town.scene"));
}

}  // namespace

namespace {

// Overwrites the uncompressed size that a zip file's local and central headers give its entries.
void ClaimSize(const std::filesystem::path& file, std::uint32_t size) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    // Stream-buffer iterators read to the end without setting the stream's end-of-file state, so
    // the seek and write below still work on the same stream.
    std::string bytes((std::istreambuf_iterator<char>(io)), {});
    auto put = [&](std::size_t at) {
        // Zip fields are stored low byte first: 310 is 0x136 and becomes 36 01 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((size >> (8 * i)) & 0xff);
    };
    // The uncompressed size lies 22 bytes into a local header and 24 into a central one. Both are
    // changed alike, so the headers agree with each other and only the data contradicts them.
    for (std::size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4) put(at + 22);
    for (std::size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4) put(at + 24);
    io.seekp(0);
    io.write(bytes.data(), std::streamsize(bytes.size()));
}

// An entry whose header claims more than it holds fails without taking what it claims.
TEST_F(AssetBundleTest, EntriesThatClaimMoreThanTheyHoldFail) {
    const std::string text(300, 't');
    struct Case {
        std::uint32_t claim;
        const char* error;
    };
    // The first claim is ten bytes over the 300 held, so it shows when the data runs out. The
    // other two are refused for the size itself; the last is above 2^31, so its message also shows
    // that the number stays unsigned.
    const Case cases[] = {
        {300 + 10, "shorter than it claims"},
        {1610612736u, "claims 1610612736 bytes"},
        {0xF0000000u, "claims 4026531840 bytes"},
    };
    int n = 0;
    for (const Case& c : cases) {
        test::LogCapture logs;
        // Each case needs its own file, because no case unloads its bundle and a loaded path
        // cannot be opened again.
        auto path = Write("claim" + std::to_string(n++) + ".bundle", {{"a.bytes", text}});
        ClaimSize(path, c.claim);
        auto bundle = AssetBundle::LoadFromFile(path);
        ASSERT_TRUE(bundle) << c.claim;
        EXPECT_FALSE(bundle->LoadAsset("a")) << c.claim;
        EXPECT_TRUE(logs.Contains(c.error)) << c.claim;
    }
}

// Each pair of digits becomes one byte, so "504b" gives "PK". A last unpaired digit is dropped,
// and writing the bound as i + 1 keeps an empty input from wrapping below zero.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Written by Python's zipfile: "scripts\\Main.lua" compressed with LZMA (method 14, with an end
// marker) and "ui\\panel.txt" deflated, both named with Windows separators.
constexpr std::string_view kPythonLzmaZip =
    "504b03043f0002000e000048235e01a4b54a300000006400000010000000736372697074735c4d61696e2e6c7561090405"
    "005d0000800000381c89568c0b996039c24f9eacc14a131d0a879e6771897a3fc4a279d9f5e62fffff7d1c0000504b0304"
    "1400000008000048235e3c310ce60c0000000a0000000c00000075695c70616e656c2e7478742b48cc4bcd512849ad2801"
    "00504b01023f033f0002000e000048235e01a4b54a3000000064000000100000000000000000000000800100000000736372"
    "697074735c4d61696e2e6c7561504b010214031400000008000048235e3c310ce60c0000000a0000000c00000000000000"
    "0000000080015e00000075695c70616e656c2e747874504b0506000000000200020078000000940000000000";
// Written by Python's zipfile: "Main.lua" stored as it is, holding: return "intact"
constexpr std::string_view kPythonStoredZip =
    "504b03041400000000000048235e0b68ab900f0000000f000000080000004d61696e2e6c756172657475726e2022696e74"
    "61637422504b010214031400000000000048235e0b68ab900f0000000f0000000800000000000000000000008001000000"
    "004d61696e2e6c7561504b0506000000000100010036000000350000000000";

// Bundles as outside tools write them: LZMA entries read, and an entry named with '\\' is listed
// and found under '/'.
TEST_F(AssetBundleTest, ZipsFromOtherToolsReadWithLzmaAndWindowsSeparators) {
    auto path = dir / "python.bundle";
    std::ofstream(path, std::ios::binary) << FromHex(kPythonLzmaZip);
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"scripts/Main.lua", "ui/panel.txt"}));
    std::string main;
    for (int i = 0; i < 4; ++i) main += "print(\"hello from lzma\")\n";
    // Names from the listing are fed back as requests, so a name listed with '/' must also be one
    // that lookup accepts.
    for (const std::string& name : bundle->GetAllAssetNames()) {
        auto text = bundle->LoadAsset<eng::TextAsset>(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(text->bytes(), name == "ui/panel.txt" ? "panel text" : main) << name;
    }
    EXPECT_TRUE(bundle->LoadAsset<eng::TextAsset>("Main"));
    EXPECT_TRUE(bundle->VerifyAll());
    EXPECT_FALSE(bundle->IsDamaged());
}

// Entries are read to their end, so a changed byte is found by its CRC (stored or LZMA alike):
// the read fails, the bundle says it is damaged and the observer hears of it.
TEST_F(AssetBundleTest, AnEntryThatFailsItsCrcMarksTheBundleDamaged) {
    struct Case {
        const char* what;
        std::string zip;
        std::string damagedText;  // a run of bytes of the entry's data to change
        std::string entry;
    };
    // Each run of bytes lies in the entry's data and not in a header, so changing it leaves the
    // zip structure readable and the bundle still opens.
    const Case cases[] = {
        {"stored", FromHex(kPythonStoredZip), "intact", "Main.lua"},
        {"lzma", FromHex(kPythonLzmaZip), FromHex("9eacc14a"), "scripts/Main.lua"},
    };
    int heard = 0;
    AssetBundle::SetDamageObserver([&](AssetBundle&) { ++heard; });
    int n = 0;
    for (const Case& c : cases) {
        for (bool damage : {false, true}) {
            std::string bytes = c.zip;
            if (damage) {
                auto at = bytes.find(c.damagedText);
                ASSERT_NE(at, std::string::npos) << c.what;
                // Flipping one bit changes the byte but not the length: 'n' (0x6E) becomes 'N'
                // (0x4E), so the stored text reads "iNtact" and the sizes still match.
                bytes[at + 1] = static_cast<char>(bytes[at + 1] ^ 0x20);
            }
            auto path = dir / ("crc" + std::to_string(n++) + ".bundle");
            std::ofstream(path, std::ios::binary) << bytes;
            test::LogCapture logs;
            heard = 0;
            auto bundle = AssetBundle::LoadFromFile(path);
            ASSERT_TRUE(bundle) << c.what;
            EXPECT_EQ(bool(bundle->LoadAsset(c.entry)), !damage) << c.what << " damaged " << damage;
            EXPECT_EQ(bundle->IsDamaged(), damage) << c.what;
            // Checked before VerifyAll runs, so the count covers the load alone.
            EXPECT_EQ(heard, damage ? 1 : 0) << c.what;
            EXPECT_EQ(bundle->VerifyAll(), !damage) << c.what;
            // The message is asked for only in the stored case, as changed LZMA data can also fail
            // in decoding before a CRC is compared.
            if (damage && std::string_view(c.what) == "stored") {
                EXPECT_TRUE(logs.Contains("CRC error"));
            }
        }
    }
    // The observer refers to the local `heard`, so it is removed before that variable goes away.
    AssetBundle::SetDamageObserver(nullptr);
}

}  // namespace
