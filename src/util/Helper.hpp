#pragma once
// Process-wide settings and small services shared by the client code and the scripts: parsing of
// the compact text formats of tables and scripts, hashing and signing, a value disguise for
// numbers the scripts keep, bit operations, the slot-cost formula, strings by UTF-16 unit, device
// queries, game pausing, the graphics level and two cached script functions.
//
// Every member is static; every field is readable and writable by scripts. Main thread only: the
// fields are plain values without locks. The scene, pool and download services are the second
// half of this class: they get a section of their own below and their own .cpp files.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"
#include "src/config/TableSource.hpp"
#include "src/script/LuaFunction.hpp"

class LogReporter;
class UpdateContext;

namespace eng {
class Asset;
class AssetBundle;
class Camera;
class PrefabAsset;
class UILabel;
class UISlider;
class UISprite;
}  // namespace eng

enum eGraphicsLevel : std::int32_t {
    eGraphicsLevel_Auto = 0,
    eGraphicsLevel_None = 1,
    eGraphicsLevel_HalfParticles = 2,
    eGraphicsLevel_NoParticles = 3,
    eGraphicsLevel_Size = 4,
};

class Helper {
  public:
    Helper() = delete;

    // ---- fields, in declaration order, with their start values ----
    static bool phone_;                                  ///< true
    static eng::Ref<LogReporter> logReporter;            ///< set at start-up
    static eng::Ref<eng::GameObject> mainLogicObj;       ///< the host object, set at start-up
    static eng::Ref<eng::GameObject> tTerrainGeometry_;  ///< ground collision object, set by scripts
    static bool tIsPoorDevice_;
    static std::int32_t tMemoryAvailable_;
    static std::string tIMEI_;       ///< "007"
    static bool tPauseEffect_;       ///< suppress the hero's skill effects
    static bool tPauseOtherEffect_;  ///< suppress other characters' skill effects
    static bool bPauseFightSound;
    static float fFightSoundRange;             ///< world units, 15
    static std::int32_t SkillEffectLimitNum;   ///< 10
    static std::int32_t NormalEffectLimitNum;  ///< 10
    static std::int64_t nGameNeedSpace;
    static std::int64_t nGameNeedRam;
    static bool testFlag;
    static std::string music_file_;
    static float volume_;
    static std::int32_t stop_game_counter_;  ///< nesting count of game pauses
    static float old_time_scale_;            ///< restored when the last pause ends
    /// Memory only: the client never writes these anywhere.
    static std::string tUserName_;
    static std::string tPassWord_;
    static std::int32_t tZoneID_;
    static std::string tZoneName_;
    /// Serial of the next outgoing packet; the connection reads and advances it.
    static std::uint8_t tPackageSerialNumber;
    static bool version_diff_;
    static bool tIsPublisher_;  ///< true
    static eGraphicsLevel graphics_level_;
    static script::LuaFunction luafunc_AIModuleHit;
    static script::LuaFunction luafunc_GetTargetTransform;
    static bool m_bHideDownloadTips;
    static float fModelPoolInvalidTime;  ///< seconds, 60
    static float fNextUpdateModelPoolTime;
    static std::string strHeroWalkStepSound;  ///< "QiTa_foot.mp3"
    static std::string strHeroRideStepSound;  ///< "QiTa_ZuoQi.mp3"

    /// Puts every field back to its start value (tests; a fresh run).
    static void ResetFields();

    // ---- properties ----
    static eng::GameObject* GetHero() { return hero_.Get(); }
    static void SetHero(eng::GameObject* hero) { hero_ = hero; }
    /// The global 2D-mode flag of the game core.
    static bool GetIs2D();
    /// The game core tells where its 2D flag lives (its own folder is above this one).
    static void SetIs2DSource(std::function<bool()> source);
    /// True while the pause count is not 0.
    static bool GetStopGame() { return stop_game_counter_ != 0; }
    /// true adds one pause, false removes one; the time scale is 0 while paused.
    static void SetStopGame(bool stop);

    static std::int32_t GetCoreVer() { return 101; }

    // ---- parsing (";"-separated items; numbers: [sign]digits[.digits], surrounding blanks allowed) ----
    /// Throws std::invalid_argument on an item that is not a number (an empty text is one empty item).
    static std::vector<float> String2Floats(std::string_view content);
    static std::vector<std::int32_t> String2Ints(std::string_view content);
    static std::vector<std::uint32_t> String2UInts(std::string_view content);
    /// Three numbers; throws on fewer than three items or a bad number; later items are ignored.
    static eng::Vector3 CSVString2Vector3(std::string_view content);
    /// True only for exactly three numbers; `vector` starts at zero and keeps what parsed before
    /// the first failure.
    static bool CSVString2Vector3(std::string_view content, eng::Vector3& vector);
    /// "k=v&k2=v2"; a pair that is not exactly two parts at "=" is skipped; a repeated key throws.
    static std::map<std::string, std::string> StringToParam(std::string_view content);
    /// "1001x5+1002x1" -> {1001: 5, 1002: 1}; bad pairs skipped; a repeated id throws.
    static std::map<std::int32_t, std::int32_t> StringToPrizes(std::string_view content);
    static bool IsFloatEqual(float a, float b);
    /// The last "/"-separated segment of a path.
    static std::string GetAssetBundleName(std::string_view fn);

    // ---- hashing and signing ----
    /// MD5 of the UTF-8 bytes as 32 lowercase hexadecimal digits.
    static std::string getMD5Str(std::string_view str);
    /// HMAC-SHA1 as standard Base64 with padding (28 characters).
    static std::string HmacSha1Sign(std::string_view text, std::string_view key);

    // ---- value disguise (authenticated; the key comes from the "value_disguise_key" setting,
    //      else from a random key made once per run) ----
    static std::string Encode(std::string_view data);
    /// The plain text, or "0" for a text that is not an unaltered disguise.
    static std::string Decode(std::string_view data);
    static std::string AntiCheatEncode(std::int32_t src);
    /// 0 for an altered text or one that does not hold a 32-bit integer.
    static std::int32_t AntiCheatDecode(std::string_view dst);

    // ---- bits and numbers (nIndex modulo 32, or modulo 4 for bytes; never negative) ----
    static std::int32_t GetDivideInt(std::int32_t nValue, std::int32_t nIndex);
    static std::int32_t GetBit(std::int32_t nValue, std::int32_t nIndex);
    static std::int32_t SetBit(std::int32_t nValue, std::int32_t nIndex);
    static std::int32_t ResetBit(std::int32_t nValue, std::int32_t nIndex);
    /// Cost of opening slots n+1..m with n open; slots above pivot_ cost one more every five.
    /// Logs an error and returns INT32_MIN when n >= m.
    static std::int32_t CalculateItems(std::int32_t m, std::int32_t n, std::int32_t pivot_);

    // ---- strings by UTF-16 unit (a lone surrogate left by a cut comes back as U+FFFD) ----
    static std::int32_t GetStringLength(std::string_view str);
    /// The unit at nIndex as a one-unit string; empty when the index is outside.
    static std::string GetStringChar(std::string_view str, std::int32_t nIndex);
    /// Throw std::out_of_range for indices or counts outside the string.
    static std::string StringInsert(std::string_view srcStr, std::string_view addStr, std::int32_t nIndex);
    static std::string StringRemove(std::string_view srcStr, std::int32_t nIndex);
    static std::string StringRemoveCount(std::string_view srcStr, std::int32_t nIndex, std::int32_t nCount);

    // ---- game control and device ----
    /// Count 0 and time scale 1.
    static void ResetStopGameCounter();
    static eGraphicsLevel GetGraphicsLevel(bool withoutFPS = false);
    static void SetGraphicsLevel(eGraphicsLevel e);
    /// Percent; 100 when not on Android or on any failure, 50 when level or scale is missing.
    static float GetBatteryLevel();
    /// Megabytes available; 100 when not on Android or on any failure.
    static std::int32_t GetMemeroyAvailable();
    /// 0 no network, 1 local-area network (Wi-Fi), 2 carrier data.
    static std::int32_t GetNetType();
    /// Unloads unused assets and runs the script state's full garbage collection twice.
    static void ClearObjMemory();
    /// The log centre's screen trace toggle; sets the target frame rate to 0; returns "".
    static std::string GetGemName(std::int32_t type);
    /// Byte arrays cross to scripts as strings: this is the identity on the bytes.
    static std::string GetLuaByteBuffer(std::string bytes) { return bytes; }
    /// "AIModule.Hit", looked up again whenever the cached reference is empty or dead.
    static script::LuaFunction GetLuaAIModuleHitFunc();
    /// "AIModule.GetTargetTransform", the same way.
    static script::LuaFunction GetLuaGetTargetTransformFunc();
    static std::int32_t GetIosGeneration() { return 0; }
    /// Writes "PackExSign1" to the debug log.
    static void PackExSign1();
    /// None is ignored.
    static void SetHeroFootStepSound(std::optional<std::string> strFileName);
    static void SetHeroRideStepSound(std::optional<std::string> strFileName);

    /// The phone side's answers for the device queries. Empty members (the default, and every
    /// headless run) count as failures, so the queries give their fallbacks.
    struct DeviceSource {
        struct Battery {
            int level = -1;  ///< -1 when the broadcast lacks it
            int scale = -1;
        };
        /// The last battery-changed broadcast; nullopt on failure.
        std::function<std::optional<Battery>()> battery;
        /// The activity manager's "availMem" in bytes; nullopt on failure.
        std::function<std::optional<std::int64_t>()> availableMemory;
        /// 0, 1 or 2 as GetNetType answers.
        std::function<std::int32_t()> netType;
    };
    static void SetDeviceSource(DeviceSource source);

    /// The decoded root message T of the config table `name`, read through the table source
    /// (the resource manager's ReadPb); no index, no log line. Throws config::TableError when the
    /// table is missing or does not decode.
    template <class T>
    static T LoadPb(std::string_view name) {
        return config::LoadTable<T>(name);
    }

    // ---- scene, pool and download services (the second half) go here ----
    // HelperScene.cpp, HelperRender.cpp, HelperPool.cpp, HelperDownload.cpp.

    /// A spare instance in the model pool.
    struct SModelPoolData {
        eng::Ref<eng::GameObject> obj;
        std::string filename;
        float endTime = 0;  ///< unscaled seconds after which the instance is destroyed
    };

    /// The camera-move notification: subscribers take (x, y).
    class DCameraMove {
      public:
        using Handler = std::function<void(float x, float y)>;
        /// A token for Remove (never 0).
        int Add(Handler handler);
        void Remove(int token);
        void Clear() { handlers_.clear(); }
        bool Empty() const { return handlers_.empty(); }
        int Count() const { return static_cast<int>(handlers_.size()); }
        /// Calls every subscriber in the order they came; one may unsubscribe another meanwhile.
        void Invoke(float x, float y) const;
        const std::vector<std::pair<int, Handler>>& Handlers() const { return handlers_; }

      private:
        std::vector<std::pair<int, Handler>> handlers_;
        int next_ = 1;
    };

    /// Implemented by the frame-rate component of the host object.
    class FrameRateSource {
      public:
        virtual ~FrameRateSource() = default;
        virtual float GetCurFPS() const = 0;
    };

    /// What the start-up flow on the host object offers (its folder builds on this one, so it
    /// installs these at start-up). Unset members do nothing and answer false or 0.
    struct StartUpFlow {
        std::function<void(std::int32_t step, std::string_view desc)> reportStep;
        std::function<void(std::string_view url, std::string_view param)> sendHttp;
        /// The start-up component's download queue and packs; null before there is one.
        std::function<UpdateContext*()> downloads;
    };
    /// The channel SDK bridge's answers. Unset members give the bridge's own defaults without a
    /// channel: the device identifier, "WIFI", 2147483647 bytes.
    struct SdkBridge {
        std::function<std::string()> uuid;
        std::function<std::string()> netWorkType;
        std::function<std::int64_t()> availableInternalMemory;
        std::function<std::int64_t()> availableExternalMemory;
    };
    /// The hero's position-sync timer (the per-character timer component). Each returns false
    /// when the hero has no timer component.
    struct HeroSync {
        std::function<bool(eng::GameObject& hero)> forceTimer;
        std::function<bool(eng::GameObject& hero, float interval)> setInterval;
    };
    static void SetStartUpFlow(StartUpFlow flow);
    static void SetSdkBridge(SdkBridge bridge);
    /// What was installed (the composition checks at start that nothing is left empty).
    static const StartUpFlow& GetStartUpFlow();
    static const SdkBridge& GetSdkBridge();
    static void SetHeroSync(HeroSync sync);

    static DCameraMove eCameraMove;
    /// Bundle of configuration assets read by LoadSO; none reads the built-in "SO/" folder.
    static std::shared_ptr<eng::AssetBundle> SO_;
    /// Model file name -> spare instances, oldest first.
    static std::map<std::string, std::deque<SModelPoolData>> m_modelPool;

    /// Forgets the model pool (without destroying), the notification, SO_ and the hooks (tests).
    static void ResetSceneServices();

    // search and structure (HelperScene.cpp)
    /// Depth first from `t` itself, children in order; the first object named `name`.
    static eng::Transform* GetChild(eng::Transform* t, std::string_view name);
    /// Appends every object named `name`, in the same order.
    static void GetChildren(eng::Transform* t, std::string_view name, std::vector<eng::Transform*>& s);
    static eng::GameObject* GetChildByName(eng::GameObject* go, std::string_view childName);
    static eng::Transform* GetTransChildByName(eng::Transform* trans, std::string_view childName);
    /// The component on the descendant at the "/"-separated path, or null.
    static eng::UISlider* FindChildAndGetUIProgressBar(eng::Transform* trans, std::string_view childName);
    static eng::UILabel* FindChildAndGetUILabel(eng::Transform* trans, std::string_view childName);
    static eng::UISprite* FindChildAndGetUISprite(eng::Transform* trans, std::string_view childName);
    /// `go` under `parent` at local zero, identity, scale one, on `parent`'s layer.
    static void AddChild(eng::GameObject* parent, eng::GameObject* go);
    /// A new instance of the built-in template at `path` (or of `prefab`) under `parent`, placed
    /// as AddChild places; null when the template is missing.
    static eng::GameObject* AddChildObject(eng::GameObject* parent, std::string_view path);
    static eng::GameObject* AddChildObject(eng::GameObject* parent, const eng::PrefabAsset* prefab);
    template <class T, class Source>
    static T* AddChild(eng::GameObject* parent, Source source) {
        eng::GameObject* go = AddChildObject(parent, source);
        return go ? go->GetComponent<T>() : nullptr;
    }
    /// The same, adding a T when the new object lacks one.
    template <class T, class Source>
    static T* AddChild2(eng::GameObject* parent, Source source) {
        eng::GameObject* go = AddChildObject(parent, source);
        if (!go) return nullptr;
        T* t = go->GetComponent<T>();
        return t ? t : go->AddComponent<T>();
    }
    /// `c` under `p` at local zero, identity, scale one.
    static void AttackBone(eng::Transform* p, eng::Transform* c);
    /// Destroys the children, last index first.
    static void DestroyObjAllChild(eng::GameObject* obj);
    static void DestroyTransAllChild(eng::Transform* trans);
    /// The entry component "Main" of the object tagged "Main", or null.
    static eng::Component* GetMain();

    // transforms (HelperScene.cpp); missing objects read as zero / identity and are not written
    static eng::Vector3 GetObjectPosition(eng::GameObject* obj, bool isLocal);
    static void SetObjectPosition(eng::GameObject* obj, eng::Vector3 pos, bool isLocal);
    static eng::Quaternion GetObjectRotation(eng::GameObject* obj, bool isLocal);
    static void SetObjectRotation(eng::GameObject* obj, eng::Quaternion rot, bool isLocal);
    /// The x of the local scale, or of the world scale.
    static float GetObjectScale(eng::GameObject* obj, bool isLocal);
    static void SetObjectScale(eng::GameObject* obj, float fScale);
    static void MultiSetRotation(eng::Quaternion rot, eng::GameObject* obj1, eng::GameObject* obj2,
                                 eng::GameObject* obj3, eng::GameObject* obj4);
    /// Looking along the main camera's forward; identity without a main camera.
    static eng::Quaternion CalcCamearRotation();
    /// Moves `tarObj` to `srcTrans` + offset when minDistance <= 0 or their squared distance is
    /// above minDistance (the comparison is against the squared distance, as the scripts expect).
    static void SetObjectPositionOffset(eng::GameObject* tarObj, eng::Transform* srcTrans,
                                        eng::Vector3 offset, float minDistance);
    static void SetSmallMapObjectRotation(eng::GameObject* flagObj, eng::GameObject* modelObj);
    /// World units at the near plane between screen x 0 and width / 2 (y: 0 and height / 2).
    static float GetHalfScreenInWorldSpaceX(eng::Camera* c);
    static float GetHalfScreenInWorldSpaceY(eng::Camera* c);

    // entity component sets (HelperScene.cpp); the components come from other folders and are
    // added by their registered type names
    static void AddLuaDataComp(eng::GameObject* obj, std::string uid, bool interruptAttack);
    static void AddPickComp(eng::GameObject* obj);
    static void AddAnimationEventSimulator(eng::GameObject* obj);
    static void InitDummy(eng::GameObject* obj);
    static void InitMonster(eng::GameObject* obj);
    static void InitNPC(eng::GameObject* obj);
    static void InitCollect(eng::GameObject* obj);

    // rendering and effects (HelperRender.cpp)
    static void SetModelColor(eng::GameObject* obj, float r, float g, float b, float a);
    static void SetModelColorEx(eng::GameObject* obj, float r, float g, float b, float a);
    static void SetObjectRenderQueue(eng::GameObject* obj, std::int32_t nRenderQueue);
    static void SetParticleScale(eng::GameObject* obj, float fScale);
    /// Every renderer below the object named "CJ" goes to the sorting layer "Terrain".
    static void InitTerrain();
    static void SetCameraFadeBlack(float fValue);
    /// prefix + the duration as [-][d.]hh:mm:ss[.fffffff] + suffix.
    static void SetTimeText(eng::UILabel* label, float fTime, std::optional<std::string> prefix,
                            std::optional<std::string> suffix);
    static std::string FormatTimeSpan(double seconds);
    /// The host object's measured frame rate, or 0 without a monitor.
    static float GetCurFPS();

    // music on the host object (HelperRender.cpp)
    static void PlayMusic(std::string_view musicFile, float volume, bool l);
    static void PlayMusic(eng::GameObject* go, std::string_view musicFile, float volume, bool l);
    /// The playing step: `o` as the clip when it is an audio clip, else no clip.
    static void OnLoadObject(std::shared_ptr<eng::Asset> o, float volume, bool l);
    static void StopMusic();

    // loading (HelperRender.cpp)
    template <class T>
    static std::shared_ptr<T> LoadResource(std::string_view pathName) {
        return std::dynamic_pointer_cast<T>(LoadBuiltIn(pathName));
    }
    template <class T>
    static std::shared_ptr<T> LoadSO(std::string_view fn) {
        return std::dynamic_pointer_cast<T>(LoadSOAsset(fn));
    }
    static std::shared_ptr<eng::Asset> LoadBuiltIn(std::string_view pathName);
    static std::shared_ptr<eng::Asset> LoadSOAsset(std::string_view fn);

    static void FireCameraMove(float x, float y);

    // the hero's position sync (HelperDownload.cpp)
    static void ForceSyncHeroPosition();
    static void SetSyncHeroPositionInterval(float interval);

    // model pool (HelperPool.cpp)
    static bool AddToModelPool(eng::GameObject* obj, std::optional<std::string> filename);
    static eng::GameObject* GetModelPoolObj(std::string_view filename);
    /// Every frame from the start-up component; acts every 30 s of unscaled time.
    static void UpdateModelPoolObj();
    static void ClearModelPoolObj();
    static constexpr int kModelPoolPassLimit = 100;  ///< entries destroyed per list in one pass

    // pass-throughs (HelperDownload.cpp)
    static void ReportStep(std::int32_t step, std::string_view desc);
    static void SendHttp(std::string_view url, std::string_view param);
    static bool GetDownloadQueueStatus();
    static void StartDownloadPack(std::int32_t nPack, bool nIsStandAlone);
    static std::int32_t GetDownloadPackStatus(std::int32_t nPack);
    static std::int32_t GetDownloadingPackSize(std::int32_t nPack);
    static std::int32_t GetDownloadingPackLeftSize(std::int32_t nPack);
    static std::int32_t GetDownloadingPackTotal(std::int32_t nPack);
    static std::int32_t GetDownloadingPackLeft(std::int32_t nPack);
    static void ResetTipDownload(std::int64_t nTotalSize);
    static void SetHideDownloadTips(bool bHide) { m_bHideDownloadTips = bHide; }
    static bool GetHideDownloadTips() { return m_bHideDownloadTips; }
    static std::int64_t GetGameNeedRam() { return nGameNeedRam; }
    /// Bytes of the bundles of packs 1..nMaxPack: nGetType 1 only those with a local file, 2
    /// only those without, else all.
    static std::int64_t GetAllPackSize(std::int32_t nMaxPack, std::int32_t nGetType);
    static std::string GetInstallationUUID();
    static std::string GetNetWorkType();
    static std::int64_t GetAvailableInternalMemorySize();
    static std::int64_t GetAvailableExternalMemorySize();

  private:
    static eng::Ref<eng::GameObject> hero_;
};
