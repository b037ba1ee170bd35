#pragma once
// The scripts' way to the platform: the login state the channel SDK reports, the SDK's
// operations, a few device queries, voice chat, and two helpers that place a scene object.
// Everything but the login state is forwarded, without logic of its own, to SDK and VoiceSDK.
#include <cstdint>
#include <string>

#include "src/platform/ChannelList.hpp"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

class GameLuaAPI {
  public:
#define VOR_CHANNEL_ENUMERATOR(name, value) name = value,
    enum eChannel : std::int32_t { VOR_CHANNELS(VOR_CHANNEL_ENUMERATOR) };
#undef VOR_CHANNEL_ENUMERATOR

    /// The build's channel: the "channel" setting (507 when it is not set).
    static eChannel Channel();
    static std::int32_t ChannelID() {
        return static_cast<std::int32_t>(Channel());
    }
    /// Whether the channel is one of the enumeration's values.
    static bool IsKnownChannel(std::int32_t value);

    static inline std::string Uid;
    static inline std::int32_t LoginType = 0;
    static inline std::string Fauth;
    static inline std::string SdkLoginParam;
    static inline std::string LoginUserJson;

    // Channel SDK.
    static void SDKLogin();
    static void SDKLogOut();
    static void SDKLoginOut();
    static void SDKLoginGoogle();
    static void SDKLoginFB();
    static void SDKLoginVisitor();
    static void SDKLoginWX();
    static void SDKRecordtEvent(std::string eventName, std::string eventParam, std::string eventContent);
    static void QuitGame();
    static void CheckAutoLogin();
    static std::string SDKGetPhoneInfo();
    static void SetRoleData(std::string roleId, std::string roleName, std::string roleLevel,
                            std::string zoneId, std::string zoneName);
    static void submitRoleData(std::string keyName, std::string zoneId, std::string zoneName,
                               std::string roleId, std::string roleName, std::int64_t roleLevel,
                               std::int64_t roleCTime, std::int32_t balance, std::int32_t vip,
                               std::string partyName, std::int64_t roleLevelMTime, std::int32_t eventType);
    static void Recharge(std::int32_t moneyAmount, std::int64_t playerId, std::string title,
                         std::string orderDesc, std::string player_name, std::string guildID,
                         std::string guildName, std::string extraParam, std::int32_t lenovoID,
                         std::int32_t count, std::string callbackUrl, std::string zoneID,
                         std::string zoneName, std::string iosID);
    static std::string GetJavaManifestValue(std::string name);
    static bool IsAndroidEmulator();
    static void SendDataToSdk(std::string str);
    static void OpenUrl(std::string url);
    static void EnterCenter();
    static void SelectImage(std::string func);
    static void showNaverCafe();
    static void openNaverCafeApp();
    static void firstTimeExperience(std::string func);
    static void retention(std::string func);
    static void purchaseCompleteLog(std::string orderID, std::string productID, std::string productName,
                                    double price, std::string categoryStr);
    static void OpenCsCenter();

    // Voice chat.
    static void VoiceInitSDK(std::string RoleID);
    static void VoiceRecivePoolRequst();
    static void VoiceSetModel(std::int32_t voiceModle);
    static void VoiceSetVoiceLenth(std::int32_t msTime);
    static void VoiceStartRecord();
    static void VoiceStopRecord();
    static void VoiceUploadFile();
    static void VoicePlayReocrdFile(std::string m_fileid);
    static void VoiceStopPlayRecordFile();
    static void VoiceSpeechToText(std::string fildID);
    static void VoiceJoinTeamRoom(std::string m_roomName);
    static void VoiceQuitRoom(std::string m_roomName);
    /// isAnroch 1 joins as a speaker; any other value as a listener.
    static void VoiceJoinNationalRoom(std::string m_roomName, std::int32_t isAnroch);
    static void VoiceQuitNationalRoom(std::string m_roomName);
    static std::int32_t ChangeRoleInNationalRoom(std::int32_t toChangeRole, std::string roomName);
    static void VoiceOpenMic();
    static void VoiceCloseMic();
    static void VoiceOpenSpeaker();
    static void VoiceCloseSpeaker();
    static float VoiceGetFileParam();

    // Device and scene.
    static bool IsIPhoneX() {
        return false;
    }  // the client is built for Android
    static std::string GetDeviceModel();
    static void SetPosition(eng::GameObject* o, float x, float y, float z);
    static void SetPosition(eng::Transform* t, float x, float y, float z);

    /// Empties the login state (tests, a new session).
    static void ResetState();
};
