#pragma once
// A clean update flow for each test: temporary app and data folders, a local HTTP server with a
// server tree, a recording loading screen, and a host object to run the routines on.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/UpdateCheck.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

// Readable names when a comparison of states fails.
template <std::size_t N>
void PrintState(int value, const char* const (&names)[N], const char* unknown, std::ostream* os) {
    *os << (value >= 0 && value < int(N) ? names[value] : unknown) << " (" << value << ")";
}
inline void PrintTo(HotResManager::ePath value, std::ostream* os) {
    static const char* const names[] = {"ePath_None", "ePath_StreamingAssets", "ePath_PersistantDataPath",
                                        "ePath_NotFound"};
    PrintState(int(value), names, "ePath?", os);
}
inline void PrintTo(HotResManager::eDownStatus value, std::ostream* os) {
    static const char* const names[] = {"eDownStatus_None", "eDownStatus_Downloading", "eDownStatus_Finish"};
    PrintState(int(value), names, "eDownStatus?", os);
}
inline void PrintTo(HotResManager::eZipStatus value, std::ostream* os) {
    static const char* const names[] = {"eZipStatus_None", "eZipStatus_Wait", "eZipStatus_Zipping",
                                        "eZipStatus_Finish"};
    PrintState(int(value), names, "eZipStatus?", os);
}

namespace test {

class UpdateHost : public eng::Behaviour {};

/// Records what the update flow shows.
class RecordingScreen : public UpdateScreen {
  public:
    std::vector<std::string> tips;
    std::vector<float> progress;
    std::vector<std::pair<std::string, int>> boxes;  // every ShowMsgBox that took effect
    bool boxShowing = false;
    int selection = 0;
    bool showing = true;

    void SetTip(const std::string& text) override { tips.push_back(text); }
    void SetProgress(float ratio) override { progress.push_back(ratio); }
    void ShowMsgBox(const std::string& text, int nType) override {
        if (boxShowing) return;
        boxShowing = true;
        selection = 0;
        boxes.emplace_back(text, nType);
    }
    void HideMsgBox() override { boxShowing = false; }
    int GetMsgBoxSel() const override { return selection; }
    bool IsShowing() const override { return showing; }
    /// A tap on a button of the box.
    void Press(int button) {
        selection = button;
        boxShowing = false;
    }
    bool TipContains(std::string_view text) const {
        for (const auto& t : tips)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

/// One bundle of a test manifest.
struct BundleSpec {
    std::string name;
    int ver = 1;
    int pack = 0;
    int zip = 0;
    std::string content;  ///< the plain file
    int lday = 0;
    std::string type = "ui";
};

/// The MD5 of `bytes` as lower-case hex, made here rather than by the code under test.
inline std::string Md5Of(std::string_view bytes) {
    unsigned char digest[16];
    std::size_t size = 0;
    if (EVP_Q_digest(nullptr, "MD5", nullptr, bytes.data(), bytes.size(), digest, &size) != 1)
        return "md5 failed";
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

/// The compressed form of `plain`, as the packer makes it.
inline std::string Compress(const TempDir& scratch, const std::string& plain) {
    auto in = scratch.Write("compress/in.bin", plain);
    auto out = scratch / "compress/out.zip";
    if (!ZIPWrapper::CompressFileLZMA(in.string(), out.string())) throw std::runtime_error("cannot compress");
    return scratch.Read("compress/out.zip");
}

class UpdateFixture : public ::testing::Test {
  protected:
    TempDir app{"vorupd-app"};
    TempDir data{"vorupd-data"};
    TempDir serverTree{"vorupd-srv"};
    TempDir scratch{"vorupd-tmp"};
    TestWorld world{0.1};
    TestHttpServer server;
    RecordingScreen screen;
    UpdateContext ctx;
    bool handedOver = false;
    std::vector<std::tuple<int, std::string, int, std::string>> notices;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    void SetUp() override {
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
        eng::Application::appDir = app.path();
        eng::Application::dataDir = data.path();
        std::filesystem::create_directories(app / "StreamingAssets");
        HotResManager::Reset();
        ZIPWrapper::Reset();
        eng::Prefs::DeleteAll();
        server.ServeFolder(serverTree.path());
        auto* go = eng::GameObject::Create("host");
        ctx.host = go->AddComponent<UpdateHost>();
        ctx.loadingUI = &screen;
        ctx.versionUrl = [this](int i) {
            return UpdateContext::WithTimeSuffix(server.Url(fmt::format("/v{0}/version.xml", i + 1)));
        };
        // Stall rules run on real time, five times faster, so stalls are seen quickly while
        // a healthy loopback transfer always has a second or more to show progress.
        ctx.stallClock = [this] {
            return 5.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        ctx.hooks.Go = [this] { handedOver = true; };
        ctx.hooks.OnDownloadFinish = [this](int r, const std::string& t, int p, const std::string& n) {
            notices.emplace_back(r, t, p, n);
        };
    }

    void TearDown() override {
        eng::WebRequest::Shutdown();
        ZIPWrapper::Reset();
        HotResManager::Reset();
    }

    /// Steps frames (pausing a little so the network moves) until `pred` or a real-time limit.
    template <class Pred>
    bool RunUntil(Pred&& pred, double seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    /// The manifest text for these bundles, with mirror attributes for `mirrors` (URL prefixes).
    std::string ManifestXml(const std::vector<BundleSpec>& bundles, const std::vector<std::string>& mirrors,
                            const std::string& rootExtra = {}, const std::string& extraEntries = {}) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root ver=\"7\"";
        const char* names[] = {"url", "url2", "url3"};
        for (std::size_t i = 0; i < mirrors.size() && i < 3; ++i)
            xml += fmt::format(" {0}=\"{1}\"", names[i], server.Url(mirrors[i]));
        xml += " " + rootExtra + ">\n" + extraEntries;
        for (const auto& b : bundles) {
            std::string md5 = Md5Of(b.content);
            std::string md5zip = b.zip > 0 ? Md5Of(Compress(scratch, b.content)) : "";
            xml += fmt::format(
                "  <file name=\"{0}\" type=\"{1}\" pack=\"{2}\" zip=\"{3}\" md5=\"{4}\" md5zip=\"{5}\" "
                "size=\"{6}\" "
                "ver=\"{7}\"{8}/>\n",
                b.name, b.type, b.pack, b.zip, md5, md5zip, b.content.size(), b.ver,
                b.lday > 0 ? fmt::format(" lday=\"{0}\"", b.lday) : "");
        }
        return xml + "</root>\n";
    }

    /// Puts the bundles' files under each mirror folder of the server tree.
    void PublishBundles(const std::vector<BundleSpec>& bundles, const std::vector<std::string>& mirrors) {
        for (const auto& m : mirrors)
            for (const auto& b : bundles)
                serverTree.Write(m.substr(1) + b.name + (b.zip ? ".zip" : ""),
                                 b.zip ? Compress(scratch, b.content) : b.content);
    }

    /// Remote manifest at all three version URLs, plus the bundles on the mirrors.
    void PublishRemote(const std::vector<BundleSpec>& bundles,
                       const std::vector<std::string>& mirrors = {"/m1/"}, const std::string& rootExtra = {},
                       const std::string& extraEntries = {}) {
        std::string xml = ManifestXml(bundles, mirrors, rootExtra, extraEntries);
        for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), xml);
        PublishBundles(bundles, mirrors);
    }

    /// The built-in manifest and files (compressed ones as ".zip").
    void PublishBuiltIn(const std::vector<BundleSpec>& bundles, const std::string& channel = {}) {
        std::string xml = "<root>\n" + channel;
        for (const auto& b : bundles) {
            xml += fmt::format("  <file name=\"{0}\" type=\"{1}\" pack=\"{2}\" zip=\"{3}\" ver=\"{4}\"/>\n",
                               b.name, b.type, b.pack, b.zip, b.ver);
            app.Write("StreamingAssets/" + b.name + (b.zip ? ".zip" : ""),
                      b.zip ? Compress(scratch, b.content) : b.content);
        }
        app.Write("StreamingAssets/version.xml", xml + "</root>\n");
    }

    void StartCheck() { ctx.host->StartRoutine(ctx.LoadVersionRemote()); }

    bool RunCheck(double seconds = 20) {
        StartCheck();
        return RunUntil([&] { return handedOver || ctx.checkFailed; }, seconds) && handedOver;
    }

    HotResManager::Item& ItemOf(const std::string& name) {
        auto* item = HotResManager::items_.Find(name);
        if (!item) throw std::runtime_error("no item " + name);
        return *item;
    }
};

}  // namespace test
