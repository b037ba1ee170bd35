#pragma once
// --demo: the development server in-process on loopback, serving the packed demo content, with
// the client's settings pointed at it.
#include <filesystem>
#include <memory>

#include "app/ClientApp.hpp"

namespace vordev {
class DevServer;
}

namespace app {

class DemoSession {
  public:
    DemoSession();
    ~DemoSession();
    /// Lays out the server and application trees, starts the servers and sets the settings.
    /// Adjusts the options' application folder. False (logged) when the demo cannot start.
    bool Start(ClientOptions& options);
    /// Prints the end-of-launch block: the bundles this launch downloaded, the scripts' own lines
    /// (the function "Main_Summary", a text), and where the data and the pictures are. Runs while
    /// the script state still exists.
    void Summarize(const ClientOptions& options) const;

  private:
    std::unique_ptr<vordev::DevServer> server_;
    std::filesystem::path private_;  ///< this run's own files, removed at the end
};

}  // namespace app
