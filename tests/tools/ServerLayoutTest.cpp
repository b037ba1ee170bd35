/*
 * Pins how update URLs are put together from a host, fixed paths and a mirror. The tables run
 * through ServerLayout's joining and its check of mirror strings, and the remaining checks compare
 * whole URLs and bare path constants with literals. The tests share no state and need no server.
 */
#include <gtest/gtest.h>

#include "src/resources/ServerLayout.hpp"

namespace {

TEST(ServerLayout, MirrorsJoinWithTheUpdateHostAndAlwaysEndInASlash) {
    const struct {
        const char* host;
        const char* mirror;
        const char* base;
    } cases[] = {
        {"http://127.0.0.1:8080", "/fenn/m1/", "http://127.0.0.1:8080/fenn/m1/"},
        {"http://127.0.0.1:8080/", "/fenn/m1", "http://127.0.0.1:8080/fenn/m1/"},
        {"http://h", "/", "http://h/"},
        {"http://h:1", "http://cdn.example.com/res/", "http://cdn.example.com/res/"},
        {"http://h:1", "https://cdn.example.com/res", "https://cdn.example.com/res/"},
        {"http://h:1", "http://cdn.example.com", "http://cdn.example.com/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerLayout::MirrorBase(c.host, c.mirror), c.base) << c.host << " + " << c.mirror;
    }
    // The whole layout on one update host, written out: the manifest, its signature and the zone
    // lists beside the bundles of a mirror on that host, with the host's trailing slash dropped.
    const std::string host = ServerLayout::HostWithoutSlash("http://127.0.0.1:8080/");
    EXPECT_EQ(host + std::string(ServerLayout::kVersionPath),
              "http://127.0.0.1:8080/fenn/androidxin/Vorlandis_fantiban/version.xml");
    EXPECT_EQ(host + std::string(ServerLayout::kVersionPath) + std::string(ServerLayout::kSignatureSuffix),
              "http://127.0.0.1:8080/fenn/androidxin/Vorlandis_fantiban/version.xml.sig");
    EXPECT_EQ(host + std::string(ServerLayout::kZonePath),
              "http://127.0.0.1:8080/fenn/androidxin/Vorlandis_fantiban_google/zone.lua");
    EXPECT_EQ(host + std::string(ServerLayout::kZoneGatPath),
              "http://127.0.0.1:8080/fenn/androidxin/Vorlandis_fantiban_google/zoneGAT.lua");
    // A bundle name can be appended directly because the base already ends in a slash.
    EXPECT_EQ(ServerLayout::MirrorBase("http://127.0.0.1:8080/", ServerLayout::kDefaultMirror) + "lua.zip",
              "http://127.0.0.1:8080/fenn/res/lua.zip");
}

TEST(ServerLayout, JoinableMirrors) {
    // A joinable mirror is a path with a single leading slash or an http(s) URL with a host.
    // Queries, fragments, spaces, backslashes, other schemes and the empty string are refused;
    // "//cdn/res/" is refused too, although it starts with a slash.
    const std::pair<const char*, bool> cases[] = {
        {"/fenn/m1/", true},
        {"/fenn/m1", true},
        {"http://cdn/res/", true},
        {"https://cdn:8443/a", true},
        {"", false},
        {"fenn/m1/", false},
        {"//cdn/res/", false},
        {"ftp://cdn/res/", false},
        {"http:///res/", false},
        {"/res/?v=1", false},
        {"/res/#x", false},
        {"/my res/", false},
        {"http://", false},
        {"\\\\share\\res", false},
    };
    for (const auto& [mirror, joinable] : cases)
        EXPECT_EQ(ServerLayout::IsJoinableMirror(mirror), joinable) << mirror;
}

TEST(ServerLayout, PathsTheClientFetches) {
    // Compared without a host, so a changed constant fails here independently of the joining code.
    EXPECT_EQ(ServerLayout::kVersionPath, "/fenn/androidxin/Vorlandis_fantiban/version.xml");
    EXPECT_EQ(ServerLayout::kZonePath, "/fenn/androidxin/Vorlandis_fantiban_google/zone.lua");
    EXPECT_EQ(ServerLayout::kZoneGatPath, "/fenn/androidxin/Vorlandis_fantiban_google/zoneGAT.lua");
}

}  // namespace
