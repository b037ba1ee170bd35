#include "src/ui/LoadingScreen.hpp"

#include <cstdio>
#include <random>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/util/Helper.hpp"

namespace fs = std::filesystem;

namespace {

void SetLayerRecursive(eng::GameObject* go, int layer) {
    go->SetLayer(layer);
    for (eng::Transform* child : go->transform()->Children()) SetLayerRecursive(child->gameObject(), layer);
}

void Echo(const ScreenFitting& screen, const std::string& prefix, const std::string& text) {
    if (!screen.echoToStdout) return;
    std::printf("%s%s\n", prefix.c_str(), text.c_str());
    std::fflush(stdout);
}

}  // namespace

void ScreenFitting::Register() {
    eng::RegisterUITypes();
    auto& info = eng::TypeRegistry::Instance().Register<ScreenFitting>("ScreenFitting");
    info.fields["hasFadeLogo"] = eng::FieldOf(&ScreenFitting::hasFadeLogo);
    info.fields["loadingPicList"] = eng::FieldOf(&ScreenFitting::loadingPicList);
    info.fields["loadingPicChangeInterval"] = eng::FieldOf(&ScreenFitting::loadingPicChangeInterval);
}

int ScreenFitting::VirtualHeight(int screenWidth, int screenHeight) {
    if (screenWidth > 0 && screenHeight / screenWidth != 0) return (1280 / screenWidth) * screenHeight;
    return 720;
}

std::pair<int, int> ScreenFitting::PictureSize(int screenWidth, int screenHeight) {
    int width = 1280;
    if (screenHeight > 0 && static_cast<float>(screenWidth) / static_cast<float>(screenHeight) > 1.7777778f)
        width =
            static_cast<int>(static_cast<float>(screenWidth) / (static_cast<float>(screenHeight) / 720.f)) +
            1;
    return {width, width * 720 / 1280};
}

ScreenFitting* ScreenFitting::CreateDefault() {
    eng::GameObject* go = eng::GameObject::Create("LoadingScreen");
    go->SetActive(false);  // every part is in place before Awake
    auto child = [go](const char* name) {
        eng::GameObject* c = eng::GameObject::Create(name);
        c->transform()->SetParent(go->transform(), false);
        return c;
    };
    auto* screen = go->AddComponent<ScreenFitting>();
    screen->uiRoot = go->AddComponent<eng::UIRoot>();
    screen->textLabel = child("Tip")->AddComponent<eng::UILabel>();
    screen->loadingBar = child("Progress")->AddComponent<eng::UISlider>();
    eng::GameObject* box = child("MsgBox");
    screen->msgBoxObj = box;
    eng::GameObject* text = eng::GameObject::Create("Text");
    text->transform()->SetParent(box->transform(), false);
    screen->msgBoxText = text->AddComponent<eng::UILabel>();
    for (int i = 1; i <= 2; ++i) {
        eng::GameObject* button = eng::GameObject::Create(i == 1 ? "Button1" : "Button2");
        button->transform()->SetParent(box->transform(), false);
        button->AddComponent<eng::UIButton>();
        (i == 1 ? screen->msgBoxBtn1 : screen->msgBoxBtn2) = button;
    }
    box->SetActive(false);
    go->SetActive(true);
    return screen;
}

void ScreenFitting::Awake() {
    eng::GameObject::DontDestroyOnLoad(gameObject());
    // Only a screen that was given its logic object names it: an unset one must not clear the
    // host that start-up named already.
    if (logicObj) Helper::mainLogicObj = logicObj.Get();
    if (eng::UIRoot* root = uiRoot.Get())
        root->manualHeight = VirtualHeight(eng::Screen::width, eng::Screen::height);
    SetLayerRecursive(gameObject(), kLoadingLayer);
    if (!selfComps.empty() && selfComps[0]) selfComps[0]->SetActive(true);

    if (eng::UILabel* label = textLabel.Get())
        label->onTextChanged = [this](const std::string& text) { Echo(*this, "[loading] ", text); };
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
                ownPicture_ = eng::AssetBundle::LoadFromFile(file);
                if (ownPicture_) {
                    if (auto picture = ownPicture_->LoadAsset<eng::Texture2D>("loading9"))
                        texture->mainTexture = picture;
                }
            }
            auto [width, height] = PictureSize(eng::Screen::width, eng::Screen::height);
            texture->width = width;
            texture->height = height;
        }
    }
}

void ScreenFitting::OnEnable() {
    m_loadingPicChangeTime = static_cast<float>(eng::Time::unscaledTime);
}

void ScreenFitting::Update() {
    float now = static_cast<float>(eng::Time::unscaledTime);
    if (!m_isInited) {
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
                    if (auto* logo = selfComps[0]->GetComponent<eng::UIWidget>())
                        logo->alpha = 1 - (t - 0.75f) * 1.333f;
                }
            }
        }
        if (logoOver) {
            for (std::size_t i = 0; i < selfComps.size(); ++i)
                if (selfComps[i]) selfComps[i]->SetActive(i != 0);
            if (++m_initCount >= 4) {
                m_isInited = true;
                if (logicObj) logicObj->SetActive(true);
            }
        }
    }
    if (loadingPicList.size() > 1 && now > m_loadingPicChangeTime + loadingPicChangeInterval) {
        m_loadingPicChangeTime = now;
        ChangeLoadingPicture();
    }
}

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
    item->ab = bundle;
    if (auto texture = bundle->LoadAsset<eng::Texture2D>(name)) {
        SetPicture(texture);
    } else {
        eng::Debug::LogError("找不到Texture2D资源 " + name);
    }
}

void ScreenFitting::SetPicture(const std::shared_ptr<eng::Texture2D>& texture) {
    if (selfComps.size() < 2 || !selfComps[1]) return;
    if (auto* widget = selfComps[1]->GetComponent<eng::UITexture>()) widget->mainTexture = texture;
}

void ScreenFitting::ShowMsgBox(const std::string& msg, int nType) {
    if (!msgBoxObj || msgBoxObj->activeSelf()) return;
    msgBoxObj->SetActive(true);
    if (msgBoxText) msgBoxText->SetText(msg);
    m_nMsgBoxSel = 0;
    Echo(*this, "[message] ", msg);
    if (nType == 1) {
        if (msgBoxBtn1) msgBoxBtn1->transform()->SetLocalPosition({0, -92, 0});
        if (msgBoxBtn2) msgBoxBtn2->SetActive(false);
    } else if (nType == 2) {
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

void ScreenFitting::HideMsgBox() {
    if (msgBoxObj) msgBoxObj->SetActive(false);
}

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

int ScreenFittingView::GetMsgBoxSel() const {
    ScreenFitting* s = screen_.Get();
    return s ? s->GetMsgBoxSel() : 0;
}

bool ScreenFittingView::IsShowing() const {
    ScreenFitting* s = screen_.Get();
    return s && s->gameObject()->activeInHierarchy();
}
