// Bundles and manifests written by the packing tool's code, read back by the client's code.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "src/resources/BuiltInCatalogue.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "src/resources/VersionManifest.hpp"
#include "tests/resources/HotResTestSupport.hpp"

namespace {

using hotrestest::Prefab;
using HR = HotResManager;
namespace fs = std::filesystem;

// Packs small bundles through ManifestBuilder and checks that the client's readers get the same
// data back. The fixture's SetUp writes four bundles and a JSON description into a temporary
// folder. A test may edit that JSON, then calls Build, which writes it to disk and produces the
// server manifest under work and the built-in set under the application's StreamingAssets. Tests
// then compare both outputs with the packed bundles or load them through HotResManager. The last
// two tests hand literal text to the parsers and need no fixture.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Makes a new Ed25519 key on each call, so no test can depend on fixed key or signature bytes. The
// null cipher and password arguments leave the PEM text unencrypted.
std::string NewPemKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &raw);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the bytes must be copied
    // before bio is freed on return.
    return std::string(data, std::size_t(size));
}

// Checks the signature with OpenSSL directly instead of the packer's code, so a mistake in signing
// cannot hide itself. A key that OpenSSL rejects and a signature that does not match both give
// false.
bool Verify(const std::string& publicKeyHex, const std::string& message, const std::string& signatureHex) {
    auto unhex = [](const std::string& hex) {
        std::vector<unsigned char> out;
        // Two digits make one byte, so "0aff" becomes 0x0a, 0xff. An odd last character is
        // dropped, and std::stoi throws on a pair that does not start like a number.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back((unsigned char)std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    auto pub = unhex(publicKeyHex);
    auto sig = unhex(signatureHex);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must stay null and the whole message
    // goes through the one-shot EVP_DigestVerify.
    if (!key || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

class BundlePackerTest : public hotrestest::HotResFixture {
  protected:
    void SetUp() override {
        HotResFixture::SetUp();
        Pack("pb", {{"Skill.bytes", "skill-table"}});
        Pack("lua", {{"Main.lua", "return 'main'"}});
        Pack("ui_bag", {{"BagPanel.prefab", Prefab("BagPanel")}});
        Pack("model_wolf", {{"wolf.prefab", Prefab("Wolf")}});
        // The entries differ on purpose: pb is built in at its server version, lua is built in at
        // 4 while the server has 5, ui_bag is zipped, and model_wolf is not built in. Tests
        // address them by position, so keep their order.
        content = {
            {"ver", 7},
            {"mirrors", {"http://cdn1/res/", "http://cdn2/res/"}},
            {"downshowsize", 1.5},
            {"channel",
             {{"name", "com.taldrum.vorlandistest"},
              {"ver", 3},
              {"url", "http://get/app"},
              {"builtinVer", 2}}},
            {"abcode", "hash"},
            {"bundles",
             {{{"name", "pb"}, {"ver", 4}, {"builtin", true}},
              {{"name", "lua"}, {"ver", 5}, {"builtin", true}, {"builtinVer", 4}},
              {{"name", "ui_bag"}, {"type", "ui"}, {"zip", 1}, {"ver", 2}, {"builtin", true}},
              {{"name", "model_wolf"}, {"type", "model"}, {"pack", 2}, {"ver", 1}, {"lday", 7}}}},
        };
    }

    // A failed ASSERT_TRUE returns from this helper only, so SetUp goes on packing; gtest then
    // skips the test body because a fatal failure was recorded.
    void Pack(const std::string& name, hotrestest::Entries entries) {
        auto result = eng::BundleWriter::WriteEntries(std::move(entries), work / "bundles" / name);
        ASSERT_TRUE(result) << result.error;
    }

    // Writes the current content anew each time, so an edit takes effect at the next call. It
    // returns the result without asserting, because some tests expect a failure. With an empty
    // key, neither the key file nor the public key output is set.
    ManifestBuilder::Result Build(const std::string& key = {}) {
        work.Write("content.json", content.dump());
        ManifestBuilder::Options options;
        options.content = work / "content.json";
        options.bundleDir = work / "bundles";
        options.remoteOut = work / "server/version.xml";
        options.builtinDir = app / "StreamingAssets";
        if (!key.empty()) {
            options.keyFile = work.Write("manifest.key", key);
            options.publicKeyOut = work / "manifest.pub";
        }
        return ManifestBuilder::Build(options);
    }

    test::TempDir work;
    nlohmann::json content;
};

TEST_F(BundlePackerTest, ManifestsCarrySizesDigestsAndAValidSignature) {
    auto result = Build(NewPemKey());
    ASSERT_TRUE(result) << result.error;

    std::string remoteXml = work.Read("server/version.xml");
    std::string error;
    auto remote = BuiltInCatalogue::ParseManifest(remoteXml, error);
    ASSERT_TRUE(remote) << error;
    ASSERT_EQ(remote->bundles.size(), 4u);
    ASSERT_EQ(remote->channels.size(), 1u);
    EXPECT_EQ(remote->channels[0].ver, "3");
    EXPECT_EQ(remote->channels[0].url, "http://get/app");
    for (const HR::Item& item : remote->bundles) {
        std::string plain = work.Read("bundles/" + item.name);
        // Size and md5 describe the unpacked bundle even when it is zipped; md5zip alone covers
        // the archive.
        EXPECT_EQ(item.size, std::int32_t(plain.size())) << item.name;
        EXPECT_EQ(item.md5, ManifestBuilder::Md5Hex(Bytes(plain))) << item.name;
        if (item.zipType > 0)
            EXPECT_EQ(item.md5zip,
                      ManifestBuilder::Md5Hex(Bytes(work.Read("bundles/" + item.name + ".zip"))));
        else
            EXPECT_EQ(item.md5zip, "");
    }
    // The SHA-256 of the file the mirrors serve: the compressed one for a zipped bundle.
    auto sha256 = [](const std::string& bytes) {
        unsigned char digest[32];
        std::size_t size = 0;
        EVP_Q_digest(nullptr, "SHA256", nullptr, bytes.data(), bytes.size(), digest, &size);
        std::string hex;
        // Padding to two digits matters: byte 10 must give "0a", not "a".
        for (std::size_t i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
        return hex;
    };
    auto parsed = VersionManifest::ParseRemote(remoteXml, "p", error);
    ASSERT_TRUE(parsed) << error;
    for (const auto& entry : parsed->bundles) {
        const HR::Item& item = entry.item;
        EXPECT_EQ(item.sha256, sha256(work.Read("bundles/" + item.name + (item.zipType > 0 ? ".zip" : ""))))
            << item.name;
    }
    EXPECT_EQ(remote->bundles[3].pack, 2);
    EXPECT_EQ(remote->bundles[3].type, "model");
    EXPECT_NE(remoteXml.find("url2=\"http://cdn2/res/\""), std::string::npos);
    EXPECT_NE(remoteXml.find("lday=\"7\""), std::string::npos);

    std::string signature = work.Read("server/version.xml.sig");
    // A signature has 64 bytes and a public key 32, so their hex forms have 128 and 64 digits,
    // with no newline after them.
    EXPECT_EQ(signature.size(), 128u);
    std::string publicKey = work.Read("manifest.pub");
    EXPECT_EQ(publicKey.size(), 64u);
    EXPECT_TRUE(Verify(publicKey, remoteXml, signature));
    // One added space must break the signature, which covers the manifest's exact bytes.
    EXPECT_FALSE(Verify(publicKey, remoteXml + " ", signature));

    // The built-in side: only the built-in bundles, at their built-in versions, under mapped names.
    auto codes = BuiltInCatalogue::ParseABCode(app.Read("StreamingAssets/abcode.txt"));
    // Checked before the lookups below, since operator[] would add an empty entry for a missing
    // name.
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_TRUE(codes.contains("ui_bag.zip"));
    EXPECT_EQ(app.Read("StreamingAssets/" + codes["pb"]), work.Read("bundles/pb"));
    EXPECT_EQ(app.Read("StreamingAssets/" + codes["ui_bag.zip"]), work.Read("bundles/ui_bag.zip"));
    auto builtin = BuiltInCatalogue::ParseManifest(app.Read("StreamingAssets/version.xml"), error);
    ASSERT_TRUE(builtin) << error;
    ASSERT_EQ(builtin->bundles.size(), 3u);
    EXPECT_EQ(builtin->bundles[1].name, "lua");
    // lua's builtinVer of 4 wins over its ver of 5, as the channel's 2 does over 3 below.
    EXPECT_EQ(builtin->bundles[1].ver, 4);
    EXPECT_EQ(builtin->channels[0].ver, "2");
}

TEST_F(BundlePackerTest, AHexSeedKeySignsToo) {
    // Besides PEM, a key may be 64 hex digits, a 32-byte seed; the newline at the end must not
    // spoil it.
    auto result = Build(std::string(64, 'a') + "\n");
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(Verify(work.Read("manifest.pub"), work.Read("server/version.xml"),
                       work.Read("server/version.xml.sig")));
    auto bad = Build("not a key");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error.find("neither a PEM"), std::string::npos);
}

TEST_F(BundlePackerTest, TheBuildWithoutHotUpdateReadsEveryBuiltInBundle) {
    ASSERT_TRUE(Build());
    eng::Settings::Instance().Set("use_hot_bundle", false);
    EXPECT_FALSE(HR::UseHotBundle());
    ASSERT_TRUE(HR::PrepareBuiltInBundles());
    EXPECT_EQ(HR::items_.size(), 3u);
    EXPECT_EQ(HR::items_.Find("pb")->path, HR::ePath_StreamingAssets);
    EXPECT_TRUE(HR::Pb_);
    EXPECT_TRUE(HR::Lua_);
    EXPECT_EQ(HR::ReadPb("Skill"), "skill-table");
    EXPECT_EQ(HR::ReadLua("Main"), "return 'main'");
    // The compressed one is unpacked from the built-in archive when first needed.
    EXPECT_FALSE(data.Exists("ui_bag"));
    // Reading the panel is what triggers the unpacking, so the file's absence has to be checked
    // first.
    ASSERT_TRUE(HR::ReadUI("UI/Bag/BagPanel"));
    EXPECT_EQ(data.Read("ui_bag"), work.Read("bundles/ui_bag"));
    EXPECT_FALSE(HR::items_.ContainsKey("model_wolf"));
}

TEST_F(BundlePackerTest, ContentMistakesAreReported) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"unsafe name", [](nlohmann::json& c) { c["bundles"][0]["name"] = "../pb"; }, "bad bundle name"},
        {"missing file", [](nlohmann::json& c) { c["bundles"][0]["name"] = "ui_none"; }, "cannot read"},
        {"twice", [](nlohmann::json& c) { c["bundles"][1]["name"] = "pb"; }, "listed twice"},
        {"letter case", [](nlohmann::json& c) { c["bundles"][1]["name"] = "PB"; },
         "differ only in letter case"},
        {"mirrors",
         [](nlohmann::json& c) {
             c["mirrors"] = {"a", "b", "c", "d"};
         },
         "at most 3 mirrors"},
        {"abcode",
         [](nlohmann::json& c) {
             // Replaces the "hash" setting with explicit codes per bundle; this one would lead out
             // of the built-in folder.
             c["abcode"] = {{"pb", "../up"}};
         },
         "bad code"},
    };
    // Each case starts from this copy, so one mistake never carries over into the next.
    nlohmann::json good = content;
    for (const Case& c : cases) {
        content = good;
        c.spoil(content);
        auto result = Build();
        EXPECT_FALSE(result) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(BuiltInCatalogueTest, NameMapLinesSplitIntoExactlyTwoParts) {
    test::LogCapture logs;
    auto codes =
        BuiltInCatalogue::ParseABCode("\xEF\xBB\xBFpb,1a2b\r\nlua,3c4d\nbad\na,b,c\nevil,../x\n\n,x\n");
    // The byte order mark and carriage return are stripped. "bad" has one part and "a,b,c" three,
    // so both are dropped, and "../x" is refused with an error. ",x" has two parts and stays,
    // under an empty name.
    EXPECT_EQ(codes, (std::map<std::string, std::string>{{"pb", "1a2b"}, {"lua", "3c4d"}, {"", "x"}}));
    EXPECT_TRUE(logs.Contains("pb -- 1a2b"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "../x"));
}

TEST(BuiltInCatalogueTest, ManifestsWithoutRootOrWithStrayTextAreRefused) {
    std::string error;
    EXPECT_FALSE(BuiltInCatalogue::ParseManifest("<other/>", error));
    EXPECT_FALSE(BuiltInCatalogue::ParseManifest("<root>text<file name='a'/></root>", error));
    EXPECT_FALSE(BuiltInCatalogue::ParseManifest("<root", error));
    auto m = BuiltInCatalogue::ParseManifest(
        "<root><!-- c --><file name='a' pack='x' ver=' 3'/><file type='channel' name='p' "
        "ver='1'/><file/></root>",
        error);
    ASSERT_TRUE(m) << error;
    // The nameless file entry is skipped and the channel entry goes to channels, which leaves only
    // a.
    ASSERT_EQ(m->bundles.size(), 1u);
    // Text that is no number reads as 0, while the space before the 3 is tolerated.
    EXPECT_EQ(m->bundles[0].pack, 0);
    EXPECT_EQ(m->bundles[0].ver, 3);
    EXPECT_EQ(m->channels.size(), 1u);
}

}  // namespace
