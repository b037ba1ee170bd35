// What scripts see of Helper. Maps cross as Lua tables, out-parameters as extra return values,
// components found by type come back as the components themselves.
#include "engine/assets/AssetBundle.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/logging/LogReporter.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/util/Helper.hpp"
#include "src/util/HelperBindings.hpp"

// The camera-move notification is one static of the helper library, alive for the whole program.
VOR_SCRIPT_SERVICE(Helper::DCameraMove);

namespace {

using script::LuaFunction;
using script::LuaValue;
using script::bind::LuaTable;
using script::bind::Pushed;
using DCameraMove = Helper::DCameraMove;
using Notification = script::bind::LuaNotification<float, float>;

// ---- value conversions

template <class K, class V>
Pushed PushMap(lua_State* L, const std::map<K, V>& m) {
    // The size is given for the hash part only, so the table need not grow while the map is copied
    // in.
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
        script::bind::Stack<K>::Push(L, k);
        script::bind::Stack<V>::Push(L, v);
        // With the key at -2 and the value at -1 the table sits at -3. lua_rawset pops both, so
        // the same index holds for the next pair and only the table is left at the end.
        lua_rawset(L, -3);
    }
    // The number says how many values were left on the stack as results; CSV2, which leaves two,
    // returns {2}.
    return {1};
}

// Lets scripts pass a transform, a game object or a component wherever a transform is wanted.
// Anything else ends as null, and the Helper functions that receive it from the wrappers below
// answer null with an empty result or by doing nothing.
eng::Transform* AsTransform(const LuaValue& v) {
    eng::Object* o = v.ToEngineObject();
    if (auto* t = dynamic_cast<eng::Transform*>(o)) return t;
    if (auto* go = dynamic_cast<eng::GameObject*>(o)) return go->transform();
    if (auto* c = dynamic_cast<eng::Component*>(o)) return c->transform();
    return nullptr;
}

// ---- parsing

Pushed StringToParam(lua_State* L, std::optional<std::string> s) {
    return PushMap(L, Helper::StringToParam(s.value_or("")));
}
Pushed StringToPrizes(lua_State* L, std::optional<std::string> s) {
    return PushMap(L, Helper::StringToPrizes(s.value_or("")));
}
eng::Vector3 CSV1(std::string_view s) {
    return Helper::CSVString2Vector3(s);
}
/// The result flag and the vector as it was read.
Pushed CSV2(lua_State* L, std::string_view s, LuaValue) {
    eng::Vector3 v(0);
    const bool ok = Helper::CSVString2Vector3(s, v);
    lua_pushboolean(L, ok);
    script::bind::PushVector3(L, v);
    return {2};
}

// ---- search and structure

eng::Transform* GetChild(LuaValue t, std::string_view name) {
    return Helper::GetChild(AsTransform(t), name);
}
Pushed GetChildren3(lua_State* L, LuaValue t, std::string_view name, LuaTable s) {
    std::vector<eng::Transform*> found;
    Helper::GetChildren(AsTransform(t), name, found);
    s.ref.Push(L);
    int n = static_cast<int>(lua_objlen(L, -1));
    for (eng::Transform* f : found) {
        script::bind::Stack<eng::Transform*>::Push(L, f);
        lua_rawseti(L, -2, ++n);
    }
    return {1};
}
std::vector<eng::Transform*> GetChildren2(LuaValue t, std::string_view name) {
    std::vector<eng::Transform*> found;
    Helper::GetChildren(AsTransform(t), name, found);
    return found;
}
eng::GameObject* GetChildByName(eng::GameObject* go, std::string_view name) {
    return Helper::GetChildByName(go, name);
}
eng::Transform* GetTransChildByName(LuaValue t, std::string_view name) {
    return Helper::GetTransChildByName(AsTransform(t), name);
}
eng::Component* FindBar(LuaValue t, std::string_view path) {
    return Helper::FindChildAndGetUIProgressBar(AsTransform(t), path);
}
eng::Component* FindLabel(LuaValue t, std::string_view path) {
    return Helper::FindChildAndGetUILabel(AsTransform(t), path);
}
eng::Component* FindSprite(LuaValue t, std::string_view path) {
    return Helper::FindChildAndGetUISprite(AsTransform(t), path);
}
void AddChildObject(eng::GameObject* parent, eng::GameObject* go) {
    Helper::AddChild(parent, go);
}
eng::GameObject* AddChildTemplate(eng::GameObject* parent, std::string_view path) {
    return Helper::AddChildObject(parent, path);
}
void AttackBone(LuaValue p, LuaValue c) {
    Helper::AttackBone(AsTransform(p), AsTransform(c));
}
void DestroyObjAllChild(eng::GameObject* go) {
    Helper::DestroyObjAllChild(go);
}
void DestroyTransAllChild(LuaValue t) {
    Helper::DestroyTransAllChild(AsTransform(t));
}

// ---- transforms

eng::Vector3 GetPosition(eng::GameObject* o, bool local) {
    return Helper::GetObjectPosition(o, local);
}
void SetPosition(eng::GameObject* o, eng::Vector3 p, bool local) {
    Helper::SetObjectPosition(o, p, local);
}
eng::Quaternion GetRotation(eng::GameObject* o, bool local) {
    return Helper::GetObjectRotation(o, local);
}
void SetRotation(eng::GameObject* o, eng::Quaternion q, bool local) {
    Helper::SetObjectRotation(o, q, local);
}
float GetScale(eng::GameObject* o, bool local) {
    return Helper::GetObjectScale(o, local);
}
void SetScale(eng::GameObject* o, float s) {
    Helper::SetObjectScale(o, s);
}
void MultiSetRotation(eng::Quaternion q, eng::GameObject* a, eng::GameObject* b, eng::GameObject* c,
                      eng::GameObject* d) {
    Helper::MultiSetRotation(q, a, b, c, d);
}
void SetObjectPositionOffset(eng::GameObject* tar, LuaValue src, eng::Vector3 offset, float minDistance) {
    Helper::SetObjectPositionOffset(tar, AsTransform(src), offset, minDistance);
}
void SetSmallMap(eng::GameObject* flag, eng::GameObject* model) {
    Helper::SetSmallMapObjectRotation(flag, model);
}
float HalfX(eng::Component* c) {
    return Helper::GetHalfScreenInWorldSpaceX(dynamic_cast<eng::Camera*>(c));
}
float HalfY(eng::Component* c) {
    return Helper::GetHalfScreenInWorldSpaceY(dynamic_cast<eng::Camera*>(c));
}

// ---- entity sets

void AddLuaDataComp2(eng::GameObject* o, std::string uid) {
    Helper::AddLuaDataComp(o, std::move(uid), false);
}
void AddLuaDataComp3(eng::GameObject* o, std::string uid, bool interrupt) {
    Helper::AddLuaDataComp(o, std::move(uid), interrupt);
}
template <void (*F)(eng::GameObject*)>
void OnObject(eng::GameObject* o) {
    F(o);
}

// ---- rendering, music

void SetModelColor(eng::GameObject* o, float r, float g, float b, float a) {
    Helper::SetModelColor(o, r, g, b, a);
}
void SetModelColorEx(eng::GameObject* o, float r, float g, float b, float a) {
    Helper::SetModelColorEx(o, r, g, b, a);
}
void SetRenderQueue(eng::GameObject* o, std::int32_t q) {
    Helper::SetObjectRenderQueue(o, q);
}
void SetParticleScale(eng::GameObject* o, float s) {
    Helper::SetParticleScale(o, s);
}
void SetTimeText2(eng::Component* label, float t) {
    Helper::SetTimeText(dynamic_cast<eng::UILabel*>(label), t, {}, {});
}
void SetTimeText3(eng::Component* label, float t, std::optional<std::string> prefix) {
    Helper::SetTimeText(dynamic_cast<eng::UILabel*>(label), t, std::move(prefix), {});
}
void SetTimeText4(eng::Component* label, float t, std::optional<std::string> prefix,
                  std::optional<std::string> suffix) {
    Helper::SetTimeText(dynamic_cast<eng::UILabel*>(label), t, std::move(prefix), std::move(suffix));
}
void PlayMusic3(std::string_view file, float volume, bool l) {
    Helper::PlayMusic(file, volume, l);
}
void PlayMusic4(eng::GameObject* go, std::string_view file, float volume, bool l) {
    Helper::PlayMusic(go, file, volume, l);
}

// ---- device and misc with defaults

eGraphicsLevel GetGraphicsLevel0() {
    return Helper::GetGraphicsLevel(false);
}
eGraphicsLevel GetGraphicsLevel1(bool withoutFPS) {
    return Helper::GetGraphicsLevel(withoutFPS);
}
void SetGraphicsLevel(std::int32_t e) {
    Helper::SetGraphicsLevel(static_cast<eGraphicsLevel>(e));
}
std::string GetLuaByteBuffer(std::string bytes) {
    return bytes;
}
std::string GetStringChar(std::optional<std::string> s, std::int32_t i) {
    return s ? Helper::GetStringChar(*s, i) : std::string();
}
void StartDownloadPack(std::int32_t pack, LuaValue standAlone) {
    const bool alone = standAlone.IsBool() ? standAlone.ToBool() : standAlone.ToNumber() != 0;
    Helper::StartDownloadPack(pack, alone);
}
bool AddToModelPool(eng::GameObject* o, std::optional<std::string> name) {
    return Helper::AddToModelPool(o, std::move(name));
}

// ---- fields that are not plain values

eng::Component* GetLogReporter() {
    return Helper::logReporter.Get();
}
void SetLogReporter(eng::Component* c) {
    Helper::logReporter = dynamic_cast<LogReporter*>(c);
}
eng::GameObject* GetMainLogicObj() {
    return Helper::mainLogicObj.Get();
}
void SetMainLogicObj(eng::GameObject* go) {
    Helper::mainLogicObj = go;
}
eng::GameObject* GetTerrain() {
    return Helper::tTerrainGeometry_.Get();
}
void SetTerrain(eng::GameObject* go) {
    Helper::tTerrainGeometry_ = go;
}
eng::GameObject* GetHero() {
    return Helper::GetHero();
}
void SetHero(eng::GameObject* go) {
    Helper::SetHero(go);
}
bool GetStopGame() {
    return Helper::GetStopGame();
}
void SetStopGame(bool b) {
    Helper::SetStopGame(b);
}
bool GetIs2D() {
    return Helper::GetIs2D();
}
eng::Component* GetMain() {
    return Helper::GetMain();
}
eng::AssetBundle* GetSO() {
    return Helper::SO_.get();
}
void SetSO(eng::AssetBundle* b) {
    Helper::SO_ = b ? b->shared_from_this() : nullptr;
}

// ---- the camera-move notification

DCameraMove* GetCameraMove() {
    return &Helper::eCameraMove;
}
void CopyInto(DCameraMove& to, const DCameraMove& from) {
    if (&to == &from) return;
    to.Clear();
    for (const auto& [token, handler] : from.Handlers()) to.Add(handler);
}
/// nil clears, a function becomes the only subscriber, a notification is copied.
void SetCameraMove(LuaValue v) {
    if (v.IsNil()) {
        Helper::eCameraMove.Clear();
        return;
    }
    if (LuaFunction f = v.ToFunction()) {
        Helper::eCameraMove.Clear();
        Helper::eCameraMove.Add(Notification{std::move(f)});
        return;
    }
    if (auto* other = v.ToObject<DCameraMove>()) {
        CopyInto(Helper::eCameraMove, *other);
        return;
    }
    script::bind::ThrowMessage("Helper.eCameraMove expects a function, a Helper.DCameraMove or nil");
}
DCameraMove NewCameraMove(LuaFunction f) {
    DCameraMove d;
    if (f) d.Add(Notification{std::move(f)});
    return d;
}
DCameraMove NewCameraMove0() {
    return DCameraMove();
}
int AddHandler(DCameraMove& d, LuaFunction f) {
    return f ? d.Add(Notification{std::move(f)}) : 0;
}
void RemoveToken(DCameraMove& d, int token) {
    d.Remove(token);
}
void RemoveFunction(DCameraMove& d, LuaFunction f) {
    std::vector<int> tokens;
    for (const auto& [token, handler] : d.Handlers())
        if (auto* n = handler.target<Notification>(); n && n->function == f) tokens.push_back(token);
    for (int t : tokens) d.Remove(t);
}
void Invoke(const DCameraMove& d, float x, float y) {
    d.Invoke(x, y);
}
void FireCameraMove(float x, float y) {
    Helper::FireCameraMove(x, y);
}

/// Helper.New(): every member is static, so what a script makes is the class table itself.
int NewHelper(lua_State* L) {
    lua_getglobal(L, "Helper");
    return 1;
}

}  // namespace

void RegisterHelperBindings(lua_State* L) {
    using H = Helper;
    script::bind::Enum(L, "eGraphicsLevel",
                       {{"eGraphicsLevel_Auto", eGraphicsLevel_Auto},
                        {"eGraphicsLevel_None", eGraphicsLevel_None},
                        {"eGraphicsLevel_HalfParticles", eGraphicsLevel_HalfParticles},
                        {"eGraphicsLevel_NoParticles", eGraphicsLevel_NoParticles},
                        {"eGraphicsLevel_Size", eGraphicsLevel_Size}});
    script::bind::Class<Helper>(L, "Helper")
        .Raw("New", &NewHelper)
        // text, numbers, hashing
        .Static<&H::GetCoreVer>("GetCoreVer")
        .Static<&H::String2Floats>("String2Floats")
        .Static<&CSV1, &CSV2>("CSVString2Vector3")
        .Static<&H::String2Ints>("String2Ints")
        .Static<&H::String2UInts>("String2UInts")
        .Static<&StringToParam>("StringToParam")
        .Static<&StringToPrizes>("StringToPrizes")
        .Static<&H::IsFloatEqual>("IsFloatEqual")
        .Static<&H::GetAssetBundleName>("GetAssetBundleName")
        .Static<&H::getMD5Str>("getMD5Str")
        .Static<&H::HmacSha1Sign>("HmacSha1Sign")
        .Static<&H::AntiCheatEncode>("AntiCheatEncode")
        .Static<&H::AntiCheatDecode>("AntiCheatDecode")
        .Static<&H::Encode>("Encode")
        .Static<&H::Decode>("Decode")
        .Static<&H::CalculateItems>("CalculateItems")
        .Static<&H::GetDivideInt>("GetDivideInt")
        .Static<&H::GetBit>("GetBit")
        .Static<&H::SetBit>("SetBit")
        .Static<&H::ResetBit>("ResetBit")
        .Static<&H::GetStringLength>("GetStringLength")
        .Static<&GetStringChar>("GetStringChar")
        .Static<&H::StringInsert>("StringInsert")
        .Static<&H::StringRemove>("StringRemove")
        .Static<&H::StringRemoveCount>("StringRemoveCount")
        // game control and device
        .Static<&H::ResetStopGameCounter>("ResetStopGameCounter")
        .Static<&GetGraphicsLevel0, &GetGraphicsLevel1>("GetGraphicsLevel")
        .Static<&SetGraphicsLevel>("SetGraphicsLevel")
        .Static<&H::GetBatteryLevel>("GetBatteryLevel")
        .Static<&H::GetMemeroyAvailable>("GetMemeroyAvailable")
        .Static<&H::GetNetType>("GetNetType")
        .Static<&H::ClearObjMemory>("ClearObjMemory")
        .Static<&H::GetGemName>("GetGemName")
        .Static<&GetLuaByteBuffer>("GetLuaByteBuffer")
        .Static<&H::GetLuaAIModuleHitFunc>("GetLuaAIModuleHitFunc")
        .Static<&H::GetLuaGetTargetTransformFunc>("GetLuaGetTargetTransformFunc")
        .Static<&H::GetIosGeneration>("GetIosGeneration")
        .Static<&H::SetHeroFootStepSound>("SetHeroFootStepSound")
        .Static<&H::SetHeroRideStepSound>("SetHeroRideStepSound")
        .Static<&H::PackExSign1>("PackExSign1")
        // scene objects
        .Static<&GetChild>("GetChild")
        .Static<&GetChildren2, &GetChildren3>("GetChildren")
        .Static<&GetChildByName>("GetChildByName")
        .Static<&GetTransChildByName>("GetTransChildByName")
        .Static<&FindBar>("FindChildAndGetUIProgressBar")
        .Static<&FindLabel>("FindChildAndGetUILabel")
        .Static<&FindSprite>("FindChildAndGetUISprite")
        .Static<&AddChildObject, &AddChildTemplate>("AddChild")
        .Static<&AttackBone>("AttackBone")
        .Static<&DestroyObjAllChild>("DestroyObjAllChild")
        .Static<&DestroyTransAllChild>("DestroyTransAllChild")
        .Static<&GetPosition>("GetObjectPosition")
        .Static<&SetPosition>("SetObjectPosition")
        .Static<&GetScale>("GetObjectScale")
        .Static<&SetScale>("SetObjectScale")
        .Static<&GetRotation>("GetObjectRotation")
        .Static<&SetRotation>("SetObjectRotation")
        .Static<&MultiSetRotation>("MultiSetRotation")
        .Static<&H::CalcCamearRotation>("CalcCamearRotation")
        .Static<&SetObjectPositionOffset>("SetObjectPositionOffset")
        .Static<&SetSmallMap>("SetSmallMapObjectRotation")
        .Static<&HalfX>("GetHalfScreenInWorldSpaceX")
        .Static<&HalfY>("GetHalfScreenInWorldSpaceY")
        // entity sets
        .Static<&AddLuaDataComp2, &AddLuaDataComp3>("AddLuaDataComp")
        .Static<&OnObject<&H::AddPickComp>>("AddPickComp")
        .Static<&OnObject<&H::AddAnimationEventSimulator>>("AddAnimationEventSimulator")
        .Static<&OnObject<&H::InitDummy>>("InitDummy")
        .Static<&OnObject<&H::InitMonster>>("InitMonster")
        .Static<&OnObject<&H::InitNPC>>("InitNPC")
        .Static<&OnObject<&H::InitCollect>>("InitCollect")
        // rendering, effects, music
        .Static<&SetModelColor>("SetModelColor")
        .Static<&SetModelColorEx>("SetModelColorEx")
        .Static<&SetRenderQueue>("SetObjectRenderQueue")
        .Static<&SetParticleScale>("SetParticleScale")
        .Static<&H::InitTerrain>("InitTerrain")
        .Static<&H::SetCameraFadeBlack>("SetCameraFadeBlack")
        .Static<&SetTimeText2, &SetTimeText3, &SetTimeText4>("SetTimeText")
        .Static<&H::GetCurFPS>("GetCurFPS")
        .Static<&PlayMusic3, &PlayMusic4>("PlayMusic")
        .Static<&H::StopMusic>("StopMusic")
        .Static<&FireCameraMove>("FireCameraMove")
        // the model pool
        .Static<&AddToModelPool>("AddToModelPool")
        .Static<&H::GetModelPoolObj>("GetModelPoolObj")
        .Static<&H::UpdateModelPoolObj>("UpdateModelPoolObj")
        .Static<&H::ClearModelPoolObj>("ClearModelPoolObj")
        // hero sync, start-up flow, SDK bridge
        .Static<&H::ForceSyncHeroPosition>("ForceSyncHeroPosition")
        .Static<&H::SetSyncHeroPositionInterval>("SetSyncHeroPositionInterval")
        .Static<&H::ReportStep>("ReportStep")
        .Static<&H::SendHttp>("SendHttp")
        .Static<&H::GetDownloadQueueStatus>("GetDownloadQueueStatus")
        .Static<&StartDownloadPack>("StartDownloadPack")
        .Static<&H::GetDownloadPackStatus>("GetDownloadPackStatus")
        .Static<&H::GetAllPackSize>("GetAllPackSize")
        .Static<&H::GetDownloadingPackSize>("GetDownloadingPackSize")
        .Static<&H::GetDownloadingPackLeftSize>("GetDownloadingPackLeftSize")
        .Static<&H::GetDownloadingPackTotal>("GetDownloadingPackTotal")
        .Static<&H::GetDownloadingPackLeft>("GetDownloadingPackLeft")
        .Static<&H::ResetTipDownload>("ResetTipDownload")
        .Static<&H::SetHideDownloadTips>("SetHideDownloadTips")
        .Static<&H::GetHideDownloadTips>("GetHideDownloadTips")
        .Static<&H::GetGameNeedRam>("GetGameNeedRam")
        .Static<&H::GetInstallationUUID>("GetInstallationUUID")
        .Static<&H::GetNetWorkType>("GetNetWorkType")
        .Static<&H::GetAvailableInternalMemorySize>("GetAvailableInternalMemorySize")
        .Static<&H::GetAvailableExternalMemorySize>("GetAvailableExternalMemorySize")
        // fields
        .StaticField<&H::phone_>("phone_")
        .StaticProperty<&GetLogReporter, &SetLogReporter>("logReporter")
        .StaticProperty<&GetMainLogicObj, &SetMainLogicObj>("mainLogicObj")
        .StaticProperty<&GetTerrain, &SetTerrain>("tTerrainGeometry_")
        .StaticField<&H::tIsPoorDevice_>("tIsPoorDevice_")
        .StaticField<&H::tMemoryAvailable_>("tMemoryAvailable_")
        .StaticField<&H::tIMEI_>("tIMEI_")
        .StaticField<&H::tPauseEffect_>("tPauseEffect_")
        .StaticField<&H::tPauseOtherEffect_>("tPauseOtherEffect_")
        .StaticField<&H::bPauseFightSound>("bPauseFightSound")
        .StaticField<&H::fFightSoundRange>("fFightSoundRange")
        .StaticField<&H::SkillEffectLimitNum>("SkillEffectLimitNum")
        .StaticField<&H::NormalEffectLimitNum>("NormalEffectLimitNum")
        .StaticField<&H::nGameNeedSpace>("nGameNeedSpace")
        .StaticField<&H::nGameNeedRam>("nGameNeedRam")
        .StaticField<&H::testFlag>("testFlag")
        .StaticField<&H::music_file_>("music_file_")
        .StaticField<&H::volume_>("volume_")
        .StaticField<&H::tUserName_>("tUserName_")
        .StaticField<&H::tPassWord_>("tPassWord_")
        .StaticField<&H::tZoneID_>("tZoneID_")
        .StaticField<&H::tZoneName_>("tZoneName_")
        .StaticField<&H::tPackageSerialNumber>("tPackageSerialNumber")
        .StaticField<&H::version_diff_>("version_diff_")
        .StaticField<&H::tIsPublisher_>("tIsPublisher_")
        .StaticProperty<&GetSO, &SetSO>("SO_")
        .StaticField<&H::fModelPoolInvalidTime>("fModelPoolInvalidTime")
        .StaticField<&H::strHeroWalkStepSound>("strHeroWalkStepSound")
        .StaticField<&H::strHeroRideStepSound>("strHeroRideStepSound")
        .StaticProperty<&GetHero, &SetHero>("Hero")
        .StaticProperty<&GetStopGame, &SetStopGame>("StopGame")
        .StaticProperty<&GetCameraMove, &SetCameraMove>("eCameraMove")
        .StaticReadOnly<&GetIs2D>("tIs2D_")
        .StaticReadOnly<&GetMain>("main");

    script::bind::Class<DCameraMove>(L, "Helper.DCameraMove")
        .Static<&NewCameraMove0, &NewCameraMove>("New")
        .Method<&AddHandler>("Add")
        .Method<&RemoveToken, &RemoveFunction>("Remove")
        .Method<&DCameraMove::Clear>("Clear")
        .Method<&Invoke>("Invoke")
        .ReadOnly<&DCameraMove::Count>("Count");
    // Helper.DCameraMove(f) makes a notification, as the callback types of the platform do.
    luaL_dostring(L,
                  "local cls = Helper.DCameraMove\n"
                  "getmetatable(cls).__call = function(_, f) return cls.New(f) end\n");
}

// Only hands over the function pointer; RegisterHelperBindings needs a lua_State and is not run
// here. The static flag lets repeated calls register it just once per process, and it is set last,
// so if AddRegistrar throws, a later call tries again.
void AddHelperBindings() {
    static bool added = false;
    if (added) return;
    LuaManager::AddRegistrar(&RegisterHelperBindings);
    added = true;
}
