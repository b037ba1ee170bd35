#pragma once
// Start-up step reports to the step collector, and the web login request.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

/// Sends step `step` once per installation, and never after a higher step was sent.
void ReportStep(std::int32_t step, std::string_view desc);
/// Where the device UUID of the reports comes from (the SDK bridge sets it; the device's
/// identifier until then).
void SetInstallationUuidSource(std::function<std::string()> source);
std::string GetInstallationUUID();

/// GET url?param; a reply with "retCode" 1 counts as a login.
void SendHttp(std::string_view url, std::string_view param);
/// The game API's user id is set through this (the platform layer installs it).
void SetUidSink(std::function<void(const std::string&)> sink);

/// The text with the values of secret-looking JSON members ("token", "key", "session",
/// "password", "sign", "secret") replaced by "****": replies are logged through it.
std::string MaskSecrets(std::string_view text);

/// Percent-encodes everything but unreserved characters.
std::string UrlEscape(std::string_view text);

}  // namespace core
