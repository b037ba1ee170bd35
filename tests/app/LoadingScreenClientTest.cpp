// The client's own loading screen as the update check drives it (through the screen the
// composition hands it), drawn off-screen at three screen sizes: where each part lands and what
// the pixels show.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Composition.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/gl/DrawingSession.hpp"
#include "engine/render/gl/SceneDump.hpp"
#include "src/core/Bootstrap.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using nlohmann::json;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float top() const { return y + h; }
    bool Overlaps(const Box& o) const { return x < o.right() && o.x < right() && y < o.top() && o.y < top(); }
    bool Inside(const Box& o) const {
        return x >= o.x - 0.5f && y >= o.y - 0.5f && right() <= o.right() + 0.5f && top() <= o.top() + 0.5f;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.x << "," << b.y << "," << b.w << "," << b.h << "]";
}

// The widgets of the dump by object name; a name used twice (the captions) keeps every one.
std::vector<std::pair<std::string, json>> Widgets(const json& dump) {
    std::vector<std::pair<std::string, json>> out;
    for (const json& w : dump.at("ui")) out.emplace_back(w.at("object").get<std::string>(), w);
    return out;
}

Box RectOf(const json& w) {
    const json& r = w.at("screenRect");
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

// Text is drawn white or in its markup's bright colours; the screen's pictures are dark.
bool Lit(const eng::gl::Image& image, int x, int y, bool anyColour) {
    const auto p = image.At(x, y);
    return anyColour ? std::max({p.r, p.g, p.b}) > 180 : p.r > 170 && p.g > 170 && p.b > 170;
}

// The lit pixels inside a box, as the box around them (w = 0 when none is lit).
Box LitArea(const eng::gl::Image& image, const Box& b, bool anyColour = false) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int y = std::max(0, int(b.y)); y < std::min(image.height, int(b.top())); ++y)
        for (int x = std::max(0, int(b.x)); x < std::min(image.width, int(b.right())); ++x)
            if (Lit(image, x, y, anyColour)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
}

constexpr const char* kDownloadTip = "正在更新资源：95.0% (37.75K/39.73K)";
// The questions the update check asks in the box, with its buttons and the lines each takes.
struct Question {
    const char* what;
    const char* text;
    int type;
    int lines;
};
constexpr Question kQuestions[] = {
    {"mobile data", "当前未使用Wifi，需更新资源才能进游戏，是否使用手机流量下载资源？[00FF00](约39.73K)", 2,
     2},
    {"bad network", "网络环境不佳，更新资源失败，请检查网络！", 1, 1},
    {"storage full",
     "[E71F19]剩余存储空间不足39.73K！[-]\n请清理存储空间后，再进入游戏。\n[8CFF68]"
     "提示：删除垃圾文件等可清理存储空间。[-]",
     1, 3},
};

struct Shown {
    json dump;
    eng::gl::Image picture;
};

// Steps the engine n more frames on the manual clock.
void Frames(int n) {
    eng::Engine& engine = eng::Engine::Instance();
    engine.Run({.fixedDt = 0.05, .maxFrames = engine.FramesRun() + n});
}

class LoadingScreenClient : public ::testing::Test {
  protected:
    test::TempDir dir{"vorloadscreen"};

    // Starts the client's services at a screen size, makes the loading screen as start-up does,
    // lets `drive` act on it as the update check would, draws a few frames, and then lets
    // `after` look at the screen once more (with the pictures and the dump taken).
    Shown Show(int width, int height, const std::function<void(UpdateScreen&)>& drive,
               const std::function<void(UpdateScreen&, const Shown&)>& after = {}) {
        test::LogCapture quiet;
        eng::Engine::Reset();
        app::ClientOptions o;
        o.dataDir = (dir / "data").string();
        o.screenWidth = width;
        o.screenHeight = height;
        std::filesystem::create_directories(o.dataDir);
        eng::Application::dataDir = o.dataDir;
        eng::Screen::width = width;
        eng::Screen::height = height;
        Shown shown;
        if (!app::StartServices(o)) {
            ADD_FAILURE() << "services did not start";
            return shown;
        }
        {
            eng::GameObject* host = eng::GameObject::Create("host");
            host->SetActive(false);  // the update check itself does not run here
            UpdateScreen* screen = Bootstrap::GetHooks().makeLoadingScreen(*host->AddComponent<Bootstrap>());
            auto drawing = eng::gl::DrawingSession::Start({.width = width, .height = height});
            Frames(2);
            drive(*screen);
            Frames(2);
            shown.dump = eng::gl::DumpScene();
            shown.picture = drawing->LastFrame();
            if (after) after(*screen, shown);
        }
        eng::Engine::Reset();
        app::StopServices();
        return shown;
    }
};

// Screen sizes with the virtual height the UI is laid out for there: 720 in landscape, the
// portrait height times (1280 div width), and a wide portrait screen's own height.
struct Size {
    int width, height, virtualHeight;
    float scale() const { return float(height) / float(virtualHeight); }  // pixels per virtual pixel
};
constexpr Size kSizes[] = {{1280, 720, 720}, {1920, 1080, 720}, {720, 1280, 1280}, {1440, 2560, 2560}};

TEST_F(LoadingScreenClient, PictureTipAndBarFillTheirPlacesAndTheTipReadsOnOneLine) {
    for (const Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const Shown shown = Show(s.width, s.height, [](UpdateScreen& screen) {
            screen.SetTip(kDownloadTip);
            screen.SetProgress(0.95f);
        });
        Box picture, tip, bar, percent;
        std::string percentText;
        for (const auto& [name, w] : Widgets(shown.dump)) {
            if (name == "Picture") picture = RectOf(w);
            if (name == "Tip") tip = RectOf(w);
            if (name == "Progress") bar = RectOf(w);
            if (name == "Percent") percent = RectOf(w), percentText = w.at("text");
        }
        const Box screen{0, 0, float(s.width), float(s.height)};
        EXPECT_TRUE(screen.Inside(picture)) << "the picture covers the screen: " << picture;
        // A wide band for the tip, the bar across the bottom, the percentage on the bar.
        EXPECT_GT(tip.w, 0.8f * s.width) << tip;
        EXPECT_GT(bar.w, 0.8f * s.width) << bar;
        EXPECT_LT(bar.y, 0.1f * s.height) << bar;
        EXPECT_GT(bar.y, 0.f) << bar;
        EXPECT_FALSE(tip.Overlaps(bar)) << tip << " " << bar;
        EXPECT_GT(tip.y, bar.top() - 0.5f) << "the tip stands above the bar";
        EXPECT_TRUE(percent.Inside(bar)) << percent << " in " << bar;
        EXPECT_EQ(percentText, "95%");
        // The bar is lit green for 95% of its length (along its middle row, beside the text).
        int green = 0;
        const int row = int(bar.y + bar.h * 0.2f);
        for (int x = int(bar.x); x < int(bar.right()); ++x) {
            const auto p = shown.picture.At(x, row);
            green += p.g > 150 && p.r < 150 && p.b < 150;
        }
        EXPECT_NEAR(float(green) / bar.w, 0.95f, 0.02f) << green << " of " << bar.w;
        // The tip is drawn in one line inside its band: its lit pixels are one font high (26
        // virtual pixels, scaled to the screen) and end before the band does.
        const float scale = s.scale();
        const Box text = LitArea(shown.picture, tip);
        ASSERT_GT(text.w, 0) << "the tip shows";
        EXPECT_LT(text.h, 1.5f * 26 * scale) << "one line: " << text;
        EXPECT_LT(text.right(), tip.right() - 26 * scale) << "not cut at the band's end: " << text;
        EXPECT_GT(text.w, 10 * 26 * scale) << "the whole text: " << text;
    }
}

TEST_F(LoadingScreenClient, EachQuestionIsCentredOverADimmedScreenWithCaptionedButtonsBelowItsText) {
    for (const Question& q : kQuestions)
        for (const Size s : kSizes) {
            SCOPED_TRACE(std::string(q.what) + " at " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
            int choice = -1;
            bool stillShown = true;
            const Shown shown = Show(
                s.width, s.height,
                [&](UpdateScreen& screen) {
                    screen.SetTip(kDownloadTip);
                    screen.ShowMsgBox(q.text, q.type);
                },
                [&](UpdateScreen& screen, const Shown& shown) {
                    // A tap in the middle of the first button answers 1 and puts the box away.
                    for (const auto& [name, w] : Widgets(shown.dump))
                        if (name == "Button1") {
                            const Box b = RectOf(w);
                            eng::InputEvent tap;
                            tap.kind = eng::InputEvent::Kind::Touch;
                            tap.hasPosition = true;
                            tap.position = {b.x + b.w / 2, b.y + b.h / 2};
                            tap.time = eng::Time::time;
                            eng::Input::Queue(tap);
                            tap.phase = eng::TouchPhase::Ended;
                            tap.time = eng::Time::time + 0.05;
                            eng::Input::Queue(tap);
                        }
                    Frames(3);
                    choice = screen.GetMsgBoxSel();
                    stillShown = eng::GameObject::Find("LoadingScreen/MsgBox") != nullptr;
                });
            Box dim, frame, text, tip, button[2];
            int buttons = 0;
            std::vector<std::pair<std::string, Box>> captions;
            for (const auto& [name, w] : Widgets(shown.dump)) {
                if (name == "Dim") dim = RectOf(w);
                if (name == "Frame") frame = RectOf(w);
                if (name == "Text") text = RectOf(w);
                if (name == "Tip") tip = RectOf(w);
                if (name == "Button1") button[0] = RectOf(w), ++buttons;
                if (name == "Button2") button[1] = RectOf(w), ++buttons;
                if (name == "Caption") captions.emplace_back(w.at("text"), RectOf(w));
            }
            const Box screen{0, 0, float(s.width), float(s.height)};
            EXPECT_TRUE(screen.Inside(dim)) << dim;
            EXPECT_NEAR(frame.x + frame.w / 2, s.width / 2.f, 1.f) << frame;
            EXPECT_NEAR(frame.y + frame.h / 2, s.height / 2.f, 1.f) << frame;
            EXPECT_TRUE(frame.Inside(screen)) << frame;
            EXPECT_TRUE(text.Inside(frame)) << text << " in " << frame;
            ASSERT_EQ(buttons, q.type);
            for (int i = 0; i < q.type; ++i) {
                EXPECT_TRUE(button[i].Inside(frame)) << button[i];
                EXPECT_FALSE(button[i].Overlaps(text)) << button[i] << " " << text;
            }
            if (q.type == 2) {
                EXPECT_FALSE(button[0].Overlaps(button[1]));
                // The first (confirm) button on the right, the second (cancel) on the left.
                EXPECT_GT(button[0].x, button[1].right());
            } else {
                EXPECT_NEAR(button[0].x + button[0].w / 2, s.width / 2.f, 1.f) << "one button, centred";
            }
            ASSERT_EQ(captions.size(), std::size_t(q.type));
            for (int i = 0; i < q.type; ++i) {
                const char* want = i == 0 ? "确定" : "取消";
                const auto it = std::find_if(captions.begin(), captions.end(),
                                             [&](const auto& c) { return c.second.Inside(button[i]); });
                ASSERT_NE(it, captions.end()) << "button " << i + 1 << " has a caption";
                EXPECT_EQ(it->first, want);
                EXPECT_GT(LitArea(shown.picture, button[i]).w, 20 * s.scale()) << "its caption shows";
            }
            // The question is drawn inside the box in as many lines as it needs (24 virtual
            // pixels a line, the lines a little apart); the dim covers the tip under the box.
            const Box question = LitArea(shown.picture, text, true);
            const float font = 24 * s.scale();
            EXPECT_GT(question.h, (float(q.lines - 1) * 1.0f + 0.5f) * font) << question;
            EXPECT_LT(question.h, (float(q.lines - 1) * 1.6f + 1.3f) * font) << question;
            EXPECT_EQ(LitArea(shown.picture, tip).w, 0) << "the dim covers the tip";
            EXPECT_EQ(choice, 1);
            EXPECT_FALSE(stillShown);
        }
}

}  // namespace
