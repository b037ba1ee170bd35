/*
 * Parses compact table text, does bit and slot-cost arithmetic, edits strings by UTF-16 unit,
 * pauses the game and answers device queries. Text passes through Split and then through readers
 * that return nullopt on bad input; the public parser decides whether that means an exception,
 * false or a skipped pair. String edits convert UTF-8 to UTF-16, check the index and convert back.
 * Device and 2D-mode queries go through installed callbacks and give fixed fallbacks until there
 * are any. Pausing ties a shared count to the engine's time scale, and the script getters fill two
 * cached function fields on demand.
 */
#include "src/util/Helper.hpp"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/assets/Resources.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/device/Application.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/script/LuaManager.hpp"

// These start values are written a second time in ResetFields, so a changed default or a new field
// has to be entered in both places.
bool Helper::phone_ = true;
eng::Ref<LogReporter> Helper::logReporter;
eng::Ref<eng::GameObject> Helper::mainLogicObj;
eng::Ref<eng::GameObject> Helper::tTerrainGeometry_;
bool Helper::tIsPoorDevice_ = false;
std::int32_t Helper::tMemoryAvailable_ = 0;
std::string Helper::tIMEI_ = "007";
bool Helper::tPauseEffect_ = false;
bool Helper::tPauseOtherEffect_ = false;
bool Helper::bPauseFightSound = false;
float Helper::fFightSoundRange = 15;
std::int32_t Helper::SkillEffectLimitNum = 10;
std::int32_t Helper::NormalEffectLimitNum = 10;
std::int64_t Helper::nGameNeedSpace = 0;
std::int64_t Helper::nGameNeedRam = 0;
bool Helper::testFlag = false;
std::string Helper::music_file_;
float Helper::volume_ = 0;
std::int32_t Helper::stop_game_counter_ = 0;
float Helper::old_time_scale_ = 1;
std::string Helper::tUserName_;
std::string Helper::tPassWord_;
std::int32_t Helper::tZoneID_ = 0;
std::string Helper::tZoneName_;
std::uint8_t Helper::tPackageSerialNumber = 0;
bool Helper::version_diff_ = false;
bool Helper::tIsPublisher_ = true;
eGraphicsLevel Helper::graphics_level_ = eGraphicsLevel_Auto;
script::LuaFunction Helper::luafunc_AIModuleHit;
script::LuaFunction Helper::luafunc_GetTargetTransform;
bool Helper::m_bHideDownloadTips = false;
float Helper::fModelPoolInvalidTime = 60;
float Helper::fNextUpdateModelPoolTime = 0;
std::string Helper::strHeroWalkStepSound = "QiTa_foot.mp3";
std::string Helper::strHeroRideStepSound = "QiTa_ZuoQi.mp3";
eng::Ref<eng::GameObject> Helper::hero_;

namespace {

// A function-local static is built on first use, so the callback can be installed or asked for
// even while other static objects are still being initialised. The reference lets SetIs2DSource
// replace it in place.
std::function<bool()>& Is2DSource() {
    static std::function<bool()> source;
    return source;
}

Helper::DeviceSource& Device() {
    static Helper::DeviceSource source;
    return source;
}

// ---- number readings: blanks around, an optional sign, ASCII digits, "." as the point ----

bool IsBlank(char c) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    // Plain comparisons keep the result independent of the locale and of whether char is signed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Narrows the view without copying, so the result points into the caller's text and lives no
// longer than it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Collects the digits as an unsigned magnitude and applies sign and range of T only at the end.
// Blanks are trimmed outside the sign only: " -7 " reads as -7, while "- 7" is refused. A lone
// sign or an empty text gives nullopt.
template <class T>
std::optional<T> ReadInteger(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the 64-bit magnitude from overflowing however long the
        // text is: at most 4294967296 is carried into the next multiplication. The exact limit of
        // T is tested after the loop.
        if (magnitude > 0xFFFFFFFFull + 1) return std::nullopt;
    }
    if constexpr (std::is_unsigned_v<T>) {
        // For unsigned targets "-0" is still zero, but "-5" is refused instead of wrapping round
        // to a large number.
        if (negative) return magnitude == 0 ? std::optional<T>(0) : std::nullopt;
        if (magnitude > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(magnitude);
    } else {
        const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        // The negative side reaches one further than the positive: for 32 bits "-2147483648"
        // passes and "2147483648" does not.
        if (magnitude > max + (negative ? 1 : 0)) return std::nullopt;
        // The sign is applied in 64 bits because 2147483648 cannot be held as a positive 32-bit
        // value before it is negated.
        auto value = static_cast<std::int64_t>(magnitude);
        return static_cast<T>(negative ? -value : value);
    }
}

// Scans the characters first and converts afterwards. The scan restricts the format, as from_chars
// alone would also take "1e5", "inf" and "nan".
std::optional<float> ReadFloat(std::string_view text) {
    std::string_view s = Trim(text);
    std::string_view body = s;
    // Just one sign is taken off here, so "+-5" fails in the scan and never reaches the later step
    // that drops a leading plus.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    bool digits = false;
    bool point = false;
    for (char c : body) {
        if (IsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A point needs a digit on at least one side: ".5" and "5." pass, while "." and an empty text
    // do not.
    if (!digits) return std::nullopt;
    // from_chars takes no leading '+'.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A value outside the range of float sets ec, and unread characters leave end short of the
    // text; both count as no number.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Gives one part more than there are separators and keeps empty parts: "1;2;" yields "1", "2" and
// "", and an empty text yields one empty part. The parts are views into s, which must outlive
// them.
std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

[[noreturn]] void NotANumber(const char* operation, std::string_view item) {
    throw std::invalid_argument(fmt::format("{}: \"{}\" is not a number", operation, item));
}

// The reader returns an optional, and the first empty one throws, discarding the values read so
// far. Since Split keeps empty parts, a trailing ";" also throws. NotANumber does not return, so
// value is set when it is dereferenced.
template <class T, class Reader>
std::vector<T> ReadList(const char* operation, std::string_view content, Reader read) {
    std::vector<T> out;
    for (std::string_view item : Split(content, ';')) {
        auto value = read(item);
        if (!value) NotANumber(operation, item);
        out.push_back(*value);
    }
    return out;
}

std::uint32_t BitOf(std::int32_t nIndex) {
    // The remainder of a negative number is negative in C++, hence the added 32 and the second
    // modulo: -1 gives 31 and 35 gives 3. The result stays in 0..31, as shifting a 32-bit value by
    // more is undefined.
    return static_cast<std::uint32_t>(((nIndex % 32) + 32) % 32);
}

// An index equal to length passes: for an insertion it means appending, for a counted removal an
// empty range at the end. The negative test must come before the cast, which would turn -1 into a
// huge number.
std::u16string_view::size_type CheckIndex(const char* operation, std::int32_t index, std::size_t length) {
    if (index < 0 || static_cast<std::size_t>(index) > length)
        throw std::out_of_range(
            fmt::format("{}: index {} is outside a string of length {}", operation, index, length));
    return static_cast<std::size_t>(index);
}

}  // namespace

// The 2D and device callbacks are not fields and stay installed, and the scene services have a
// reset of their own.
void Helper::ResetFields() {
    phone_ = true;
    logReporter.Reset();
    mainLogicObj.Reset();
    tTerrainGeometry_.Reset();
    tIsPoorDevice_ = false;
    tMemoryAvailable_ = 0;
    tIMEI_ = "007";
    tPauseEffect_ = tPauseOtherEffect_ = false;
    bPauseFightSound = false;
    fFightSoundRange = 15;
    SkillEffectLimitNum = NormalEffectLimitNum = 10;
    nGameNeedSpace = nGameNeedRam = 0;
    testFlag = false;
    music_file_.clear();
    volume_ = 0;
    stop_game_counter_ = 0;
    old_time_scale_ = 1;
    tUserName_.clear();
    tPassWord_.clear();
    tZoneID_ = 0;
    tZoneName_.clear();
    tPackageSerialNumber = 0;
    version_diff_ = false;
    tIsPublisher_ = true;
    graphics_level_ = eGraphicsLevel_Auto;
    // Emptying the cached references makes the next getter call look the functions up again, which
    // matters when the script state has been replaced.
    luafunc_AIModuleHit = {};
    luafunc_GetTargetTransform = {};
    m_bHideDownloadTips = false;
    fModelPoolInvalidTime = 60;
    fNextUpdateModelPoolTime = 0;
    strHeroWalkStepSound = "QiTa_foot.mp3";
    strHeroRideStepSound = "QiTa_ZuoQi.mp3";
    hero_.Reset();
}

bool Helper::GetIs2D() {
    auto& source = Is2DSource();
    return source ? source() : false;
}

void Helper::SetIs2DSource(std::function<bool()> source) {
    Is2DSource() = std::move(source);
}

void Helper::SetStopGame(bool stop) {
    // The scale is saved only when no pause is counted, because during a pause it is already 0.
    // Starting at 1.5, two calls with true and two with false give 0, 0, 0 and then 1.5 again.
    if (stop_game_counter_ == 0) old_time_scale_ = static_cast<float>(eng::Time::timeScale);
    stop_game_counter_ += stop ? 1 : -1;
    eng::Time::timeScale = stop_game_counter_ != 0 ? 0.0 : static_cast<double>(old_time_scale_);
}

// ---- parsing ----

std::vector<float> Helper::String2Floats(std::string_view content) {
    return ReadList<float>("String2Floats", content, ReadFloat);
}

std::vector<std::int32_t> Helper::String2Ints(std::string_view content) {
    return ReadList<std::int32_t>("String2Ints", content, ReadInteger<std::int32_t>);
}

std::vector<std::uint32_t> Helper::String2UInts(std::string_view content) {
    return ReadList<std::uint32_t>("String2UInts", content, ReadInteger<std::uint32_t>);
}

eng::Vector3 Helper::CSVString2Vector3(std::string_view content) {
    auto items = Split(content, ';');
    // Only a lower bound is checked, and items after the third are not even parsed: "1;2;3;x"
    // gives (1, 2, 3).
    if (items.size() < 3)
        throw std::invalid_argument(
            fmt::format("CSVString2Vector3: \"{}\" has fewer than three items", content));
    eng::Vector3 v{0};
    for (int i = 0; i < 3; ++i) {
        auto value = ReadFloat(items[static_cast<std::size_t>(i)]);
        if (!value) NotANumber("CSVString2Vector3", items[static_cast<std::size_t>(i)]);
        v[i] = *value;
    }
    return v;
}

bool Helper::CSVString2Vector3(std::string_view content, eng::Vector3& vector) {
    // Cleared before any check, so a wrong item count leaves zero and not the caller's old value.
    // "4;x;6" returns false with (4, 0, 0).
    vector = eng::Vector3{0};
    auto items = Split(content, ';');
    if (items.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        auto value = ReadFloat(items[static_cast<std::size_t>(i)]);
        if (!value) return false;
        vector[i] = *value;
    }
    return true;
}

// Keys and values are taken literally, without trimming or unescaping. "a=1&b&c=" gives a -> "1"
// and c -> "": the lone "b" has one part and is skipped, but an empty value after "=" still makes
// two parts.
std::map<std::string, std::string> Helper::StringToParam(std::string_view content) {
    std::map<std::string, std::string> out;
    if (content.empty()) return out;
    for (std::string_view pair : Split(content, '&')) {
        auto parts = Split(pair, '=');
        if (parts.size() != 2) continue;
        if (!out.emplace(std::string(parts[0]), std::string(parts[1])).second)
            throw std::invalid_argument(fmt::format("StringToParam: the key \"{}\" is repeated", parts[0]));
    }
    return out;
}

std::map<std::int32_t, std::int32_t> Helper::StringToPrizes(std::string_view content) {
    std::map<std::int32_t, std::int32_t> out;
    if (content.empty()) return out;
    for (std::string_view pair : Split(content, '+')) {
        auto parts = Split(pair, 'x');
        if (parts.size() != 2) continue;
        auto id = ReadInteger<std::int32_t>(parts[0]);
        auto count = ReadInteger<std::int32_t>(parts[1]);
        if (!id || !count) continue;
        // Ids are compared as numbers, so "7x1+07x2" counts as a repeat and throws. A pair skipped
        // above does not reserve its id.
        if (!out.emplace(*id, *count).second)
            throw std::invalid_argument(fmt::format("StringToPrizes: the item id {} is repeated", *id));
    }
    return out;
}

bool Helper::IsFloatEqual(float a, float b) {
    // The tolerance is absolute and strict, whatever the size of the values, and a NaN equals
    // nothing. Equality does not chain: 0 matches 0.0006 and 0.0006 matches 0.0012, yet 0 does not
    // match 0.0012.
    return std::abs(a - b) < 0.001f;
}

std::string Helper::GetAssetBundleName(std::string_view fn) {
    // Without a slash the whole name comes back; a path ending in "/" gives an empty string.
    auto at = fn.rfind('/');
    return std::string(at == std::string_view::npos ? fn : fn.substr(at + 1));
}

// ---- bits and numbers ----

std::int32_t Helper::GetDivideInt(std::int32_t nValue, std::int32_t nIndex) {
    // Byte 0 is the lowest: index 1 of 0x01020304 shifts by 8 and gives 3, and index -1 means byte
    // 3. The value is shifted as unsigned, so a negative one brings in zeros from the top.
    auto shift = static_cast<std::uint32_t>(((nIndex % 4) + 4) % 4) * 8;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(nValue) >> shift) & 0xFFu);
}

std::int32_t Helper::GetBit(std::int32_t nValue, std::int32_t nIndex) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(nValue) >> BitOf(nIndex)) & 1u);
}

std::int32_t Helper::SetBit(std::int32_t nValue, std::int32_t nIndex) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(nValue) | (1u << BitOf(nIndex)));
}

std::int32_t Helper::ResetBit(std::int32_t nValue, std::int32_t nIndex) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(nValue) & ~(1u << BitOf(nIndex)));
}

// With n at or above pivot_, slot k costs (k - pivot_) / 5 rounded up, and the sum is computed
// without a loop. D and E are the distances of m and n from the pivot, R is the price of slot m,
// and A is the price of slot n.
std::int32_t Helper::CalculateItems(std::int32_t m, std::int32_t n, std::int32_t pivot_) {
    if (n >= m) {
        eng::Debug::LogError("要开启的格子的编号m要大于已经开启的格子数量n");
        return INT32_MIN;
    }
    // 64-bit arithmetic so that extreme arguments wrap instead of overflowing; C++ division
    // truncates toward zero, as the formula expects.
    const std::int64_t D = std::int64_t{m} - pivot_;
    const std::int64_t E = std::int64_t{n} - pivot_;
    const std::int64_t R = (D + 4) / 5;
    // Opening a single slot costs just its own price: m = 8, n = 7, pivot_ = 0 gives (8 + 4) / 5 =
    // 2.
    if (std::int64_t{m} == std::int64_t{n} + 1) return static_cast<std::int32_t>(R);
    const std::int64_t Q = D / 5;
    const std::int64_t r = D % 5;
    const std::int64_t A = (E + 4) / 5;
    const std::int64_t s = E % 5;
    // P adds the prices A to Q + 1. The two factors add up to an odd number, so one of them is
    // even and the halving is exact.
    const std::int64_t P = (Q - A + 2) * (A + Q + 1) / 2;
    // 5 * P charges whole blocks of five; the other terms take off the slots beyond m and those up
    // to n. For m = 12, n = 3, pivot_ = 0: P = 1 + 2 + 3 = 6, so 30, less 9 for slots 13 to 15 and
    // less 3 for slots 1 to 3, gives 18. Remainders of 0 need their own terms because the block
    // boundary falls exactly on m or n.
    const std::int64_t result =
        R * (r - 5) + (r == 0 ? -5 : 0) + 5 * P - (s == 0 ? E : A * (s - 1)) - (s == 0 ? 0 : A);
    return static_cast<std::int32_t>(result);
}

// ---- strings by UTF-16 unit ----

std::int32_t Helper::GetStringLength(std::string_view str) {
    // Characters outside the basic plane count as two units, so this can exceed the number of
    // visible characters. The index arguments of the functions below use the same count.
    return static_cast<std::int32_t>(eng::Utf8ToUtf16(str).size());
}

std::string Helper::GetStringChar(std::string_view str, std::int32_t nIndex) {
    auto units = eng::Utf8ToUtf16(str);
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= units.size()) return {};
    return eng::Utf16ToUtf8(std::u16string_view(&units[static_cast<std::size_t>(nIndex)], 1));
}

std::string Helper::StringInsert(std::string_view srcStr, std::string_view addStr, std::int32_t nIndex) {
    auto units = eng::Utf8ToUtf16(srcStr);
    units.insert(CheckIndex("StringInsert", nIndex, units.size()), eng::Utf8ToUtf16(addStr));
    return eng::Utf16ToUtf8(units);
}

std::string Helper::StringRemove(std::string_view srcStr, std::int32_t nIndex) {
    auto units = eng::Utf8ToUtf16(srcStr);
    // Like the platform's Remove(start): the start must be a unit of the string.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= units.size())
        throw std::out_of_range(
            fmt::format("StringRemove: index {} is outside a string of length {}", nIndex, units.size()));
    // Erasing with only a start removes everything from there to the end: index 2 of "abcde"
    // leaves "ab".
    units.erase(static_cast<std::size_t>(nIndex));
    return eng::Utf16ToUtf8(units);
}

std::string Helper::StringRemoveCount(std::string_view srcStr, std::int32_t nIndex, std::int32_t nCount) {
    auto units = eng::Utf8ToUtf16(srcStr);
    auto start = CheckIndex("StringRemoveCount", nIndex, units.size());
    // Comparing with the units left after start avoids adding two caller values. The subtraction
    // cannot wrap, because CheckIndex has already held start to the length.
    if (nCount < 0 || static_cast<std::size_t>(nCount) > units.size() - start)
        throw std::out_of_range(
            fmt::format("StringRemoveCount: {} units from index {} are outside a string of length {}", nCount,
                        nIndex, units.size()));
    units.erase(start, static_cast<std::size_t>(nCount));
    return eng::Utf16ToUtf8(units);
}

// ---- game control and device ----

void Helper::ResetStopGameCounter() {
    // Drops all nested pauses at once and sets the scale to 1, not to the one saved by
    // SetStopGame.
    stop_game_counter_ = 0;
    eng::Time::timeScale = 1;
}

eGraphicsLevel Helper::GetGraphicsLevel(bool /*withoutFPS*/) {
    // Returns the stored level as it is, Auto included; the argument has no influence.
    return graphics_level_;
}

void Helper::SetGraphicsLevel(eGraphicsLevel e) {
    graphics_level_ = e;
}

float Helper::GetBatteryLevel() {
    auto& device = Device();
    if (eng::Application::platform != "Android" || !device.battery) return 100;
    try {
        auto battery = device.battery();
        if (!battery) return 100;
        // Missing readings are sorted out before the zero test and the division, so they give 50
        // and not a ratio of -1 values. A level of 30 on a scale of 60 gives 50 percent as well.
        if (battery->level == -1 || battery->scale == -1) return 50;
        if (battery->scale == 0) return 100;
        return static_cast<float>(battery->level) / static_cast<float>(battery->scale) * 100.0f;
    } catch (const std::exception&) {
        return 100;
    }
}

std::int32_t Helper::GetMemeroyAvailable() {
    auto& device = Device();
    if (eng::Application::platform != "Android" || !device.availableMemory) return 100;
    try {
        auto bytes = device.availableMemory();
        if (!bytes || *bytes < 0) return 100;
        // The full 64-bit figure: phones have more than the 2 GB a 32-bit reading can hold.
        std::int64_t mb = *bytes / 1048576;
        // Capped before narrowing, so a huge figure stays positive. 3221225472 bytes come out as
        // 3072.
        return static_cast<std::int32_t>(std::min<std::int64_t>(mb, INT32_MAX));
    } catch (const std::exception&) {
        return 100;
    }
}

std::int32_t Helper::GetNetType() {
    auto& device = Device();
    // Without a phone side the machine is on a local network.
    if (!device.netType) return 1;
    try {
        std::int32_t type = device.netType();
        // An answer outside the three known codes is reported as no network, as is an exception
        // from the callback.
        return type >= 0 && type <= 2 ? type : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void Helper::ClearObjMemory() {
    eng::Resources::UnloadUnusedAssets();
    // Without a script manager or a live script state only the asset unloading takes place.
    if (LuaManager::HasInstance() && LuaManager::Instance().LuaState_) {
        // Twice: the first pass runs finalizers that may let go of more.
        LuaManager::Instance().DoString("collectgarbage('collect') collectgarbage('collect')",
                                        "Helper.ClearObjMemory");
    }
}

std::string Helper::GetGemName(std::int32_t /*type*/) {
    // The switch follows the log centre's own open state, so closing it elsewhere makes the next
    // call open it again. The argument plays no part.
    if (LogCenter::IsOpen())
        LogCenter::Close();
    else
        LogCenter::OpenTrace(LogTraceType::Screen);
    eng::Application::targetFrameRate = 0;
    return {};
}

namespace {
// The cache parameter refers to the static field, so a successful lookup is kept for later calls.
// Without a script manager the caller gets the invalid reference back, and the next call tries
// again.
script::LuaFunction Lookup(script::LuaFunction& cache, const char* name) {
    if (!cache.IsValid() && LuaManager::HasInstance()) cache = LuaManager::Instance().GetFunction(name);
    return cache;
}
}  // namespace

script::LuaFunction Helper::GetLuaAIModuleHitFunc() {
    return Lookup(luafunc_AIModuleHit, "AIModule.Hit");
}

script::LuaFunction Helper::GetLuaGetTargetTransformFunc() {
    return Lookup(luafunc_GetTargetTransform, "AIModule.GetTargetTransform");
}

void Helper::PackExSign1() {
    eng::Debug::Log("PackExSign1");
}

void Helper::SetHeroFootStepSound(std::optional<std::string> strFileName) {
    // Only nullopt keeps the current sound; an empty string is a value and replaces it.
    if (strFileName) strHeroWalkStepSound = std::move(*strFileName);
}

void Helper::SetHeroRideStepSound(std::optional<std::string> strFileName) {
    if (strFileName) strHeroRideStepSound = std::move(*strFileName);
}

void Helper::SetDeviceSource(DeviceSource source) {
    // Replaces all three callbacks together, so a member left empty in the new source puts its
    // query back on the fallback.
    Device() = std::move(source);
}
