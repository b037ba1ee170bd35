/*
 * Sends start-up progress to a collector and runs the web login, both as GET requests. ReportStep
 * keeps the highest step in the preferences, so that repeats and lower steps are dropped. SendHttp
 * logs the masked reply and routes it by "retCode": a login reports step 5, hands the user id to
 * the sink and calls the success script, while other replies go to the result-code script. The
 * UUID source and the uid sink are process-wide and must be installed before the calls that use
 * them.
 */
#include "src/core/StepReport.hpp"

#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/script/LuaManager.hpp"

namespace core {
namespace {
std::function<std::string()>& UuidSource() {
    static std::function<std::string()> source;
    return source;
}
std::function<void(const std::string&)>& UidSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

std::string UrlEscape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would break isalnum and the table index. A space (0x20)
    // becomes "%20", and a multi-byte UTF-8 character is escaped byte by byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void SetInstallationUuidSource(std::function<std::string()> source) {
    UuidSource() = std::move(source);
}

std::string GetInstallationUUID() {
    if (auto& source = UuidSource()) return source();
    return eng::SystemInfo::deviceUniqueIdentifier();
}

void ReportStep(std::int32_t step, std::string_view desc) {
    if (eng::Prefs::GetInt("Step", 0) >= step) return;
    // Saved before the host check and the request, so a step is not sent again if there is no
    // collector or the request fails.
    eng::Prefs::SetInt("Step", step);
    std::string host = eng::Settings::Instance().GetString("collector_host");
    if (host.empty()) return;  // no collector in this deployment
    if (host.find("://") == std::string::npos) host = "http://" + host;
    std::string url = fmt::format("{0}/collector/StepRecord?uuid={1}&step={2}&desc={3}", host,
                                  UrlEscape(GetInstallationUUID()), step, UrlEscape(desc));
    eng::WebRequest::Get(url);  // the reply is ignored
}

void SetUidSink(std::function<void(const std::string&)> sink) {
    UidSink() = std::move(sink);
}

std::string MaskSecrets(std::string_view text) {
    // Group 1 is the member's name with its colon and is kept; the value, quoted or bare, is
    // replaced. The word may sit anywhere in the name: "access_token":12 becomes
    // "access_token":"****".
    static const std::regex secret(
        R"re(("[^"]*(token|key|session|password|passwd|sign|secret)[^"]*"\s*:\s*)("(\\.|[^"\\])*"|[^,}\]\s]+))re",
        std::regex::icase);
    return std::regex_replace(std::string(text), secret, "$1\"****\"");
}

void SendHttp(std::string_view url, std::string_view param) {
    std::string full = std::string(url) + "?" + std::string(param);
    eng::WebRequest::Get(full, {.onComplete = [](eng::WebRequest& request) {
                             // An error with code 0 means no HTTP answer came; an error status
                             // with a reply still goes on to be parsed.
                             if (!request.error().empty() && request.responseCode() == 0) {
                                 eng::Debug::LogError(request.error());
                                 return;
                             }
                             std::string reply(request.text());
                             eng::Debug::Log(MaskSecrets(reply));
                             // With exceptions off, a malformed reply yields a discarded value,
                             // which is no object and so takes the result-code branch.
                             nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
                             LuaManager& lua = LuaManager::Instance();
                             if (j.is_object() && j.value("retCode", nlohmann::json()).is_number_integer() &&
                                 j["retCode"].get<int>() == 1) {
                                 ReportStep(5, "user loin ok");
                                 std::string uid;
                                 if (auto data = j.find("data"); data != j.end() && data->is_object())
                                     if (auto u = data->find("uid"); u != data->end() && u->is_string())
                                         uid = u->get<std::string>();
                                 // The id is empty when "data" has no string "uid". The sink runs
                                 // before the script, which can then rely on the id being set.
                                 if (auto& sink = UidSink()) sink(uid);
                                 if (lua.LuaState_) lua.RunLuaFunction("HelperL.QuorvelLoginSucceed");
                             } else if (lua.LuaState_) {
                                 lua.RunLuaFunction("HelperL.QuorvelResultCode", {script::LuaValue(reply)});
                             }
                         }});
}

}  // namespace core
