/*
 * A flat set of entry points that pass their arguments on to the platform SDK and the voice SDK.
 * Login, role data, payment and event calls go to static SDK functions, and the voice calls go to
 * the one VoiceSDK instance. Besides forwarding, the code picks the channel, reads the device
 * model, moves engine objects and clears the stored login fields. Strings arrive by value and are
 * moved on, so a wrapper must not read them after its call.
 */
#include "src/platform/GameLuaAPI.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Transform.hpp"
#include "engine/device/SystemInfo.hpp"
#include "src/platform/SDK.hpp"
#include "src/platform/VoiceSDK.hpp"

namespace {
// Used while the settings hold no "channel" entry.
constexpr std::int32_t kBuildChannel = GameLuaAPI::eChannel_Ombrel;
}

// The stored number is cast without a check, so the result may be a value the enumeration does not
// name; IsKnownChannel tells the two apart.
GameLuaAPI::eChannel GameLuaAPI::Channel() {
    return static_cast<eChannel>(eng::Settings::Instance().GetInt("channel", kBuildChannel));
}

// The case labels come from the VOR_CHANNELS list, so a channel added there is known here without
// further edits. An entry with number 7 would become "case 7:", and all of them fall through to
// the one return true. Two entries with the same number would not compile, as case labels must
// differ.
bool GameLuaAPI::IsKnownChannel(std::int32_t value) {
    switch (value) {
#define VOR_CHANNEL_CASE(name, number) case number:
        VOR_CHANNELS(VOR_CHANNEL_CASE)
#undef VOR_CHANNEL_CASE
        return true;
        default:
            return false;
    }
}

void GameLuaAPI::SDKLogin() {
    SDK::login();
}
void GameLuaAPI::SDKLogOut() {
    SDK::logout();
}
// Leads to SDK::exit, not to the logout that SDKLogOut calls; the two names are easy to mix up.
void GameLuaAPI::SDKLoginOut() {
    SDK::exit();
}
void GameLuaAPI::SDKLoginGoogle() {
    SDK::loginGoogle();
}
void GameLuaAPI::SDKLoginFB() {
    SDK::loginFB();
}
void GameLuaAPI::SDKLoginVisitor() {
    SDK::loginVisitor();
}
void GameLuaAPI::SDKLoginWX() {
    SDK::loginWx();
}
// The three parameters share one type, so swapping two of them still compiles; the order must
// match RecordEvent.
void GameLuaAPI::SDKRecordtEvent(std::string eventName, std::string eventParam, std::string eventContent) {
    SDK::RecordEvent(std::move(eventName), std::move(eventParam), std::move(eventContent));
}
void GameLuaAPI::QuitGame() {
    SDK::QuitGame();
}
void GameLuaAPI::CheckAutoLogin() {
    SDK::CheckAutoLogin();
}
std::string GameLuaAPI::SDKGetPhoneInfo() {
    return SDK::getPhoneInfo();
}
// Takes the level as text, while submitRoleData takes it as a 64-bit number.
void GameLuaAPI::SetRoleData(std::string roleId, std::string roleName, std::string roleLevel,
                             std::string zoneId, std::string zoneName) {
    SDK::setRoleData(std::move(roleId), std::move(roleName), std::move(roleLevel), std::move(zoneId),
                     std::move(zoneName));
}
// Zone comes before role here, the reverse of SetRoleData. With so many neighbouring strings the
// compiler will not notice a mix-up, so keep the order equal to that of SDK::submitRoleData.
void GameLuaAPI::submitRoleData(std::string keyName, std::string zoneId, std::string zoneName,
                                std::string roleId, std::string roleName, std::int64_t roleLevel,
                                std::int64_t roleCTime, std::int32_t balance, std::int32_t vip,
                                std::string partyName, std::int64_t roleLevelMTime, std::int32_t eventType) {
    SDK::submitRoleData(std::move(keyName), std::move(zoneId), std::move(zoneName), std::move(roleId),
                        std::move(roleName), roleLevel, roleCTime, balance, vip, std::move(partyName),
                        roleLevelMTime, eventType);
}
// The fourteen arguments go on in the order they come in. Strings and integers stand in runs of
// the same type, so a change here has to be made in SDK::recharge and at the callers in step.
void GameLuaAPI::Recharge(std::int32_t moneyAmount, std::int64_t playerId, std::string title,
                          std::string orderDesc, std::string player_name, std::string guildID,
                          std::string guildName, std::string extraParam, std::int32_t lenovoID,
                          std::int32_t count, std::string callbackUrl, std::string zoneID,
                          std::string zoneName, std::string iosID) {
    // The phone side's answer is of no use to the scripts: payment results arrive as messages.
    (void)SDK::recharge(moneyAmount, playerId, std::move(title), std::move(orderDesc), std::move(player_name),
                        std::move(guildID), std::move(guildName), std::move(extraParam), lenovoID, count,
                        std::move(callbackUrl), std::move(zoneID), std::move(zoneName), std::move(iosID));
}
std::string GameLuaAPI::GetJavaManifestValue(std::string name) {
    return SDK::GetJavaManifestValue(std::move(name));
}
bool GameLuaAPI::IsAndroidEmulator() {
    return SDK::isEmulator();
}
void GameLuaAPI::SendDataToSdk(std::string str) {
    SDK::SendDataToSdk(std::move(str));
}
void GameLuaAPI::OpenUrl(std::string url) {
    SDK::OpenUrl(std::move(url));
}
void GameLuaAPI::EnterCenter() {
    SDK::I4EnterCenter();
}
// `func` is plain text handed to the SDK; nothing is called back from here. The same goes for
// firstTimeExperience and retention.
void GameLuaAPI::SelectImage(std::string func) {
    SDK::SelectImage(std::move(func));
}
void GameLuaAPI::showNaverCafe() {
    SDK::showNaverCafe();
}
void GameLuaAPI::openNaverCafeApp() {
    SDK::openNaverCafeApp();
}
void GameLuaAPI::firstTimeExperience(std::string func) {
    SDK::firstTimeExperience(std::move(func));
}
void GameLuaAPI::retention(std::string func) {
    SDK::retention(std::move(func));
}
void GameLuaAPI::purchaseCompleteLog(std::string orderID, std::string productID, std::string productName,
                                     double price, std::string categoryStr) {
    SDK::purchaseCompleteLog(std::move(orderID), std::move(productID), std::move(productName), price,
                             std::move(categoryStr));
}
void GameLuaAPI::OpenCsCenter() {
    SDK::OpenCsCenter();
}

// Goes through isCanInit, which despite its name as a question is the call that receives the role
// id.
void GameLuaAPI::VoiceInitSDK(std::string RoleID) {
    VoiceSDK::GetInstance().isCanInit(std::move(RoleID));
}
void GameLuaAPI::VoiceRecivePoolRequst() {
    VoiceSDK::GetInstance().RecivePoolRequst();
}
void GameLuaAPI::VoiceSetModel(std::int32_t voiceModle) {
    VoiceSDK::GetInstance().SDKSetModel(voiceModle);
}
void GameLuaAPI::VoiceSetVoiceLenth(std::int32_t msTime) {
    VoiceSDK::GetInstance().SDKSetVoiceLenth(msTime);
}
void GameLuaAPI::VoiceStartRecord() {
    VoiceSDK::GetInstance().SDKStartRecord();
}
void GameLuaAPI::VoiceStopRecord() {
    VoiceSDK::GetInstance().SDKStopRecord();
}
void GameLuaAPI::VoiceUploadFile() {
    VoiceSDK::GetInstance().SDKUploadFile();
}
void GameLuaAPI::VoicePlayReocrdFile(std::string m_fileid) {
    VoiceSDK::GetInstance().SDKPlayReocrdFile(std::move(m_fileid));
}
void GameLuaAPI::VoiceStopPlayRecordFile() {
    VoiceSDK::GetInstance().SDKStopPlayRecordFile();
}
void GameLuaAPI::VoiceSpeechToText(std::string fildID) {
    VoiceSDK::GetInstance().SDKSpeechToText(std::move(fildID));
}
void GameLuaAPI::VoiceJoinTeamRoom(std::string m_roomName) {
    VoiceSDK::GetInstance().SDKJoinTeamRoom(std::move(m_roomName));
}
// The counterpart of VoiceJoinTeamRoom; a national room is left through VoiceQuitNationalRoom
// instead.
void GameLuaAPI::VoiceQuitRoom(std::string m_roomName) {
    VoiceSDK::GetInstance().SDKQuitTeamRoom(std::move(m_roomName));
}
// Only 1 becomes true for the SDK; 0, 2 and -1 all become false.
void GameLuaAPI::VoiceJoinNationalRoom(std::string m_roomName, std::int32_t isAnroch) {
    VoiceSDK::GetInstance().SDKJoinNationalRoom(std::move(m_roomName), isAnroch == 1);
}
void GameLuaAPI::VoiceQuitNationalRoom(std::string m_roomName) {
    VoiceSDK::GetInstance().SDKQuitNationalRoom(std::move(m_roomName));
}
// Unlike the join and quit calls, this one hands the voice SDK's result code back to the caller.
std::int32_t GameLuaAPI::ChangeRoleInNationalRoom(std::int32_t toChangeRole, std::string roomName) {
    return VoiceSDK::GetInstance().ChangeRoleInNationalRoom(toChangeRole, std::move(roomName));
}
void GameLuaAPI::VoiceOpenMic() {
    VoiceSDK::GetInstance().SDKOpenMic();
}
void GameLuaAPI::VoiceCloseMic() {
    VoiceSDK::GetInstance().SDKCloseMic();
}
void GameLuaAPI::VoiceOpenSpeaker() {
    VoiceSDK::GetInstance().SDKOpenSpeaker();
}
void GameLuaAPI::VoiceCloseSpeaker() {
    VoiceSDK::GetInstance().SDKCloseSpeaker();
}
float GameLuaAPI::VoiceGetFileParam() {
    return VoiceSDK::GetInstance().SDKGetFileParam();
}

std::string GameLuaAPI::GetDeviceModel() {
    return eng::SystemInfo::deviceModel();
}

// A null object is ignored, so a caller holding none needs no check of its own. The position is
// set through the object's transform, as in the overload below.
void GameLuaAPI::SetPosition(eng::GameObject* o, float x, float y, float z) {
    if (o) o->transform()->SetPosition({x, y, z});
}

// For callers that already hold the transform; null is ignored here too.
void GameLuaAPI::SetPosition(eng::Transform* t, float x, float y, float z) {
    if (t) t->SetPosition({x, y, z});
}

// Empties the login fields kept in this class and nothing else: the SDK is not logged out and the
// channel setting stays. A login field added later has to be cleared here as well, or its old
// value would outlive the reset.
void GameLuaAPI::ResetState() {
    Uid.clear();
    LoginType = 0;
    Fauth.clear();
    SdkLoginParam.clear();
    LoginUserJson.clear();
}
