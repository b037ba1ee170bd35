/*
 * Runs three servers in one process: the update server, the game server and an HTTP server for the
 * platform routes, which gets a thread of its own here. Start creates them in that order after
 * loading the scenario, and throws as soon as one cannot listen. Whatever was already started then
 * runs on until Stop or the destructor, which take the servers down in reverse order. The address
 * getters give an empty string or 0 while their server has not been created.
 */
#include "tools/vordev/DevServer.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tools/vordev/ExclusivePort.hpp"
#include "tools/vordev/game/GameServer.hpp"
#include "tools/vordev/platform/PlatformRoutes.hpp"
#include "tools/vordev/update/UpdateServer.hpp"

namespace vordev {

struct DevServer::Impl {
    DevServerOptions options;
    std::unique_ptr<UpdateServer> update;
    std::unique_ptr<GameServer> game;
    std::unique_ptr<httplib::Server> platform;
    std::thread platformThread;
    int platformPort = 0;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

DevServer::~DevServer() {
    Stop();
}

void DevServer::Start() {
    const DevServerOptions& o = impl_->options;
    // A bad scenario stops the start before anything listens.
    GameServer::Options g;
    // The cast keeps only 16 bits, so the caller must pass 0 to 65535; 65536 would turn into 0,
    // any free port.
    g.port = static_cast<std::uint16_t>(o.gamePort);
    if (!o.scenario.empty()) g.scenario = GameScenario::FromFile(o.scenario);
    UpdateServer::Options u;
    u.root = o.serverRoot;
    u.port = o.httpPort;
    u.recordFile = o.recordFile;
    u.logRequests = o.logRequests;
    impl_->update = std::make_unique<UpdateServer>(u);
    for (const auto& [prefix, folder] : o.mounts) impl_->update->Mount(prefix, folder);
    if (!impl_->update->Start())
        throw std::runtime_error(fmt::format(
            "the update server cannot listen on port {0}: the port is in use (another vordev?) or not open "
            "to this user",
            o.httpPort));
    impl_->game = std::make_unique<GameServer>(std::move(g));
    impl_->game->Start();

    impl_->platform = std::make_unique<httplib::Server>();
    PlatformOptions p;
    p.tokenAppId = o.tokenAppId;
    p.tokenAppSecret = o.tokenAppSecret;
    MountPlatformRoutes(*impl_->platform, p);
    // Must come before the bind below, since httplib applies the socket options while it creates
    // the listening socket.
    HoldPortAlone(*impl_->platform);
    // Both branches end in one convention: a positive port on success, -1 on failure. A requested
    // port that is taken gives false, hence -1, and the check below throws.
    impl_->platformPort =
        o.platformPort > 0
            ? (impl_->platform->bind_to_port("127.0.0.1", o.platformPort) ? o.platformPort : -1)
            : impl_->platform->bind_to_any_port("127.0.0.1");
    if (impl_->platformPort <= 0)
        throw std::runtime_error(fmt::format(
            "the platform server cannot listen on port {0}: the port is in use (another vordev?) or not "
            "open to this user",
            o.platformPort));
    // The port is already bound, so its number is known before the thread runs. The thread borrows
    // the server by raw pointer; impl_ keeps it alive until Stop has joined the thread.
    impl_->platformThread = std::thread([server = impl_->platform.get()] { server->listen_after_bind(); });
    // httplib's stop() acts only on a running server, so returning earlier could let a quick Stop
    // go unnoticed and then wait forever in join. After 5 seconds Start returns anyway.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!impl_->platform->is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Each part is tested first, so this also works after a Start that threw halfway. stop() makes
// listen_after_bind return, which the join waits for.
void DevServer::Stop() {
    if (impl_->platform) impl_->platform->stop();
    if (impl_->platformThread.joinable()) impl_->platformThread.join();
    if (impl_->game) impl_->game->Stop();
    if (impl_->update) impl_->update->Stop();
}

std::string DevServer::HttpBaseUrl() const {
    return impl_->update ? impl_->update->BaseUrl() : std::string();
}
std::string DevServer::PlatformBaseUrl() const {
    return impl_->platformPort > 0 ? fmt::format("http://127.0.0.1:{0}", impl_->platformPort) : std::string();
}
int DevServer::GamePort() const {
    return impl_->game ? impl_->game->Port() : 0;
}

}  // namespace vordev
