#include "tools/vordev/DevServer.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "tools/vordev/game/GameServer.hpp"
#include "tools/vordev/update/UpdateServer.hpp"

namespace vordev {

struct DevServer::Impl {
    DevServerOptions options;
    std::unique_ptr<UpdateServer> update;
    std::unique_ptr<GameServer> game;
};

DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

DevServer::~DevServer() { Stop(); }

void DevServer::Start() {
    const DevServerOptions& o = impl_->options;
    UpdateServer::Options u;
    u.root = o.serverRoot;
    u.port = o.httpPort;
    u.recordFile = o.recordFile;
    impl_->update = std::make_unique<UpdateServer>(u);
    if (!impl_->update->Start())
        throw std::runtime_error(fmt::format("the update server cannot listen on port {0}", o.httpPort));
    GameServer::Options g;
    g.port = static_cast<std::uint16_t>(o.gamePort);
    if (!o.scenario.empty()) g.scenario = GameScenario::FromFile(o.scenario);
    impl_->game = std::make_unique<GameServer>(std::move(g));
    impl_->game->Start();
}

void DevServer::Stop() {
    if (impl_->game) impl_->game->Stop();
    if (impl_->update) impl_->update->Stop();
}

std::string DevServer::HttpBaseUrl() const { return impl_->update ? impl_->update->BaseUrl() : std::string(); }
int DevServer::HttpPort() const { return impl_->update ? impl_->update->Port() : 0; }
int DevServer::GamePort() const { return impl_->game ? impl_->game->Port() : 0; }

}  // namespace vordev
