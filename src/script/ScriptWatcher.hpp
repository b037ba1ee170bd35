#pragma once
// The script author's loop (vorclient --watch): a component of the host object that notices
// script files changed in the disk search folders while the client runs and reloads them. A
// module loaded with require is required again; every script behaviour whose file changed runs
// it again (as ReExecuteLuaFile does); then `OnReloaded` runs (the client looks "Main_Update" up
// again there). A file that does not compile, or fails while it runs, keeps the old version and
// the error is logged. The entry script "Main" runs again when it changes (its Main_Update is
// looked up again after). A search pattern that matches no script file is warned about at start.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.hpp"

class ScriptWatcher : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "ScriptWatcher"; }

    /// Runs after a frame's reloads.
    std::function<void()> OnReloaded;
    /// Real time between two looks at the folders.
    std::chrono::milliseconds interval{200};

    /// Looks at the folders now; reloads what changed since the last look. The count reloaded.
    int Poll();
    /// A script file the search patterns lead to, with the name scripts load it by.
    struct Found {
        std::filesystem::path file;
        std::string name;
    };
    /// Every script file under the folders of the patterns ("dir/?.lua": the .lua files of dir
    /// and its subfolders, named by their path without the extension, '/'-separated).
    static std::vector<Found> Scan(const std::vector<std::string>& patterns);

  protected:
    void Start() override;
    void Update() override;

  private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    bool Reload(const Found& script);
    std::map<std::filesystem::path, Stamp> seen_;
    std::chrono::steady_clock::time_point next_{};
};
