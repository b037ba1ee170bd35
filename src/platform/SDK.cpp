/*
 * Carries traffic between the game and the phone side. Outgoing calls go by method name through
 * eng::Phone, or fall back to a warning or a fixed answer when the channel is none. Incoming
 * messages reach the handlers listed in Register, which parse the text, write the login state into
 * GameLuaAPI and then call script functions. A successful OmbrelLoginResult also starts web
 * requests, and the login check's completion calls the scripts once more. The last token,
 * SdkUserID and isLogOut are process-wide, so they outlive any one component until ResetState
 * empties them.
 */
#include "src/platform/SDK.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <stdexcept>

#include "engine/core/Digest.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Phone.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/web/WebForm.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/core/StepReport.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/platform/GameLuaAPI.hpp"
#include "src/platform/ScreenCapture.hpp"
#include "src/script/LuaManager.hpp"

using nlohmann::json;

namespace {

// The largest signed 32-bit value, one byte short of 2 GiB; the four memory queries answer it when
// there is no phone side to ask.
constexpr std::int64_t kDefaultMemorySize = 2147483647;
// Both paths need their leading slash, because WithScheme strips trailing slashes from the host
// they are appended to.
constexpr const char* kLoginCheckPath = "/login/check.html";
constexpr const char* kTokenCheckPath = "/api/cp/checkToken";

// The last login token seen, masked wherever it shows up in a logged text.
std::string& LastToken() {
    // Built on first use, so it is ready whatever order the static objects are initialised in.
    // Callers write through the returned reference.
    static std::string token;
    return token;
}

// Reads the channel anew on each call. A channel that is not set reads as 507, so it counts as
// having a phone side.
bool OnPhone() {
    return GameLuaAPI::Channel() != GameLuaAPI::eChannel_None;
}

// For calls that need no answer. Queries test OnPhone themselves, because they must return a
// default instead of a warning.
void CallPhone(std::string_view method, std::initializer_list<eng::PhoneValue> args = {}) {
    if (OnPhone()) {
        eng::Phone::Call(method, args);
        return;
    }
    // Without a channel there is no phone side: say so once per call, or a login just never comes.
    static std::set<std::string, std::less<>> told;
    // insert reports true just for a name not yet in the set: a second login() stays quiet, while
    // a first exit() still warns. ResetState does not empty this set.
    if (told.insert(std::string(method)).second)
        eng::Debug::LogWarning(
            fmt::format("SDK: {0} does nothing: the channel is none (setting \"channel\" is 0)", method));
}

// Without a script state the call is dropped, not queued. Whatever a handler wrote into GameLuaAPI
// beforehand stays, but the scripts do not hear of it.
void CallScript(std::string_view name, std::initializer_list<script::LuaValue> args = {}) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) {
        eng::Debug::LogWarning(fmt::format("SDK: no script state for {0}", name));
        return;
    }
    LuaManager::Instance().RunLuaFunction(name, args);
}

json ParseObject(const std::string& text, const char* handler) {
    // With false as the last argument, malformed text gives a discarded value instead of an
    // exception. That value is not an object either, so broken JSON and a valid array such as [1]
    // both end in the throw below, which names the handler.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object())
        throw std::runtime_error(fmt::format("{0}: the message is not a JSON object", handler));
    return j;
}

/// A member read as text (strings as they are, numbers as written); missing raises an error.
std::string Text(const json& j, const char* key, const char* handler) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        throw std::runtime_error(fmt::format("{0}: no \"{1}\"", handler, key));
    if (it->is_string()) return it->get<std::string>();
    // Numbers and booleans become their JSON spelling, 1 giving "1" and true giving "true", so a
    // result sent as a number matches the same comparisons as one sent as a string.
    if (it->is_number() || it->is_boolean()) return it->dump();
    throw std::runtime_error(fmt::format("{0}: \"{1}\" is not a text", handler, key));
}

// Takes an integer or a string holding one. A null, a fraction such as 1.0 or a boolean ends in
// the last throw.
int Int(const json& j, const char* key, const char* handler) {
    auto it = j.find(key);
    if (it == j.end()) throw std::runtime_error(fmt::format("{0}: no \"{1}\"", handler, key));
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        std::size_t used = 0;
        // For "12a" stoi stops with used at 2 while the size is 3, so the text is refused below.
        // Text without leading digits, or a value too large for int, makes stoi throw its own
        // exception.
        int v = std::stoi(s, &used);
        if (used == s.size()) return v;
    }
    throw std::runtime_error(fmt::format("{0}: \"{1}\" is not an integer", handler, key));
}

std::string WithScheme(std::string host, const char* scheme) {
    if (host.find("://") == std::string::npos) host = std::string(scheme) + "://" + host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

/// The token-check hosts: a JSON array [primary, secondary] or "primary,secondary".
std::pair<std::string, std::string> TokenCheckHosts() {
    // A missing setting, or one that is neither an array nor a string, leaves the list empty. The
    // pair is then two empty strings, which StartTokenCheck takes as a reason to skip.
    const json& values = eng::Settings::Instance().Values();
    auto it = values.find("token_check_hosts");
    std::vector<std::string> hosts;
    if (it != values.end() && it->is_array()) {
        for (const auto& h : *it)
            if (h.is_string()) hosts.push_back(h.get<std::string>());
    } else if (it != values.end() && it->is_string()) {
        std::string all = it->get<std::string>();
        // For "a, b" the first round takes "a" and moves start to 2; the second finds no comma,
        // uses the size 4 as the end, takes " b" and sets start to 5, which ends the loop. Setting
        // comma to the size is what lets the last piece through.
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t comma = all.find(',', start);
            if (comma == std::string::npos) comma = all.size();
            std::string h = all.substr(start, comma - start);
            // A piece of blanks alone is wiped here, because the search gives npos and erase then
            // removes everything. The next line also copes: npos + 1 wraps to 0, and erasing from
            // 0 is valid on an empty string.
            h.erase(0, h.find_first_not_of(' '));
            h.erase(h.find_last_not_of(' ') + 1);
            if (!h.empty()) hosts.push_back(h);
            start = comma + 1;
        }
    }
    std::string primary = hosts.empty() ? std::string() : hosts[0];
    // A single configured host serves both roles, so a token with the special prefix still has
    // somewhere to go.
    std::string secondary = hosts.size() > 1 ? hosts[1] : primary;
    return {primary, secondary};
}

void Quit() {
    eng::Application::Quit(0);
}

}  // namespace

void SDK::Register() {
    eng::TypeInfo& info = eng::TypeRegistry::Instance().Register<SDK>("SDK");
    info.singleInstance = true;
    // The keys are plain strings that the compiler cannot check against the phone side. Renaming a
    // method leaves its key valid, but changing a key cuts the handler off from its message.
    info.messages["OnSdkCallback"] = eng::MessageOf(&SDK::OnSdkCallback);
    info.messages["OmbrelLoginResult"] = eng::MessageOf(&SDK::OmbrelLoginResult);
    info.messages["OmbrelExitResult"] = eng::MessageOf(&SDK::OmbrelExitResult);
    info.messages["OmbrelPayResult"] = eng::MessageOf(&SDK::OmbrelPayResult);
    info.messages["ImageHandle"] = eng::MessageOf(&SDK::ImageHandle);
    info.messages["GetSdkStringToken"] = eng::MessageOf(&SDK::GetSdkStringToken);
    info.messages["GetSdkTwoStr"] = eng::MessageOf(&SDK::GetSdkTwoStr);
    info.messages["RunLuaFunction"] = eng::MessageOf(&SDK::RunLuaFunction);
    info.messages["SetLoginType"] = eng::MessageOf(&SDK::SetLoginType);
    info.messages["SetSdkParam"] = eng::MessageOf(&SDK::SetSdkParam);
    info.messages["OnIOSInit"] = eng::MessageOf(&SDK::OnIOSInit);
    info.messages["OnIOSLogin"] = eng::MessageOf(&SDK::OnIOSLogin);
    info.messages["ScreenShot"] = eng::MessageOf(&SDK::ScreenShot);
    eng::Phone::SetReceiver("SDK");
}

// Walks the world's objects and returns the first match, or null. The object keeps ownership, so
// the pointer must not be held beyond the object's life.
SDK* SDK::Find() {
    for (const auto& go : eng::World::Instance().Objects())
        if (auto* sdk = go->GetComponent<SDK>()) return sdk;
    return nullptr;
}

// Covers this file's login state but not GameLuaAPI's, which has its own ResetState. With uuid_
// empty, the next UUID() call asks for the id again.
void SDK::ResetState() {
    isLogOut = false;
    uuid_.clear();
    SdkUserID.reset();
    LastToken().clear();
}

std::string SDK::MaskLogin(std::string_view text) {
    // Group 1 keeps the key and colon, and the value is either a quoted string, escaped quotes
    // included, or a bare run up to a comma, closing bracket or blank. So "sess": 12} becomes
    // "sess": "****"}. The pattern is static because compiling a regex on each log call would be
    // costly.
    static const std::regex loginParam(R"re(("(sdkLoginParam|sess)"\s*:\s*)("(\\.|[^"\\])*"|[^,}\]\s]+))re",
                                       std::regex::icase);
    std::string out = std::regex_replace(core::MaskSecrets(text), loginParam, "$1\"****\"");
    // Tokens can also travel outside JSON members (query texts, error texts).
    for (const std::string* secret : {&LastToken(), &GameLuaAPI::SdkLoginParam}) {
        // An empty secret would match at every position and the loop below would never end. Very
        // short ones would also blot out ordinary text.
        if (secret->size() < 4) continue;
        // The search resumes 4 characters on, just past the mask it wrote, so even a secret made
        // of asterisks cannot match its own replacement for ever.
        for (std::size_t at = out.find(*secret); at != std::string::npos; at = out.find(*secret, at + 4))
            out.replace(at, secret->size(), "****");
    }
    return out;
}

std::string SDK::ScreenshotPath() {
    return eng::Application::persistentDataPath().string() + "/Screenshot.png";
}

// ---------------------------------------------------------------- calls

void SDK::login() {
    // Returns without an outcome. The result comes back as a message, handled by OnSdkCallback or
    // OmbrelLoginResult.
    CallPhone("sdkDoLogin");
}
void SDK::loginWx() {
    CallPhone("sdkDoLoginWX");
}
void SDK::loginGoogle() {
    CallPhone("sdkLoginGoogle");
}
void SDK::loginFB() {
    CallPhone("sdkLoginFB");
}
void SDK::loginVisitor() {
    CallPhone("sdkLoginVisitor");
}

// Makes no phone call. The raised flag tells OmbrelLoginResult to skip the script's Logout for the
// next "0" it receives.
void SDK::logout() {
    GameLuaAPI::Uid.clear();
    isLogOut = true;
}

// Asks the phone side to leave and does not end the application itself; OmbrelExitResult does that
// when the answer allows it.
void SDK::exit() {
    GameLuaAPI::Uid.clear();
    CallPhone("exitSDK");
}

void SDK::RecordEvent(std::string eventName, std::string eventParam, std::string eventContent) {
    CallPhone("RecordEvent", {std::move(eventName), std::move(eventParam), std::move(eventContent)});
}

void SDK::submitRoleData(std::string /*keyName*/, std::string zoneId, std::string zoneName,
                         std::string roleId, std::string roleName, std::int64_t roleLevel,
                         std::int64_t roleCTime, std::int32_t balance, std::int32_t vip,
                         std::string partyName, std::int64_t roleLevelMTime, std::int32_t eventType) {
    // keyName is not sent. The other eleven values go by position, so their order, and the mix of
    // 64-bit level and times with 32-bit numbers, must stay in step with the phone method.
    CallPhone("submitRoleData",
              {std::move(zoneId), std::move(zoneName), std::move(roleId), std::move(roleName), roleLevel,
               roleCTime, balance, vip, std::move(partyName), roleLevelMTime, eventType});
}

bool SDK::recharge(std::int32_t moneyAmount, std::int64_t playerId, std::string title, std::string orderDesc,
                   std::string playerName, std::string guildID, std::string guildName, std::string extraParam,
                   std::int32_t lenovoID, std::int32_t count, std::string callbackUrl, std::string zoneID,
                   std::string zoneName, std::string iosID) {
    // With channel none, true comes back although no purchase was started, so callers must not
    // read it as a payment.
    if (!OnPhone()) return true;
    return eng::Phone::CallBool(
        "recharge", {moneyAmount, playerId, std::move(title), std::move(orderDesc), std::move(playerName),
                     std::move(guildID), std::move(guildName), std::move(extraParam), lenovoID, count,
                     std::move(callbackUrl), std::move(zoneID), std::move(zoneName), std::move(iosID)});
}

std::string SDK::getUUID() {
    if (!OnPhone()) return eng::SystemInfo::deviceUniqueIdentifier();
    return eng::Phone::CallString("getUUID");
}

bool SDK::isEmulator() {
    return OnPhone() ? eng::Phone::CallBool("isEmulator") : false;
}
void SDK::OpenUrl(std::string url) {
    CallPhone("OpenUrl", {std::move(url)});
}
void SDK::SelectImage(std::string mParam) {
    CallPhone("SelectImage", {std::move(mParam)});
}
std::string SDK::getPhoneInfo() {
    return OnPhone() ? eng::Phone::CallString("getPhoneInfo") : std::string();
}
std::string SDK::getNetWorkType() {
    return OnPhone() ? eng::Phone::CallString("getNetwork") : std::string("WIFI");
}
void SDK::SendDataToSdk(std::string data) {
    // The phone method's name differs from this function's, as with CheckAgain below. The string
    // is what the phone side knows, so it must not be changed to match.
    CallPhone("GetDataFromLua", {std::move(data)});
}
void SDK::QuitGame() {
    // Leaves the decision to the phone side, unlike the local Quit(), which ends the application
    // directly.
    CallPhone("QuitGame");
}
void SDK::CheckAutoLogin() {
    CallPhone("CheckAgain");
}
void SDK::openNaverCafeApp() {
    CallPhone("openNaverCafeApp");
}
void SDK::showNaverCafe() {
    CallPhone("showNaverCafe");
}
void SDK::firstTimeExperience(std::string data) {
    CallPhone("firstTimeExperience", {std::move(data)});
}
void SDK::retention(std::string data) {
    CallPhone("retention", {std::move(data)});
}

void SDK::purchaseCompleteLog(std::string orderID, std::string productID, std::string productName,
                              double price, std::string categoryStr) {
    CallPhone("purchaseCompleteLog", {std::move(orderID), std::move(productID), std::move(productName), price,
                                      std::move(categoryStr)});
}

void SDK::OpenCsCenter() {
    CallPhone("OpenCsCenter");
}

std::int64_t SDK::getAvailableInternalMemorySize() {
    return OnPhone() ? eng::Phone::CallLong("getAvailableInternalMemorySize") : kDefaultMemorySize;
}
std::int64_t SDK::getAvailableExternalMemorySize() {
    return OnPhone() ? eng::Phone::CallLong("getAvailableExternalMemorySize") : kDefaultMemorySize;
}
std::int64_t SDK::getTotalInternalMemorySize() {
    return OnPhone() ? eng::Phone::CallLong("getTotalInternalMemorySize") : kDefaultMemorySize;
}
std::int64_t SDK::getTotalExternalMemorySize() {
    return OnPhone() ? eng::Phone::CallLong("getTotalExternalMemorySize") : kDefaultMemorySize;
}

// If getUUID() throws or answers an empty text, uuid_ stays empty and the next call tries again.
// The reference is to shared state that ResetState clears, so copy the value to keep it.
const std::string& SDK::UUID() {
    if (uuid_.empty()) uuid_ = getUUID();
    return uuid_;
}

// ---------------------------------------------------------------- messages

void SDK::OnSdkCallback(std::string text) {
    // Logged before parsing, so that a malformed message still leaves a trace.
    LogCenter::Log(MaskLogin(text));
    json j = ParseObject(text, "OnSdkCallback");
    auto type = j.find("type");
    // A message without a text type, or with a type not listed below, is ignored, whereas text
    // that is not an object throws.
    if (type == j.end() || !type->is_string()) return;
    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "init") {
        eng::Debug::Log(" OnSdkCallback " + MaskLogin(text));
        if (Int(j, "code", "OnSdkCallback") == 0) core::ReportStep(1, "sdk start ok");
    } else if (kind == "login") {
        // A non-zero code ends here: the login state stays as it was and the scripts are not told.
        if (Int(j, "code", "OnSdkCallback") != 0) return;
        // Both members are read before anything is stored, so a message lacking one throws and
        // leaves the previous login whole.
        std::string id = Text(j, "id", "OnSdkCallback");
        std::string param = Text(j, "sdkLoginParam", "OnSdkCallback");
        LastToken() = param;
        GameLuaAPI::Uid = std::move(id);
        GameLuaAPI::SdkLoginParam = std::move(param);
        // Comes after the state is written, because the script may read Uid and SdkLoginParam
        // while it runs. It gets the raw text, not the masked one.
        CallScript("LoginModule.LoginOK", {text});
        core::ReportStep(5, "user loin ok");
    } else if (kind == "exit") {
        // Code 1 leaves the exit to the script, 0 quits at once, and other values do nothing.
        int code = Int(j, "code", "OnSdkCallback");
        if (code == 1)
            CallScript("LoginModule.Exit");
        else if (code == 0)
            Quit();
    } else if (kind == "logout") {
        GameLuaAPI::Uid.clear();
        CallScript("LoginModule.Logout");
    }
}

void SDK::OmbrelLoginResult(std::string text) {
    // Parsed here rather than by ParseObject, which would throw before the text is logged. The
    // token must be in LastToken before that log line, so that MaskLogin can hide it by value.
    json j = json::parse(text, nullptr, false);
    // The token is not known yet when the text is bad; the key masking still covers it.
    if (j.is_object())
        if (auto info = j.find("userinfo"); info != j.end() && info->is_object())
            if (auto token = info->find("token"); token != info->end() && token->is_string())
                LastToken() = token->get<std::string>();
    eng::Debug::Log("Info: " + MaskLogin(text));
    if (!j.is_object()) throw std::runtime_error("OmbrelLoginResult: the message is not a JSON object");
    std::string result = Text(j, "result", "OmbrelLoginResult");
    if (result == "0") {
        SdkUserID.reset();
        GameLuaAPI::Uid.clear();
        // The flag serves for one message: after logout() the first "0" skips the script and
        // lowers the flag, and a second "0" does call LoginModule.Logout.
        if (!isLogOut) CallScript("LoginModule.Logout");
        isLogOut = false;
    } else if (result == "1") {
        auto info = j.find("userinfo");
        if (info == j.end() || !info->is_object())
            throw std::runtime_error("OmbrelLoginResult: no \"userinfo\"");
        // All four members are read before the login state changes, so an incomplete message
        // throws without leaving a new Uid beside an old token.
        std::string userId = Text(*info, "channeluserid", "OmbrelLoginResult");
        std::string token = Text(*info, "token", "OmbrelLoginResult");
        std::string channelId = Text(*info, "channelid", "OmbrelLoginResult");
        std::string productCode = Text(*info, "productcode", "OmbrelLoginResult");
        GameLuaAPI::Uid = userId;
        GameLuaAPI::SdkLoginParam = token;
        GameLuaAPI::LoginUserJson = text;
        eng::Debug::Log("登功:" + userId + "===sdk:" + channelId);
        // The script hears LoginOK here with the message, and again without arguments when the
        // login check completes, so it has to cope with both forms.
        CallScript("LoginModule.LoginOK", {text});
        StartLoginCheck(channelId, productCode, userId, token);
        // The second check runs just for the channel named in the setting; with no setting it does
        // not run.
        std::string tokenChannel = eng::Settings::Instance().GetString("token_check_channel");
        if (!tokenChannel.empty() && channelId == tokenChannel) StartTokenCheck(userId, token);
    } else if (result == "2") {
        // Asks for a fresh login, whose answer comes back to this handler as a new message.
        login();
    }
}

void SDK::StartLoginCheck(const std::string& channelId, const std::string& productCode,
                          const std::string& channelUserId, const std::string& token) {
    // Without a host the check ends here, so the second LoginOK does not follow.
    std::string host = eng::Settings::Instance().GetString("aggregator_host");
    if (host.empty()) {
        eng::Debug::LogError("Post error:no aggregator_host setting");
        return;
    }
    eng::WebForm form;
    form.AddField("sdk", channelId);
    form.AddField("app", productCode);
    form.AddField("uin", channelUserId);
    form.AddField("sess", core::UrlEscape(token));
    // The call hands over a callback that captures nothing, so it works with SdkUserID and
    // GameLuaAPI::Uid as they stand when the answer arrives, not as they were at the request.
    eng::WebRequest::Post(WithScheme(host, "http") + kLoginCheckPath, form,
                          {.onComplete = [](eng::WebRequest& r) {
                              // On a failed request SdkUserID stays as it was and the scripts get
                              // no call.
                              if (!r.error().empty()) {
                                  eng::Debug::LogError("Post error:" + MaskLogin(r.error()));
                                  return;
                              }
                              std::string answer(r.text());
                              eng::Debug::Log("Post text:" + MaskLogin(answer));
                              // SdkUserID still holds the user of the previous completed check, so
                              // this test must come before the assignment below. On the first
                              // check it is empty and Logout is skipped.
                              if (answer == "0" && SdkUserID && !SdkUserID->empty())
                                  CallScript("LoginModule.Logout");
                              SdkUserID = GameLuaAPI::Uid;
                              core::ReportStep(5, "user loin ok");
                              CallScript("LoginModule.LoginOK");
                          }});
}

void SDK::StartTokenCheck(const std::string& channelUserId, const std::string& token) {
    const eng::Settings& s = eng::Settings::Instance();
    const long long appId = s.GetInt("token_app_id");
    const std::string secret = s.GetString("token_app_secret");
    const std::string prefix = s.GetString("token_prefix");
    auto [primary, secondary] = TokenCheckHosts();
    // The prefix is tested for emptiness first, because every string starts with an empty one and
    // all tokens would go to the secondary host.
    const std::string& host = !prefix.empty() && token.starts_with(prefix) ? secondary : primary;
    if (host.empty()) {
        eng::Debug::LogError("token check skipped: no token_check_hosts setting");
        return;
    }
    // The digest covers the unescaped values in this order, for example 7|s|t|u, while the URL
    // carries the token and user id escaped. Escaping them before this line would change the
    // signature. The secret enters the digest but not the URL.
    const std::string sig = eng::Md5Hex(fmt::format("{0}|{1}|{2}|{3}", appId, secret, token, channelUserId));
    const std::string url =
        fmt::format("{0}{1}?appid={2}&umid={3}&token={4}&sig={5}", WithScheme(host, "https"), kTokenCheckPath,
                    appId, core::UrlEscape(channelUserId), core::UrlEscape(token), sig);
    eng::WebRequest::Get(url);  // the service's answer is not used
}

void SDK::OmbrelExitResult(std::string text) {
    eng::Debug::Log("sdk exit result " + MaskLogin(text));
    json j = ParseObject(text, "OmbrelExitResult");
    // Result "1" quits whatever else the message holds, while "0" quits just when data says so.
    std::string result = Text(j, "result", "OmbrelExitResult");
    if (result == "1") {
        Quit();
    } else if (result == "0") {
        auto data = j.find("data");
        // Accepts the string "true" or the boolean true. A missing member, "1" or any other value
        // counts as no.
        bool yes = data != j.end() &&
                   ((data->is_string() && *data == "true") || (data->is_boolean() && data->get<bool>()));
        if (yes) Quit();
    }
}

// The pay result is logged and goes no further: no state changes and no script is called.
void SDK::OmbrelPayResult(std::string text) {
    eng::Debug::Log(" sdk  pay result " + MaskLogin(text));
}

void SDK::ImageHandle(std::string text) {
    LogCenter::Log(MaskLogin(text));
    json j = ParseObject(text, "ImageHandle");
    std::string path = Text(j, "path", "ImageHandle");
    std::string func = Text(j, "func", "ImageHandle");
    // The message itself names the script function, so one handler serves every caller of
    // SelectImage.
    CallScript(func, {path});
}

void SDK::GetSdkStringToken(std::string text) {
    // Passed on unparsed and unlogged; the script has to check the format.
    CallScript("LoginModule.GetSdkStr", {text});
}
void SDK::GetSdkTwoStr(std::string text) {
    CallScript("LoginModule.GetSdkTwoStr", {text});
}

void SDK::RunLuaFunction(std::string name) {
    LogCenter::Log(MaskLogin(name));
    CallScript(name);
}

void SDK::SetLoginType(std::string text) {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    // For "3x" stoi reads one of two characters, so the text is refused and LoginType keeps its
    // value. An empty text already throws inside stoi.
    if (used != text.size())
        throw std::invalid_argument("SetLoginType: \"" + text + "\" is not a decimal integer");
    GameLuaAPI::LoginType = value;
}

void SDK::SetSdkParam(std::string text) {
    // Also changes what MaskLogin hides: from here on, this value is masked wherever it occurs in
    // a logged text, if it has at least 4 characters.
    GameLuaAPI::SdkLoginParam = std::move(text);
}

void SDK::OnIOSInit(std::string text) {
    LogCenter::Log(MaskLogin(text));
    if (text == "1") core::ReportStep(1, "sdk start ok");
}

void SDK::OnIOSLogin(std::string userId) {
    LogCenter::Log(MaskLogin(userId));
    core::ReportStep(5, "user loin ok");
    GameLuaAPI::Uid = std::move(userId);
    // This message brings no token, so an earlier login's parameter is dropped before the script
    // is told and could read it.
    GameLuaAPI::SdkLoginParam.clear();
    CallScript("LoginModule.LoginOK");
}

void SDK::ScreenShot(std::string) {
    // The callback copies the path, because it may run after this function has returned.
    const std::string path = ScreenshotPath();
    // While drawing, the phone hears of the picture once the frame is drawn and written.
    platform::CaptureScreen(path, [path](bool written) {
        // On failure the phone side gets no call, so it is not pointed at a picture that was not
        // written.
        if (!written) {
            eng::Debug::LogError("screenshot failed: " + path);
            return;
        }
        CallPhone("GetScreenShot", {path});
    });
}
