// What scripts see of the platform: GameLuaAPI and its channel enumeration.
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "src/platform/GameLuaAPI.hpp"
#include "src/platform/PlatformServices.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

// Takes a reference and passes its address on, so GameLuaAPI::SetPosition gets a non-null pointer
// from here. The separate names of this function and the next give the binding two plain functions
// whose addresses it can take.
void SetObjectPosition(eng::GameObject& o, float x, float y, float z) {
    GameLuaAPI::SetPosition(&o, x, y, z);
}
void SetTransformPosition(eng::Transform& t, float x, float y, float z) {
    GameLuaAPI::SetPosition(&t, x, y, z);
}

}  // namespace

// Describes GameLuaAPI to the Lua state `L` in one chained expression. The quoted strings are the
// names scripts use, so changing one breaks the scripts that call it, while a renamed or removed
// C++ member already fails to compile here. A new function that scripts should reach needs its own
// entry in the chain.
void RegisterPlatformBindings(lua_State* L) {
    using namespace script;
    using G = GameLuaAPI;
// VOR_CHANNELS applies this to its channel pairs, and `#name` turns the identifier into the
// script's key: a pair (Foo, 3) would become {"Foo", 3}. The trailing comma separates the entries
// and is allowed after the last one. The macro is undefined after the chain so that it does not
// leak further.
#define VOR_CHANNEL_PAIR(name, value) {#name, value},
    // Channel and ChannelID are registered as read-only, unlike the login fields after them, so a
    // new field has to go into the group that fits. "SetPosition" is the one name given two
    // functions, one for a GameObject and one for a Transform; the other static functions are
    // bound directly under their C++ names. The voice entries bind GameLuaAPI's own functions, not
    // those of VoiceSDK.
    bind::Class<GameLuaAPI>(L, "GameLuaAPI")
        .Constructor<>()
        .Enum("eChannel", {VOR_CHANNELS(VOR_CHANNEL_PAIR)})
        .StaticReadOnly<&G::Channel>("Channel")
        .StaticReadOnly<&G::ChannelID>("ChannelID")
        .StaticField<&G::Uid>("Uid")
        .StaticField<&G::LoginType>("LoginType")
        .StaticField<&G::Fauth>("Fauth")
        .StaticField<&G::SdkLoginParam>("SdkLoginParam")
        .StaticField<&G::LoginUserJson>("LoginUserJson")
        .Static<&G::SDKLogin>("SDKLogin")
        .Static<&G::SDKLogOut>("SDKLogOut")
        .Static<&G::SDKLoginOut>("SDKLoginOut")
        .Static<&G::SDKLoginGoogle>("SDKLoginGoogle")
        .Static<&G::SDKLoginFB>("SDKLoginFB")
        .Static<&G::SDKLoginVisitor>("SDKLoginVisitor")
        .Static<&G::SDKRecordtEvent>("SDKRecordtEvent")
        .Static<&G::SDKLoginWX>("SDKLoginWX")
        .Static<&G::QuitGame>("QuitGame")
        .Static<&G::CheckAutoLogin>("CheckAutoLogin")
        .Static<&G::SDKGetPhoneInfo>("SDKGetPhoneInfo")
        .Static<&G::SetRoleData>("SetRoleData")
        .Static<&G::submitRoleData>("submitRoleData")
        .Static<&SetObjectPosition, &SetTransformPosition>("SetPosition")
        .Static<&G::Recharge>("Recharge")
        .Static<&G::GetJavaManifestValue>("GetJavaManifestValue")
        .Static<&G::IsIPhoneX>("IsIPhoneX")
        .Static<&G::IsAndroidEmulator>("IsAndroidEmulator")
        .Static<&G::SendDataToSdk>("SendDataToSdk")
        .Static<&G::OpenUrl>("OpenUrl")
        .Static<&G::EnterCenter>("EnterCenter")
        .Static<&G::SelectImage>("SelectImage")
        .Static<&G::showNaverCafe>("showNaverCafe")
        .Static<&G::openNaverCafeApp>("openNaverCafeApp")
        .Static<&G::firstTimeExperience>("firstTimeExperience")
        .Static<&G::retention>("retention")
        .Static<&G::purchaseCompleteLog>("purchaseCompleteLog")
        .Static<&G::OpenCsCenter>("OpenCsCenter")
        .Static<&G::VoiceInitSDK>("VoiceInitSDK")
        .Static<&G::VoiceRecivePoolRequst>("VoiceRecivePoolRequst")
        .Static<&G::VoiceSetModel>("VoiceSetModel")
        .Static<&G::VoiceSetVoiceLenth>("VoiceSetVoiceLenth")
        .Static<&G::VoiceStartRecord>("VoiceStartRecord")
        .Static<&G::VoiceStopRecord>("VoiceStopRecord")
        .Static<&G::VoiceUploadFile>("VoiceUploadFile")
        .Static<&G::VoicePlayReocrdFile>("VoicePlayReocrdFile")
        .Static<&G::VoiceStopPlayRecordFile>("VoiceStopPlayRecordFile")
        .Static<&G::VoiceSpeechToText>("VoiceSpeechToText")
        .Static<&G::VoiceJoinTeamRoom>("VoiceJoinTeamRoom")
        .Static<&G::VoiceQuitRoom>("VoiceQuitRoom")
        .Static<&G::VoiceJoinNationalRoom>("VoiceJoinNationalRoom")
        .Static<&G::VoiceQuitNationalRoom>("VoiceQuitNationalRoom")
        .Static<&G::ChangeRoleInNationalRoom>("ChangeRoleInNationalRoom")
        .Static<&G::VoiceOpenMic>("VoiceOpenMic")
        .Static<&G::VoiceCloseMic>("VoiceCloseMic")
        .Static<&G::VoiceOpenSpeaker>("VoiceOpenSpeaker")
        .Static<&G::VoiceCloseSpeaker>("VoiceCloseSpeaker")
        .Static<&G::VoiceGetFileParam>("VoiceGetFileParam")
        .Static<&G::GetDeviceModel>("GetDeviceModel");
#undef VOR_CHANNEL_PAIR
}
