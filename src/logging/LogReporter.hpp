#pragma once
// Sends serious client errors to the error collector, once per distinct message and stack trace
// per run. A component on the host object; errors reach it only through LogHandler.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"

class LogReporter : public eng::Behaviour {
  public:
    struct ExceptionItem {
        std::string message_;
        std::string stacktrace_;
    };

    /// The collector's path under the "collector_host" setting (host:port).
    static constexpr const char* kPath = "/collector/reportex";

    /// Only errors (0) and exceptions (4) are reported, each distinct pair once.
    void LogHandler(const std::string& message, const std::string& stacktrace, std::int32_t type);

    /// Reported so far, in order.
    std::vector<ExceptionItem> exception_items_;

    /// Where the device UUID comes from (the channel SDK bridge sets it); the engine's device
    /// identifier until then.
    static void SetUuidSource(std::function<std::string()> source);
    /// Where the zone id and name come from (the helper library's current zone); 0 and none
    /// until set.
    static void SetZoneSource(std::function<std::pair<std::int32_t, std::string>()> source);
    /// The query the collector receives for one report (without the '?').
    static std::string BuildQuery(const ExceptionItem& item, std::int32_t type, const std::string& actorName);

  private:
    eng::Routine Report(ExceptionItem item, std::int32_t type);
};
