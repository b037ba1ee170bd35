/*
 * Builds the update server's URLs by normalising the configured host, then appending a fixed path
 * and a time stamp.
 */
#include "src/core/GameGlobal.hpp"

#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "src/resources/ServerLayout.hpp"

std::string GameGlobal::UpdateHost() {
    std::string host = eng::Settings::Instance().GetString("update_host");
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (!host.empty() && host.find("://") == std::string::npos) host = "http://" + host;
    return host;
}

std::string GameGlobal::StampedUrl(const std::string& path) {
    return UpdateHost() + path + "?t=" + std::to_string(eng::WallClock::LocalTicks());
}

std::string GameGlobal::url_zone_() {
    return StampedUrl(std::string(ServerLayout::kZonePath));
}
std::string GameGlobal::url_zone3_() {
    return StampedUrl(std::string(ServerLayout::kZoneGatPath));
}
std::string GameGlobal::url_ver_() {
    return StampedUrl(std::string(ServerLayout::kVersionPath));
}
