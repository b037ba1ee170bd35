#pragma once
// The start-up screen that exists before any downloaded content: fits the UI to the screen, fades
// the logo, shows the loading picture with a bar and a status text, rotates loading pictures and
// offers a message box with one or two buttons. The update flow drives it through
// ScreenFittingView. The headless client echoes the status text to standard output.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/resources/UpdateCheck.hpp"

class ScreenFitting : public eng::Behaviour {
  public:
    eng::Ref<eng::UIRoot> uiRoot;
    eng::Ref<eng::GameObject> logicObj;
    /// [0] the logo; [1] the loading picture (a UI texture); then the rest of the screen.
    std::vector<eng::Ref<eng::GameObject>> selfComps;
    eng::Ref<eng::UILabel> textLabel;
    eng::Ref<eng::UISlider> loadingBar;
    eng::Ref<eng::GameObject> msgBoxObj;
    eng::Ref<eng::UILabel> msgBoxText;
    eng::Ref<eng::GameObject> msgBoxBtn1;
    eng::Ref<eng::GameObject> msgBoxBtn2;
    bool hasFadeLogo = true;
    std::vector<std::string> loadingPicList;
    /// seconds
    float loadingPicChangeInterval = 8;
    /// Print status texts and message boxes to standard output.
    bool echoToStdout = true;
    /// Shows the bar's value in whole percent, when set.
    eng::Ref<eng::UILabel> percentLabel;

    /// Type 1: one button; type 2: two. Only when the box exists and is hidden.
    void ShowMsgBox(const std::string& msg, int nType);
    void HideMsgBox();
    int GetMsgBoxSel() const { return m_nMsgBoxSel; }
    bool IsInited() const { return m_isInited; }

    /// The layer the screen lives on.
    static constexpr int kLoadingLayer = 8;
    /// The built-in screen's panel depth: above the game's own panels.
    static constexpr int kPanelDepth = 1000;
    /// The built-in screen's layout, in virtual pixels from the screen's edges or the box's
    /// centre. The message box fits the narrowest screen the root allows (720 wide).
    static constexpr int kSideMargin = 60, kBarBottom = 24, kBarHeight = 30;
    static constexpr int kTipBandHeight = 64, kTipFontSize = 26;
    static constexpr int kBoxWidth = 600, kBoxHeight = 320, kMsgFontSize = 24;
    static constexpr int kMsgTextHeight = 170, kMsgTextCentre = 55;
    static constexpr int kButtonWidth = 180, kButtonHeight = 56, kCaptionFontSize = 26;
    static void Register();
    /// The loading screen with its standard parts (root, tip label, progress bar, a two-button
    /// message box), kept across scene loads.
    static ScreenFitting* CreateDefault();

    /// The fixed virtual height for a screen size (integer arithmetic).
    static int VirtualHeight(int screenWidth, int screenHeight);
    /// The loading picture's size: covers the screen at 16:9.
    static std::pair<int, int> PictureSize(int screenWidth, int screenHeight);

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    void ChangeLoadingPicture();
    void SetPicture(const std::shared_ptr<eng::Texture2D>& texture);

    bool m_isInited = false;
    int m_initCount = 0;
    float m_initTime = 0;
    bool m_timeTaken = false;
    int m_nMsgBoxSel = 0;
    float m_loadingPicChangeTime = 0;
    int shownPercent_ = -1;
    std::shared_ptr<eng::AssetBundle> ownPicture_;
};

/// The update flow's view of the loading screen.
class ScreenFittingView : public UpdateScreen {
  public:
    explicit ScreenFittingView(ScreenFitting* screen) : screen_(screen) {}
    void SetTip(const std::string& text) override;
    void SetProgress(float ratio) override;
    void ShowMsgBox(const std::string& text, int nType) override;
    void HideMsgBox() override;
    int GetMsgBoxSel() const override;
    bool IsShowing() const override;

  private:
    eng::Ref<ScreenFitting> screen_;
};
