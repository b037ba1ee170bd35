// A published game served by a static web server (nginx, standing in for a CDN) and by
// vordev serve: the client updates from version 1 to version 2 fetching exactly the bundles
// that changed, and runs the new script.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "SampleGame.hpp"
#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "src/resources/ServerLayout.hpp"

namespace {

using tools_test::Background;
using tools_test::Built;
using tools_test::ReadFile;
using tools_test::RunResult;
using tools_test::RunTool;
using tools_test::SampleGame;

/// A server of a published tree: its base URL and the paths it answered with 200, in order.
class TreeServer {
  public:
    virtual ~TreeServer() = default;
    virtual std::string BaseUrl() const = 0;
    virtual std::vector<std::string> Served() const = 0;
};

/// nginx from the distribution, on a loopback port, with a configuration written here.
class Nginx : public TreeServer {
  public:
    Nginx(const std::filesystem::path& tree, const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::create_directories(dir / "temp");
        port_ = tools_test::FreePort();
        tools_test::WriteFile(dir / "nginx.conf", fmt::format(R"(daemon off;
master_process off;
worker_processes 1;
pid {0}/nginx.pid;
error_log {0}/error.log;
events {{ worker_connections 64; }}
http {{
  log_format served '$request_method $uri $status $body_bytes_sent';
  access_log {0}/access.log served;
  client_body_temp_path {0}/temp/body;
  proxy_temp_path {0}/temp/proxy;
  fastcgi_temp_path {0}/temp/fastcgi;
  uwsgi_temp_path {0}/temp/uwsgi;
  scgi_temp_path {0}/temp/scgi;
  types {{ text/xml xml; text/plain lua sig; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{1};
    root {2};
  }}
}}
)",
                                                              dir.string(), port_, tree.string()));
        process_ = std::make_unique<Background>(
            std::vector<std::string>{"/usr/sbin/nginx", "-p", dir.string(), "-c",
                                     (dir / "nginx.conf").string(), "-e", (dir / "error.log").string()});
        ready_ = tools_test::WaitForPort(port_);
    }
    bool Ready() const { return ready_; }
    std::string BaseUrl() const override { return fmt::format("http://127.0.0.1:{0}", port_); }
    std::vector<std::string> Served() const override {
        std::vector<std::string> paths;
        std::istringstream log(ReadFile(dir_ / "access.log"));
        std::string method, path, status, bytes;
        while (log >> method >> path >> status >> bytes)
            if (status == "200") paths.push_back(path);
        return paths;
    }

  private:
    std::filesystem::path dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<Background> process_;
};

/// vordev serve on any free port, its request log on standard error.
class Vordev : public TreeServer {
  public:
    explicit Vordev(const std::filesystem::path& tree)
        : process_({Built("tools/vordev/vordev"), "serve", tree.string(), "--http-port", "0"}) {
        std::string out = process_.WaitForOutput("update server http://");
        auto at = out.find("update server ");
        if (at != std::string::npos) base_ = out.substr(at + 14, out.find(',', at) - at - 14);
    }
    std::string BaseUrl() const override { return base_; }
    std::string Log() const { return process_.Err(); }
    std::vector<std::string> Served() const override { return VordevServed(process_.Err()); }

  private:
    Background process_;
    std::string base_;
};

RunResult Launch(const SampleGame& game, const std::filesystem::path& data, const std::string& base) {
    // The default channel and no phone file: the stand-in answers as a healthy phone.
    return RunTool({Built("app/vorclient"), "--app-dir", game.app().string(), "--data-dir", data.string(),
                    "--config", (game.app() / "settings.json").string(), "--set", "update_host=" + base,
                    "--time-limit", "60"});
}

/// Bundles fetched (paths under the mirrors) among served paths from `from` on.
std::set<std::string> Bundles(const std::vector<std::string>& served, std::size_t from) {
    std::set<std::string> out;
    for (std::size_t i = from; i < served.size(); ++i)
        if (served[i].starts_with("/cdn/")) out.insert(served[i]);
    return out;
}

void UpdateFromOneToTwo(SampleGame& game, TreeServer& server) {
    const auto data = game.dir / "data";
    auto first = Launch(game, data, server.BaseUrl());
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("[sample] scripts version 1"), std::string::npos) << first.out << first.err;
    const auto firstServed = server.Served();
    EXPECT_EQ(Bundles(firstServed, 0), (std::set<std::string>{"/cdn/a/lua.zip", "/cdn/a/pb"}))
        << "\"art\" is built in";
    EXPECT_NE(
        std::find(firstServed.begin(), firstServed.end(), std::string(ServerLayout::kVersionPath) + ".sig"),
        firstServed.end());

    // Version 2: one changed script and one changed table.
    game.Write("lua/Greeting.lua",
               "Greeting = {}\nfunction Greeting.Text() return \"scripts version 2\" end\n");
    game.Write("tables/skill.csv",
               "ID,Name,AttackAnimation\r\nid,name,animation\r\nint,string,string\r\n1,Thrust,pg2\r\n");
    auto published = game.Publish();
    ASSERT_EQ(published.code, 0) << published.err;

    auto second = Launch(game, data, server.BaseUrl());
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(second.out.find("[sample] scripts version 2"), std::string::npos) << second.out << second.err;
    EXPECT_EQ(Bundles(server.Served(), firstServed.size()),
              (std::set<std::string>{"/cdn/a/lua.zip", "/cdn/a/pb"}));
    // The table in the data folder is the new one.
    auto bundle = eng::AssetBundle::LoadFromFile(data / "pb");
    ASSERT_TRUE(bundle);
    auto skill = std::dynamic_pointer_cast<eng::TextAsset>(bundle->LoadAsset("skill"));
    ASSERT_TRUE(skill);
    EXPECT_NE(skill->text().find("Thrust"), std::string::npos);
    bundle->Unload(true);

    // A third launch with nothing new fetches no bundle.
    const auto secondServed = server.Served();
    auto third = Launch(game, data, server.BaseUrl());
    ASSERT_EQ(third.code, 0) << third.err;
    EXPECT_TRUE(Bundles(server.Served(), secondServed.size()).empty());
}

TEST(StaticServer, NginxServesThePublishedTreeAsItIs) {
    if (!std::filesystem::exists("/usr/sbin/nginx"))
        GTEST_SKIP() << "nginx is not installed (./run setup installs it)";
    SampleGame game;
    ASSERT_EQ(game.Publish().code, 0);
    Nginx nginx(game.server(), game.dir / "nginx");
    ASSERT_TRUE(nginx.Ready()) << ReadFile(game.dir / "nginx/error.log");
    UpdateFromOneToTwo(game, nginx);
}

TEST(StaticServer, VordevServeServesThePublishedTreeOnAnyFreePort) {
    SampleGame game;
    ASSERT_EQ(game.Publish().code, 0);
    Vordev vordev(game.server());
    ASSERT_FALSE(vordev.BaseUrl().empty());
    UpdateFromOneToTwo(game, vordev);
}

// A manifest written by hand may name its mirrors without the trailing '/', relative or not:
// the bundle name is still joined after a '/'.
TEST(StaticServer, MirrorsWithoutTheirTrailingSlashAreJoinedRight) {
    SampleGame game;
    ASSERT_EQ(game.Publish().code, 0);
    Vordev vordev(game.server());
    ASSERT_FALSE(vordev.BaseUrl().empty());
    const auto manifest = game.Served(ServerLayout::kVersionPath);
    std::string xml = ReadFile(manifest);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"url=\"/cdn/a/\"", "url=\"/cdn/a\""},
                                   {"url2=\"/cdn/b/\"", "url2=\"" + vordev.BaseUrl() + "/cdn/b\""}}) {
        auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << xml;
        xml.replace(at, from.size(), to);
    }
    tools_test::WriteFile(manifest, xml);
    std::filesystem::remove(std::filesystem::path(manifest) += ".sig");
    // Unsigned now, so the client runs without the public key; the first mirror fails once.
    std::filesystem::remove_all(game.server() / "cdn/a");
    auto run = RunTool({Built("app/vorclient"), "--app-dir", game.app().string(), "--data-dir",
                        (game.dir / "data").string(), "--set", "update_host=" + vordev.BaseUrl(),
                        "--time-limit", "60"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("[sample] scripts version 1"), std::string::npos) << run.out;
    EXPECT_EQ(Bundles(vordev.Served(), 0), (std::set<std::string>{"/cdn/b/lua.zip", "/cdn/b/pb"}));
    // The first mirror was asked first, at the right path.
    EXPECT_NE(vordev.Log().find("GET /cdn/a/lua.zip 404"), std::string::npos) << vordev.Log();
}

}  // namespace
