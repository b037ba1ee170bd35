/*
 * Reports errors to a collector over HTTP. LogHandler filters and records them, then starts Report
 * as a routine. Report asks Lua for the hero's name, builds the query and sends a GET request. The
 * UUID and zone sources are static, so all reporters share them.
 */
#include "src/logging/LogReporter.hpp"

#include <fmt/format.h>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/web/WebForm.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/script/LuaManager.hpp"

namespace {

// A static inside the function is built on first use, so a source can be set at any point of
// start-up.
std::function<std::string()>& UuidSource() {
    static std::function<std::string()> source;
    return source;
}

std::string DeviceUuid() {
    auto& source = UuidSource();
    return source ? source() : eng::SystemInfo::deviceUniqueIdentifier();
}

std::function<std::pair<std::int32_t, std::string>()>& ZoneSource() {
    static std::function<std::pair<std::int32_t, std::string>()> source;
    return source;
}

std::string CollectorUrl(const std::string& query) {
    std::string host = eng::Settings::Instance().GetString("collector_host");
    // The empty result tells Report that there is nowhere to send.
    if (host.empty()) return {};
    bool hasScheme = host.rfind("http://", 0) == 0 || host.rfind("https://", 0) == 0;
    return fmt::format("{}{}{}?{}", hasScheme ? "" : "http://", host, LogReporter::kPath, query);
}

}  // namespace

void LogReporter::SetUuidSource(std::function<std::string()> source) {
    UuidSource() = std::move(source);
}

void LogReporter::SetZoneSource(std::function<std::pair<std::int32_t, std::string>()> source) {
    ZoneSource() = std::move(source);
}

void LogReporter::LogHandler(const std::string& message, const std::string& stacktrace, std::int32_t type) {
    if (type != 0 && type != 4) return;
    // The type is not compared: a pair first seen as an error is not sent again as an exception.
    for (const auto& item : exception_items_)
        if (item.message_ == message && item.stacktrace_ == stacktrace) return;
    // Recorded before sending, so a report that fails is not tried again in this run.
    exception_items_.push_back({message, stacktrace});
    // Report takes the item by value, so the routine has its own copy when a later push_back moves
    // the vector's elements.
    StartRoutine(Report(exception_items_.back(), type));
}

std::string LogReporter::BuildQuery(const ExceptionItem& item, std::int32_t type,
                                    const std::string& actorName) {
    using eng::WebForm;
    auto [zoneId, zoneName] = ZoneSource() ? ZoneSource()() : std::pair<std::int32_t, std::string>{};
    // The free texts are encoded because a message such as a&b would otherwise end the msg field
    // after the a.
    return fmt::format("uuid={}&type={}&msg={}&trace={}&actorName={}&zoneID={}&zoneName={}", DeviceUuid(),
                       type == 4 ? "Exception" : "Error", WebForm::UrlEncode(item.message_),
                       WebForm::UrlEncode(item.stacktrace_), WebForm::UrlEncode(actorName), zoneId,
                       WebForm::UrlEncode(zoneName));
}

eng::Routine LogReporter::Report(ExceptionItem item, std::int32_t type) {
    std::string actorName;
    // Without a running Lua state, or when the result is not a string, the name stays empty and
    // the report still goes out.
    if (LuaManager::HasInstance() && LuaManager::Instance().LuaState_) {
        script::LuaValue name = LuaManager::Instance().RunLuaFunction("EntityModule.GetHeroName");
        if (name.IsString()) actorName = name.ToString();
    }
    std::string url = CollectorUrl(BuildQuery(item, type, actorName));
    if (url.empty()) {
        // Logged as a warning, a level LogHandler ignores, so this message cannot start a report
        // itself.
        eng::Debug::LogWarning("LogReporter: no collector_host setting, the report is not sent");
        co_return;
    }
    // Fire and forget: the reply is not read and failures are ignored.
    eng::WebRequest::Get(std::move(url));
    co_return;
}
