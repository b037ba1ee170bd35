/*
 * Builds and runs the start-up loading screen. CreateDefault assembles the widget tree while its
 * root is inactive, then activates it, so Awake finds the references set when it sizes the root,
 * wires the buttons and fits the picture. Update then runs the logo phase, switches on the logic
 * object, refreshes the percentage and rotates pictures from the downloaded resources. The update
 * flow acts through ScreenFittingView, which forwards to the screen and does nothing without one.
 * A message box answer travels back through m_nMsgBoxSel, which button clicks set and the view
 * reads.
 */
#include "src/ui/LoadingScreen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/ui/UIEvents.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/util/Helper.hpp"

namespace fs = std::filesystem;

namespace {

// Goes through the whole subtree as it stands at the call; children attached later keep their own
// layer.
void SetLayerRecursive(eng::GameObject* go, int layer) {
    go->SetLayer(layer);
    for (eng::Transform* child : go->transform()->Children()) SetLayerRecursive(child->gameObject(), layer);
}

// Flushes after each line, because standard output is usually block-buffered when it goes to a
// pipe or file and the status would show up late.
void Echo(const ScreenFitting& screen, const std::string& prefix, const std::string& text) {
    if (!screen.echoToStdout) return;
    std::printf("%s%s\n", prefix.c_str(), text.c_str());
    std::fflush(stdout);
}

}  // namespace

// The engine's UI types are registered before this type. Of the screen's fields, these three are
// reachable by name through the registry.
void ScreenFitting::Register() {
    eng::RegisterUITypes();
    auto& info = eng::TypeRegistry::Instance().Register<ScreenFitting>("ScreenFitting");
    info.fields["hasFadeLogo"] = eng::FieldOf(&ScreenFitting::hasFadeLogo);
    info.fields["loadingPicList"] = eng::FieldOf(&ScreenFitting::loadingPicList);
    info.fields["loadingPicChangeInterval"] = eng::FieldOf(&ScreenFitting::loadingPicChangeInterval);
}

// Integer division picks the case: height / width is nonzero once the height reaches the width, so
// a square counts as portrait. For 640x1136, 1280 / 640 = 2 gives 2272; for 1920x1080 the quotient
// is 0 and the result is 720. The width test also prevents a division by zero.
int ScreenFitting::VirtualHeight(int screenWidth, int screenHeight) {
    // A portrait screen wider than 1280 pixels would get 0 (1280 div width): its pixels are
    // kept as they are instead, as for every portrait screen from 641 to 1280 pixels wide.
    if (screenWidth > 0 && screenHeight / screenWidth != 0)
        return std::max(1, 1280 / screenWidth) * screenHeight;
    return 720;
}

// Screens up to 16:9 get 1280x720. A wider one is scaled to a height of 720 and its width rounded
// up by the extra 1: 2400x1080 gives 2400 / 1.5 + 1 = 1601, and 1601 * 720 / 1280 = 900 for the
// height.
std::pair<int, int> ScreenFitting::PictureSize(int screenWidth, int screenHeight) {
    int width = 1280;
    if (screenHeight > 0 && static_cast<float>(screenWidth) / static_cast<float>(screenHeight) > 1.7777778f)
        width =
            static_cast<int>(static_cast<float>(screenWidth) / (static_cast<float>(screenHeight) / 720.f)) +
            1;
    return {width, width * 720 / 1280};
}

namespace {

// The built-in screen comes before any downloaded picture: its pictures are made here.
std::shared_ptr<eng::Texture2D> MadeTexture(int width, int height, const char* name,
                                            const std::function<eng::Color(int x, int y)>& colour) {
    // Four bytes per pixel, in the order red, green, blue, alpha, rows one after another. Widening
    // to size_t first keeps the product out of int arithmetic.
    eng::Texture2D::Decoded d{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const eng::Color c = colour(x, y);
            std::uint8_t* p = &d.pixels[(std::size_t(y) * width + x) * 4];
            // Components must lie in 0 to 1, as the cast to a byte would wrap a larger value; 0.5
            // becomes 127.5 and rounds to 128.
            p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(c.a * 255));
        }
    auto texture = std::make_shared<eng::Texture2D>(width, height, name);
    texture->Adopt(std::move(d));
    return texture;
}

// One pixel is enough for an even colour, as the widget's size decides the area it covers.
std::shared_ptr<eng::Texture2D> Plain(eng::Color c, const char* name) {
    return MadeTexture(1, 1, name, [c](int, int) { return c; });
}

// One side of a widget held at a fraction of the screen plus some virtual pixels.
eng::UIRect::AnchorPoint At(eng::GameObject* screen, float relative, int absolute) {
    // Relative 1 with absolute -60 is 60 virtual pixels inside the right edge; relative 0 with 60
    // is the same distance from the left.
    return {eng::Ref<eng::Transform>(screen->transform()), relative, absolute};
}

// Leaves the label's size to the caller, which matters because the text is clamped to one line
// within it.
eng::UILabel* Caption(eng::GameObject* parent, const char* name, const std::string& text, int fontSize,
                      int depth) {
    eng::GameObject* go = eng::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* label = go->AddComponent<eng::UILabel>();
    label->fontSize = fontSize;
    label->depth = depth;
    label->overflowMethod = eng::UILabel::Overflow::ClampContent;
    label->maxLineCount = 1;
    label->SetText(text);
    return label;
}

}  // namespace

ScreenFitting* ScreenFitting::CreateDefault() {
    eng::GameObject* go = eng::GameObject::Create("LoadingScreen");
    go->SetActive(false);  // every part is in place before Awake
    auto child = [](eng::GameObject* parent, const char* name) {
        eng::GameObject* c = eng::GameObject::Create(name);
        c->transform()->SetParent(parent->transform(), false);
        return c;
    };
    auto* screen = go->AddComponent<ScreenFitting>();
    screen->hasFadeLogo = false;  // the built-in screen has no logo
    screen->uiRoot = go->AddComponent<eng::UIRoot>();
    // The screen's own panel: its rectangle is the whole screen, and it sits over the game's UI.
    go->AddComponent<eng::UIPanel>()->depth = kPanelDepth;

    // Sides are held to the screen, so the parts keep their places at every size and turn.
    eng::GameObject* picture = child(go, "Picture");
    auto* texture = picture->AddComponent<eng::UITexture>();
    // Dividing by 63, the last row's index, makes t run from exactly 0 to 1 over the 64 rows. The
    // colour depends on y alone, so both columns are equal.
    texture->mainTexture = MadeTexture(2, 64, "loading_builtin", [](int, int y) {
        const float t = static_cast<float>(y) / 63.f;  // rows from the top
        return eng::Color{0.10f + 0.06f * t, 0.13f + 0.12f * t, 0.22f + 0.10f * t, 1};
    });
    // Slot 0 stays empty for the absent logo. The picture has to be at index 1, where Awake and
    // SetPicture look for it.
    screen->selfComps = {eng::Ref<eng::GameObject>(), picture};

    // The tip text in a wide band above the bar, on a darker strip so that it reads on any picture.
    eng::GameObject* band = child(go, "TipBand");
    auto* strip = band->AddComponent<eng::UITexture>();
    strip->mainTexture = Plain({0, 0, 0, 1}, "loading_strip");
    strip->alpha = 0.45f;
    strip->depth = 1;
    strip->leftAnchor = At(go, 0, 0);
    strip->rightAnchor = At(go, 1, 0);
    // Both vertical sides are measured from the screen's bottom: 24 + 30 + 8 = 62 up to 62 + 64 =
    // 126.
    strip->bottomAnchor = At(go, 0, kBarBottom + kBarHeight + 8);
    strip->topAnchor = At(go, 0, kBarBottom + kBarHeight + 8 + kTipBandHeight);
    auto* tip = child(go, "Tip")->AddComponent<eng::UILabel>();
    tip->fontSize = kTipFontSize;
    tip->depth = 2;
    tip->overflowMethod = eng::UILabel::Overflow::ClampContent;
    tip->leftAnchor = At(go, 0, kSideMargin);
    tip->rightAnchor = At(go, 1, -kSideMargin);
    // Centres the text in the band with 8 pixels more than the font size: 62 + 15 = 77 to 62 + 49
    // = 111, a height of 34 around the band's middle at 94.
    tip->bottomAnchor = At(go, 0, kBarBottom + kBarHeight + 8 + (kTipBandHeight - kTipFontSize - 8) / 2);
    tip->topAnchor = At(go, 0, kBarBottom + kBarHeight + 8 + (kTipBandHeight + kTipFontSize + 8) / 2);
    screen->textLabel = tip;

    // The bar across the bottom: a filled foreground over its background, the percentage on it.
    eng::GameObject* barGo = child(go, "Progress");
    auto* bar = barGo->AddComponent<eng::UISlider>();
    bar->depth = 2;
    bar->leftAnchor = At(go, 0, kSideMargin);
    bar->rightAnchor = At(go, 1, -kSideMargin);
    bar->bottomAnchor = At(go, 0, kBarBottom);
    bar->topAnchor = At(go, 0, kBarBottom + kBarHeight);
    // The track shows the whole length of the bar, also at 0.
    auto* track = child(barGo, "Track")->AddComponent<eng::UITexture>();
    track->mainTexture = Plain({0.07f, 0.08f, 0.11f, 0.9f}, "loading_track");
    track->depth = 2;
    track->SetAnchor(barGo);
    bar->backgroundWidget = track;
    auto* fill = child(barGo, "Fill")->AddComponent<eng::UITexture>();
    fill->mainTexture = Plain({0.36f, 0.78f, 0.40f, 1}, "loading_fill");
    fill->type = eng::UIBasicSprite::Type::Filled;
    fill->fillDirection = eng::UIBasicSprite::FillDirection::Horizontal;
    fill->depth = 3;
    // The inset of 3 on each side leaves the track visible as a border around the fill.
    fill->SetAnchor(barGo, 3, 3, -3, -3);
    bar->foregroundWidget = fill;
    bar->SetValue(0);
    screen->percentLabel = Caption(barGo, "Percent", "0%", kBarHeight - 8, 4);
    screen->percentLabel->SetSize(3 * (kBarHeight - 8), kBarHeight - 4);
    screen->loadingBar = bar;

    // The message box over a dimmed screen. Its text takes the upper part; the buttons stand
    // below it at the places ShowMsgBox gives them.
    eng::GameObject* box = child(go, "MsgBox");
    screen->msgBoxObj = box;
    auto* dim = child(box, "Dim")->AddComponent<eng::UITexture>();
    dim->mainTexture = Plain({0, 0, 0, 1}, "loading_dim");
    dim->alpha = 0.6f;
    // The box uses depths 10 to 13, above the 0 to 4 of the picture, tip and bar, so it covers
    // them.
    dim->depth = 10;
    dim->SetAnchor(go);
    // Taps beside the box stay in it: the game under the screen waits for the answer.
    dim->gameObject()->AddComponent<eng::UIEventListener>();
    auto* frame = child(box, "Frame")->AddComponent<eng::UITexture>();
    // The texture is a quarter of the box's 600x320 in each direction, so its one-pixel edge shows
    // as a border 4 virtual pixels wide.
    frame->mainTexture = MadeTexture(150, 80, "loading_box", [](int x, int y) {
        const bool edge = x == 0 || y == 0 || x == 149 || y == 79;
        return edge ? eng::Color{0.85f, 0.78f, 0.55f, 1} : eng::Color{0.12f, 0.14f, 0.20f, 0.97f};
    });
    frame->depth = 11;
    frame->SetSize(kBoxWidth, kBoxHeight);
    auto* text = child(box, "Text")->AddComponent<eng::UILabel>();
    text->fontSize = kMsgFontSize;
    text->depth = 12;
    text->overflowMethod = eng::UILabel::Overflow::ClampContent;
    text->SetSize(kBoxWidth - 60, kMsgTextHeight);
    // A height of 170 centred at 55 spans -30 to 140, inside the box's half height of 160. The
    // buttons reach from -120 to -64, which leaves 34 pixels between them and the text.
    text->transform()->SetLocalPosition({0, kMsgTextCentre, 0});
    screen->msgBoxText = text;
    const char* captions[] = {"确定", "取消"};  // confirm, cancel
    for (int i = 1; i <= 2; ++i) {
        eng::GameObject* button = child(box, i == 1 ? "Button1" : "Button2");
        auto* b = button->AddComponent<eng::UIButton>();
        b->SetSize(kButtonWidth, kButtonHeight);
        b->depth = 12;
        // Button 1, the confirming one, stands on the right. At 102 with a width of 180 it starts
        // at 12, so the two buttons are 24 pixels apart.
        button->transform()->SetLocalPosition({i == 1 ? 102.f : -102.f, -92.f, 0});
        // Centred by its size: two characters of the caption's font.
        eng::UILabel* caption = Caption(button, "Caption", captions[i - 1], kCaptionFontSize, 13);
        caption->SetSize(2 * kCaptionFontSize + 4, kCaptionFontSize + 8);
        (i == 1 ? screen->msgBoxBtn1 : screen->msgBoxBtn2) = button;
    }
    // The box must start hidden: ShowMsgBox ignores calls while it is active.
    box->SetActive(false);
    go->SetActive(true);
    return screen;
}

void ScreenFitting::Awake() {
    eng::GameObject::DontDestroyOnLoad(gameObject());
    // Only a screen that was given its logic object names it: an unset one must not clear the
    // host that start-up named already.
    if (logicObj) Helper::mainLogicObj = logicObj.Get();
    // The height is set before the picture is fitted below, as that step reads the root's pixel
    // size adjustment.
    if (eng::UIRoot* root = uiRoot.Get())
        root->manualHeight = VirtualHeight(eng::Screen::width, eng::Screen::height);
    SetLayerRecursive(gameObject(), kLoadingLayer);
    if (!selfComps.empty() && selfComps[0]) selfComps[0]->SetActive(true);

    if (eng::UILabel* label = textLabel.Get())
        label->onTextChanged = [this](const std::string& text) { Echo(*this, "[loading] ", text); };
    // The choice is stored before the box is hidden, so whoever sees the box gone can already read
    // the answer. A button reference that is unset, or has no UIButton, is skipped.
    auto wire = [this](const eng::Ref<eng::GameObject>& button, int choice) {
        if (!button) return;
        if (auto* b = button->GetComponent<eng::UIButton>()) {
            b->onClick.push_back([this, choice] {
                m_nMsgBoxSel = choice;
                HideMsgBox();
            });
        }
    };
    wire(msgBoxBtn1, 1);
    wire(msgBoxBtn2, 2);

    if (selfComps.size() > 1 && selfComps[1]) {
        if (auto* texture = selfComps[1]->GetComponent<eng::UITexture>()) {
            fs::path file = eng::Application::persistentDataPath() / "image_loading9.png";
            std::error_code ec;
            if (fs::exists(file, ec)) {
                // ownPicture_ keeps the bundle for as long as this component lives. If the file,
                // the bundle or the asset is missing, the texture already set stays.
                ownPicture_ = eng::AssetBundle::LoadFromFile(file);
                if (ownPicture_) {
                    if (auto picture = ownPicture_->LoadAsset<eng::Texture2D>("loading9"))
                        texture->mainTexture = picture;
                }
            }
            auto [width, height] = PictureSize(eng::Screen::width, eng::Screen::height);
            // A portrait screen is taller than the 16:9 picture: grown, keeping its shape, until
            // it covers the screen.
            if (eng::UIRoot* root = uiRoot.Get(); root && eng::Screen::height > 0) {
                const float adjust = root->pixelSizeAdjustment();
                const float screenW = static_cast<float>(eng::Screen::width) * adjust;
                const float screenH = static_cast<float>(eng::Screen::height) * adjust;
                // The larger ratio wins, so both directions are covered and the excess runs off
                // the screen. With an adjustment of 1, 720x1280 starts from a 1280x720 picture;
                // 1280 / 720 = 1.78 beats 720 / 1280, and the result is 2276x1280.
                const float grow =
                    std::max(screenW / static_cast<float>(width), screenH / static_cast<float>(height));
                if (grow > 1.f) {
                    width = static_cast<int>(std::ceil(static_cast<float>(width) * grow));
                    height = static_cast<int>(std::ceil(static_cast<float>(height) * grow));
                }
            }
            texture->width = width;
            texture->height = height;
        }
    }
}

// Restarts the interval, so a screen that is enabled again shows its picture for the full time
// before a change.
void ScreenFitting::OnEnable() {
    m_loadingPicChangeTime = static_cast<float>(eng::Time::unscaledTime);
}

void ScreenFitting::Update() {
    float now = static_cast<float>(eng::Time::unscaledTime);
    if (!m_isInited) {
        // The clock starts at the first Update rather than in Awake, so time spent before the
        // first frame does not shorten the logo.
        if (!m_timeTaken) {
            m_timeTaken = true;
            m_initTime = now;
        }
        float t = now - m_initTime;
        bool logoOver = true;
        if (hasFadeLogo) {
            if (t < 0.75f) {
                logoOver = false;
            } else if (t < 1.5f) {
                logoOver = false;
                if (!selfComps.empty() && selfComps[0]) {
                    // The logo stays opaque for 0.75 seconds, then fades over the next 0.75: at
                    // 1.0 the alpha is 1 - 0.25 * 1.333 = 0.67, and near 1.5 it reaches about 0.
                    if (auto* logo = selfComps[0]->GetComponent<eng::UIWidget>())
                        logo->alpha = 1 - (t - 0.75f) * 1.333f;
                }
            }
        }
        if (logoOver) {
            // Swaps the logo for the other parts. This repeats on each update until the count
            // reaches 4; only then is the logic object activated, so the screen has had several
            // frames to appear first.
            for (std::size_t i = 0; i < selfComps.size(); ++i)
                if (selfComps[i]) selfComps[i]->SetActive(i != 0);
            if (++m_initCount >= 4) {
                m_isInited = true;
                if (logicObj) logicObj->SetActive(true);
            }
        }
    }
    if (eng::UILabel* percent = percentLabel.Get(); percent && loadingBar) {
        const int shown = static_cast<int>(std::lround(loadingBar->value() * 100));
        // The label is set only when the rounded number changes; 0.456 shows as 46%. shownPercent_
        // starts at -1, which no bar value from 0 to 1 gives, so the first pass always writes.
        if (shown != shownPercent_) {
            shownPercent_ = shown;
            percent->SetText(std::to_string(shown) + "%");
        }
    }
    // At least two names are required, because ChangeLoadingPicture subtracts 2 from the unsigned
    // size. The time is taken before the attempt, so a failed change waits a full interval before
    // the next.
    if (loadingPicList.size() > 1 && now > m_loadingPicChangeTime + loadingPicChangeInterval) {
        m_loadingPicChangeTime = now;
        ChangeLoadingPicture();
    }
}

// Maps a random name to its file, "loading9" to "image_loading9.png", and needs an entry for it in
// HotResManager. Each failure returns with the current picture unchanged.
void ScreenFitting::ChangeLoadingPicture() {
    static std::mt19937 random(std::random_device{}());
    // The last name is never picked.
    std::uniform_int_distribution<std::size_t> pick(0, loadingPicList.size() - 2);
    const std::string& name = loadingPicList[pick(random)];
    if (name.empty()) return;
    std::string file = "image_" + name + ".png";
    HotResManager::Item* item = HotResManager::items_.Find(file);
    if (!item) {
        eng::Debug::LogError("version里找不到" + file);
        return;
    }
    // A bundle already held by the item is reused. Otherwise a file in the persistent data path
    // takes precedence over the one in the streaming assets.
    std::shared_ptr<eng::AssetBundle> bundle = item->ab;
    if (!bundle) {
        fs::path persistent = eng::Application::persistentDataPath() / file;
        std::error_code ec;
        if (fs::exists(persistent, ec)) {
            eng::Debug::Log("persistentDataPath File Exists " + persistent.string());
            bundle = eng::AssetBundle::LoadFromFile(persistent);
        } else {
            bundle = eng::AssetBundle::LoadFromFile(
                HotResManager::StreamingAssetsFilePath(HotResManager::DecodeStreamingAssetsFileName(file)));
        }
    }
    if (!bundle) {
        eng::Debug::LogError("找不到替换的loading图片 " + name);
        return;
    }
    // Storing the bundle on the item spares a second load when the same name is picked again.
    item->ab = bundle;
    if (auto texture = bundle->LoadAsset<eng::Texture2D>(name)) {
        SetPicture(texture);
    } else {
        eng::Debug::LogError("找不到Texture2D资源 " + name);
    }
}

// Replaces only the texture; the widget keeps the size that Awake worked out.
void ScreenFitting::SetPicture(const std::shared_ptr<eng::Texture2D>& texture) {
    if (selfComps.size() < 2 || !selfComps[1]) return;
    if (auto* widget = selfComps[1]->GetComponent<eng::UITexture>()) widget->mainTexture = texture;
}

// A call while the box is open is dropped whole: text, buttons and selection stay with the message
// being shown.
void ScreenFitting::ShowMsgBox(const std::string& msg, int nType) {
    if (!msgBoxObj || msgBoxObj->activeSelf()) return;
    msgBoxObj->SetActive(true);
    if (msgBoxText) msgBoxText->SetText(msg);
    // 0 means no answer yet; without the reset the previous message's choice would be read as the
    // answer to this one.
    m_nMsgBoxSel = 0;
    Echo(*this, "[message] ", msg);
    if (nType == 1) {
        if (msgBoxBtn1) msgBoxBtn1->transform()->SetLocalPosition({0, -92, 0});
        if (msgBoxBtn2) msgBoxBtn2->SetActive(false);
    } else if (nType == 2) {
        // Position and active state are both restored, as an earlier type 1 message centres button
        // 1 and hides button 2.
        if (msgBoxBtn1) {
            msgBoxBtn1->transform()->SetLocalPosition({102, -92, 0});
            msgBoxBtn1->SetActive(true);
        }
        if (msgBoxBtn2) {
            msgBoxBtn2->transform()->SetLocalPosition({-102, -92, 0});
            msgBoxBtn2->SetActive(true);
        }
    }
}

// Leaves the selection alone, so a clicked choice can still be read after the box closes.
void ScreenFitting::HideMsgBox() {
    if (msgBoxObj) msgBoxObj->SetActive(false);
}

// Like the view's other calls, this looks the screen up afresh and does nothing if the screen or
// the part is missing.
void ScreenFittingView::SetTip(const std::string& text) {
    if (ScreenFitting* s = screen_.Get(); s && s->textLabel) s->textLabel->SetText(text);
}

void ScreenFittingView::SetProgress(float ratio) {
    if (ScreenFitting* s = screen_.Get(); s && s->loadingBar) s->loadingBar->SetValue(ratio);
}

void ScreenFittingView::ShowMsgBox(const std::string& text, int nType) {
    if (ScreenFitting* s = screen_.Get()) s->ShowMsgBox(text, nType);
}

void ScreenFittingView::HideMsgBox() {
    if (ScreenFitting* s = screen_.Get()) s->HideMsgBox();
}

// Without a screen the result is 0, the same as an unanswered box.
int ScreenFittingView::GetMsgBoxSel() const {
    ScreenFitting* s = screen_.Get();
    return s ? s->GetMsgBoxSel() : 0;
}

// Also false when a parent is inactive, even if the screen's own object is switched on.
bool ScreenFittingView::IsShowing() const {
    ScreenFitting* s = screen_.Get();
    return s && s->gameObject()->activeInHierarchy();
}
