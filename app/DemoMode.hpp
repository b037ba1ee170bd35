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

private:
    std::unique_ptr<vordev::DevServer> server_;
    std::filesystem::path private_;  ///< this run's own files, removed at the end
};

}  // namespace app
