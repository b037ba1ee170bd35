#pragma once
// A few global settings and the update server's URLs. Every URL getter builds a fresh URL with
// "?t=<local ticks>" so that no cache answers it.
#include <string>

class GameGlobal {
  public:
    static inline bool tIs2D_ = false;
    static constexpr const char* versionFileName = "version.xml";
    static constexpr const char* packName = "com.taldrum.vorlandistest";

    static std::string url_zone_();
    static std::string url_zone2_() { return url_zone_(); }
    static std::string url_zone3_();
    static std::string url_ver_();
    static std::string url_ver2_() { return url_ver_(); }
    static std::string url_ver3_() { return url_ver_(); }

    /// The update server's base URL ("http://host:port"), from the `update_host` setting.
    static std::string UpdateHost();
    /// path + "?t=" + the local wall clock in 100-ns ticks.
    static std::string StampedUrl(const std::string& path);
};
