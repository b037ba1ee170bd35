#pragma once
// The channel SDK bridge: one component on the host object. Its calls go to the phone side by
// method name (none at all with channel none, which answers fixed defaults); the phone side's
// answers come back as messages to this component, which turn them into login state of the game
// API and calls of script functions. The aggregator's login check and the channel's token check
// are web requests made from here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"

class SDK : public eng::Behaviour {
  public:
    /// Registers the type "SDK" with its message handlers.
    static void Register();
    /// The SDK component of the scene, if one lives.
    static SDK* Find();

    // Process-wide state.
    static inline bool isLogOut = false;
    static inline std::string uuid_;
    static inline std::optional<std::string> SdkUserID;
    /// Empties the state above (tests, a new session).
    static void ResetState();

    // Calls to the phone side.
    static void login();
    static void loginWx();
    static void loginGoogle();
    static void loginFB();
    static void loginVisitor();
    static void logout();
    static void exit();
    static void RecordEvent(std::string eventName, std::string eventParam, std::string eventContent);
    static void submitRoleData(std::string keyName, std::string zoneId, std::string zoneName,
                               std::string roleId, std::string roleName, std::int64_t roleLevel,
                               std::int64_t roleCTime, std::int32_t balance, std::int32_t vip,
                               std::string partyName, std::int64_t roleLevelMTime, std::int32_t eventType);
    static bool recharge(std::int32_t moneyAmount, std::int64_t playerId, std::string title,
                         std::string orderDesc, std::string playerName, std::string guildID,
                         std::string guildName, std::string extraParam, std::int32_t lenovoID,
                         std::int32_t count, std::string callbackUrl, std::string zoneID,
                         std::string zoneName, std::string iosID);
    static std::string getUUID();
    static bool isEmulator();
    static void OpenUrl(std::string url);
    /// mParam: the script function to call with the chosen image.
    static void SelectImage(std::string mParam);
    static std::string getPhoneInfo();
    static std::string getNetWorkType();
    static void SendDataToSdk(std::string data);
    static void QuitGame();
    static void CheckAutoLogin();
    static void openNaverCafeApp();
    static void showNaverCafe();
    static void firstTimeExperience(std::string data);
    static void retention(std::string data);
    static void purchaseCompleteLog(std::string orderID, std::string productID, std::string productName,
                                    double price, std::string categoryStr);
    static void OpenCsCenter();
    /// Bytes.
    static std::int64_t getAvailableInternalMemorySize();
    static std::int64_t getAvailableExternalMemorySize();
    static std::int64_t getTotalInternalMemorySize();
    static std::int64_t getTotalExternalMemorySize();
    /// The device id: getUUID() on first use, then kept.
    static const std::string& UUID();
    static std::string GetJavaManifestValue(std::string /*name*/) { return {}; }
    static void setRoleData(std::string, std::string, std::string, std::string, std::string) {}
    static void charge() {}
    static void I4EnterCenter() {}

    // Messages from the phone side.
    void OnSdkCallback(std::string json);
    void OmbrelLoginResult(std::string json);
    void OmbrelExitResult(std::string json);
    void OmbrelPayResult(std::string text);
    void ImageHandle(std::string json);
    void GetSdkStringToken(std::string text);
    void GetSdkTwoStr(std::string text);
    void RunLuaFunction(std::string name);
    void SetLoginType(std::string text);
    void SetSdkParam(std::string text);
    void OnIOSInit(std::string text);
    void OnIOSLogin(std::string userId);
    void ScreenShot(std::string text);

    /// The back key was released: leave through the SDK.
    static void OnBackKey() { exit(); }

    /// The text with login tokens, session keys and the SDK's login parameter masked; every
    /// logged text that may carry them goes through here.
    static std::string MaskLogin(std::string_view text);

    /// Where the screenshot goes: the persistent data folder followed by "/Screenshot.png".
    static std::string ScreenshotPath();

  private:
    static void StartLoginCheck(const std::string& channelId, const std::string& productCode,
                                const std::string& channelUserId, const std::string& token);
    static void StartTokenCheck(const std::string& channelUserId, const std::string& token);
};
