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
#include <functional>
#include <map>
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
    static bool phone_;                                   ///< true
    static eng::Ref<LogReporter> logReporter;             ///< set at start-up
    static eng::Ref<eng::GameObject> mainLogicObj;        ///< the host object, set at start-up
    static eng::Ref<eng::GameObject> tTerrainGeometry_;   ///< ground collision object, set by scripts
    static bool tIsPoorDevice_;
    static std::int32_t tMemoryAvailable_;
    static std::string tIMEI_;                            ///< "007"
    static bool tPauseEffect_;                            ///< suppress the hero's skill effects
    static bool tPauseOtherEffect_;                       ///< suppress other characters' skill effects
    static bool bPauseFightSound;
    static float fFightSoundRange;                        ///< world units, 15
    static std::int32_t SkillEffectLimitNum;              ///< 10
    static std::int32_t NormalEffectLimitNum;             ///< 10
    static std::int64_t nGameNeedSpace;
    static std::int64_t nGameNeedRam;
    static bool testFlag;
    static std::string music_file_;
    static float volume_;
    static std::int32_t stop_game_counter_;               ///< nesting count of game pauses
    static float old_time_scale_;                         ///< restored when the last pause ends
    /// Memory only: the client never writes these anywhere.
    static std::string tUserName_;
    static std::string tPassWord_;
    static std::int32_t tZoneID_;
    static std::string tZoneName_;
    /// Serial of the next outgoing packet; the connection reads and advances it.
    static std::uint8_t tPackageSerialNumber;
    static bool version_diff_;
    static bool tIsPublisher_;                            ///< true
    static eGraphicsLevel graphics_level_;
    static script::LuaFunction luafunc_AIModuleHit;
    static script::LuaFunction luafunc_GetTargetTransform;
    static bool m_bHideDownloadTips;
    static float fModelPoolInvalidTime;                   ///< seconds, 60
    static float fNextUpdateModelPoolTime;
    static std::string strHeroWalkStepSound;              ///< "QiTa_foot.mp3"
    static std::string strHeroRideStepSound;              ///< "QiTa_ZuoQi.mp3"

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

private:
    static eng::Ref<eng::GameObject> hero_;
};
