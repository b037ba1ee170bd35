#pragma once
// Where things live on the update server, in one place: the client fetches from these paths,
// vorpack publish writes a tree with them and vordev serves it.
//
//   <update_host>/fenn/androidxin/Vorlandis_fantiban/version.xml       remote manifest (+ ".sig")
//   <update_host>/fenn/androidxin/Vorlandis_fantiban_google/zone.lua   zone list
//   <update_host>/fenn/androidxin/Vorlandis_fantiban_google/zoneGAT.lua
//   <mirror>/<bundle>[.zip]                                              bundles, per mirror
//
// A mirror in the manifest is an absolute http(s) URL or a path on the update server that starts
// with '/' (so a tree works whichever host and port serves it).
#include <string>
#include <string_view>

namespace ServerLayout {

inline constexpr std::string_view kVersionPath = "/fenn/androidxin/Vorlandis_fantiban/version.xml";
inline constexpr std::string_view kZonePath = "/fenn/androidxin/Vorlandis_fantiban_google/zone.lua";
inline constexpr std::string_view kZoneGatPath = "/fenn/androidxin/Vorlandis_fantiban_google/zoneGAT.lua";
/// The manifest's signature sits beside it under the same URL with this appended.
inline constexpr std::string_view kSignatureSuffix = ".sig";
/// Where vorpack publish puts the bundles when the game names no mirrors.
inline constexpr std::string_view kDefaultMirror = "/fenn/res/";

inline bool IsAbsoluteUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

/// Whether a mirror can be joined with a bundle name: an absolute http(s) URL with a host, or a
/// server path starting with '/'; no spaces, queries or fragments (the name is appended).
inline bool IsJoinableMirror(std::string_view mirror) {
    if (mirror.empty()) return false;
    if (mirror.find_first_of(" \t\r\n?#\\") != std::string_view::npos) return false;
    if (IsAbsoluteUrl(mirror)) {
        std::string_view rest = mirror.substr(mirror.find("://") + 3);
        return !rest.empty() && rest.front() != '/';
    }
    return mirror.front() == '/' && !mirror.starts_with("//");
}

/// The update host without trailing '/'.
inline std::string HostWithoutSlash(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

/// The base URL a bundle name is appended to: a server path is taken on the update host, and a
/// missing trailing '/' is added. Anything else is kept as written.
inline std::string MirrorBase(std::string_view updateHost, std::string_view mirror) {
    std::string base(mirror);
    if (base.starts_with('/') && !base.starts_with("//"))
        base = HostWithoutSlash(std::string(updateHost)) + base;
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

}  // namespace ServerLayout
