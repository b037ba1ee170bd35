// The drawing options of the client, through the real executable: a small scene made by a
// script is drawn off-screen (snapshot, recording, scene dump) or in a window under a virtual X
// server, where a click on the ground must reach the script as a tap.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/assets/Texture2D.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

// A camera above and behind the origin looking at it, a 20 x 20 ground slab with a collider, and
// a white box on it. Every frame: the loading screen's picture is put away, taps (mouse button 0
// released) are cast onto the ground, and the space key is reported. The script says where the
// ground point (2, 0, 1) shows on screen.
constexpr const char* kMain = R"(
local camGo = GameObject.New("Main Camera")
camGo.tag = "MainCamera"
camGo.transform.position = Vector3.New(0, 10, -10)
camGo.transform:LookAt(Vector3.New(0, 0, 0))
local cam = camGo:AddComponent("Camera")
cam.clearFlags = CameraClearFlags.SolidColor
cam.backgroundColor = Color.New(0, 0, 0, 1)
GameObject.New("Hero")
local ground = GameObject.New("Ground")
ground.transform.position = Vector3.New(0, -0.1, 0)
ground:AddComponent("BoxCollider").size = Vector3.New(20, 0.2, 20)
ground:AddComponent("MeshRenderer")
local maps = io.open("/proc/self/maps"):read("*a")
print("mesa driver loaded: " .. tostring(maps:find("_dri.so", 1, true) ~= nil or maps:find("libgallium", 1, true) ~= nil))
for _, go in ipairs(GameObject.GetRootObjects()) do print("root " .. go.name) end
local frames = 0
function Main_Update()
  frames = frames + 1
  -- The world shows through the loading screen's texts, as a game shows it once it has loaded.
  local picture = GameObject.Find("LoadingScreen/Picture")
  if picture then picture:SetActive(false) end
  if frames == 2 then
    for _, name in ipairs({"shots/two.png", "../escape.png", "/tmp/absolute.png", ""}) do
      print(string.format("capture '%s': %s", name, tostring(ScreenCapture.CaptureScreenshot(name))))
    end
    -- As the phone asks for one: the SDK's screenshot is the drawn frame.
    GameObject.Find("GameManager"):SendMessage("ScreenShot", "")
  end
  if frames == 5 then
    local p = Camera.main:WorldToScreenPoint(Vector3.New(2, 0, 1))
    print(string.format("ready %d %d", math.floor(p.x + 0.5), math.floor(p.y + 0.5)))
    io.stdout:flush()
  end
  if Input.GetMouseButtonUp(0) then
    local ok, hit = Physics.Raycast(Camera.main:ScreenPointToRay(Input.mousePosition))
    if ok then print(string.format("tap on %s at %.1f %.1f", hit.collider.gameObject.name, hit.point.x, hit.point.z)) end
    io.stdout:flush()
  end
  if Input.GetKeyDown("space") then print("key space"); io.stdout:flush() end
end
)";

std::string Client() {
    return test::EmulatorCommand() + VOR_CLIENT_PATH;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line; returns its exit code.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BaseCommand(const test::TempDir& dir) {
    return Client() + " --data-dir " + (dir / "data").string() + " --lua-path '" +
           (dir / "lua/?.lua").string() + "' --set use_hot_bundle=false";
}

eng::Texture2D::Decoded ReadPng(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    eng::Texture2D::Decoded image;
    eng::Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, image);
    return image;
}

// Rows from the top in the file; y from the bottom here, as screen points count.
std::uint8_t Red(const eng::Texture2D::Decoded& image, int x, int y) {
    return image.pixels[(static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4];
}

TEST(DrawingRunTest, SnapshotRecordingAndSceneDumpOfAScriptedScene) {
    test::TempDir dir;
    dir.Write("lua/Main.lua", kMain);
    dir.Write("lua/SceneManager.lua", "return {}");
    const std::string out = (dir / "out.txt").string();
    const int code = Shell(BaseCommand(dir) + " --frames 6 --fixed-dt 0.0333 --screen 200x150 --snapshot " +
                           (dir / "shot.png").string() + " --record " + (dir / "rec").string() +
                           " --record-every 2 --dump-scene " + (dir / "scene.json").string() +
                           " --pictures " + (dir / "pictures").string() + " > " + out + " 2>&1");
    const std::string output = ReadFile(out);
    ASSERT_EQ(code, 0) << output;
    // Scripted pictures: a name under the pictures folder is written; others are refused.
    for (const char* line : {"capture 'shots/two.png': true", "capture '../escape.png': false",
                             "capture '/tmp/absolute.png': false", "capture '': false"})
        EXPECT_NE(output.find(line), std::string::npos) << line;
    const auto two = ReadPng(dir / "pictures/shots/two.png");
    EXPECT_EQ(two.width, 200);
    // The phone's screenshot is the frame drawn (the same frame as the script's picture, not a
    // black one), and the phone hears of it.
    const auto phoneShot = ReadPng(dir / "data/Screenshot.png");
    ASSERT_EQ(phoneShot.width, 200);
    EXPECT_TRUE(phoneShot.pixels == two.pixels);
    int brightest = 0;  // of the colour channels: alpha is opaque either way
    for (std::size_t i = 0; i < phoneShot.pixels.size(); ++i)
        if (i % 4 != 3) brightest = std::max<int>(brightest, phoneShot.pixels[i]);
    EXPECT_GT(brightest, 20);
    EXPECT_NE(output.find("GetScreenShot"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "escape.png"));
    EXPECT_NE(output.find("mesa driver loaded: true"), std::string::npos) << output;
    for (const char* root : {"root Ground\n", "root Main Camera\n", "root GameManager\n"})
        EXPECT_NE(output.find(root), std::string::npos) << root;

    const auto shot = ReadPng(dir / "shot.png");
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 150);
    // The ground fills the middle of the view; the sky above the horizon stays black.
    EXPECT_GT(Red(shot, 100, 40), 100);
    EXPECT_LT(Red(shot, 100, 149), 10);

    int recorded = 0;
    for (const auto& entry : fs::directory_iterator(dir / "rec"))
        recorded += entry.path().extension() == ".png";
    EXPECT_EQ(recorded, 3);  // frames 2, 4 and 6

    const auto scene = nlohmann::json::parse(ReadFile(dir / "scene.json"));
    ASSERT_EQ(scene.at("cameras").size(), 1u);
    EXPECT_EQ(scene["cameras"][0]["pixelRect"], nlohmann::json({0, 0, 200, 150}));
    bool groundSeen = false;
    for (const auto& o : scene.at("objects"))
        if (o.at("name") == "Ground") {
            groundSeen = true;
            EXPECT_EQ(o["position"], nlohmann::json({0.0, -0.1f, 0.0}));
            std::vector<std::string> types;
            for (const auto& c : o["components"]) types.push_back(c["type"]);
            EXPECT_EQ(types, (std::vector<std::string>{"BoxCollider", "MeshRenderer"}));
            EXPECT_EQ(o["components"][0]["fields"]["size"], nlohmann::json({20, 0.2f, 20}));
        }
    EXPECT_TRUE(groundSeen);
    // The client's loading screen is UI: its widgets come with their screen rectangles.
    bool tipSeen = false;
    for (const auto& w : scene.at("ui"))
        if (w.at("object") == "Tip") {
            tipSeen = true;
            EXPECT_EQ(w["type"], "UILabel");
            EXPECT_EQ(w["screenRect"].size(), 4u);
            EXPECT_GT(w["screenRect"][2].get<float>(), 0);
        }
    EXPECT_TRUE(tipSeen);
}

TEST(DrawingRunTest, WithoutDrawingOptionsNoGraphicsDriverIsLoaded) {
    test::TempDir dir;
    dir.Write("lua/Main.lua", kMain);
    dir.Write("lua/SceneManager.lua", "return {}");
    const std::string out = (dir / "out.txt").string();
    ASSERT_EQ(Shell(BaseCommand(dir) + " --frames 3 --fixed-dt 0.0333 --dump-scene " +
                    (dir / "scene.json").string() + " > " + out + " 2>&1"),
              0);
    const std::string output = ReadFile(out);
    EXPECT_NE(output.find("mesa driver loaded: false"), std::string::npos) << output;
    EXPECT_NE(output.find("capture 'shots/two.png': false"), std::string::npos) << output;
    EXPECT_EQ(output.find("drawing:"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(dir / "scene.json"));
}

TEST(DrawingRunTest, DrawingThatCannotBeDoneEndsTheRunWithOneAndSaysWhy) {
    test::TempDir dir;
    dir.Write("lua/Main.lua", "");
    dir.Write("lua/SceneManager.lua", "return {}");
    dir.Write("blocker", "a file where a folder would have to be");
    struct Row {
        const char* what;
        std::string options;
        const char* message;
    } rows[] = {
        {"a window without a display", "--window", "cannot draw: no window"},
        {"a snapshot nowhere to go", "--snapshot " + (dir / "blocker/shot.png").string(),
         "cannot write the snapshot"},
    };
    for (const Row& row : rows) {
        const std::string out = (dir / "out.txt").string();
        const int code = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + BaseCommand(dir) +
                               " --frames 2 --fixed-dt 0.0333 " + row.options + " > " + out + " 2>&1");
        const std::string output = ReadFile(out);
        EXPECT_EQ(code, 1) << row.what << "\n" << output;
        EXPECT_NE(output.find(row.message), std::string::npos) << row.what << "\n" << output;
    }
}

// A virtual X server on a display number nobody uses, for as long as the object lives.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        for (int n = 90 + static_cast<int>(getpid() % 400); n < 999; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            pid_ = fork();
            if (pid_ == 0) {
                const std::string display = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 200 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                name_ = ":" + std::to_string(n);
                return;
            }
            Stop();
        }
    }
    ~VirtualDisplay() { Stop(); }
    const std::string& name() const { return name_; }

  private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string name_;
};

// Waits for a line containing `text` in a file another process writes.
bool WaitFor(const fs::path& file, const std::string& text, std::string& content, int seconds = 60) {
    for (int i = 0; i < seconds * 10; ++i) {
        content = ReadFile(file);
        if (content.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(DrawingRunTest, WindowTurnsClicksIntoGroundTapsAndKeysIntoKeyCodesHasAScenePanelAndEndsOnClosing) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    test::TempDir dir;
    dir.Write("lua/Main.lua", kMain);
    dir.Write("lua/SceneManager.lua", "return {}");
    const fs::path out = dir / "out.txt";
    const std::string env = "export DISPLAY=" + display.name() + "; ";
    // Runs in the background on the real clock until the window is closed or the limit passes.
    const fs::path rc = dir / "rc";
    const fs::path pid = dir / "pid";
    ASSERT_EQ(
        Shell(env + "(" + BaseCommand(dir) + " --window --screen 320x240 --time-limit 120 > " + out.string() +
              " 2>&1 & echo $! > " + pid.string() + "; wait $!; echo $? > " + rc.string() + ") &"),
        0);
    std::string pidText;
    ASSERT_TRUE(WaitFor(pid, "\n", pidText, 10));
    const pid_t client = std::stoi(pidText);
    std::string content;
    const bool ready = WaitFor(out, "ready ", content);
    if (!ready) kill(client, SIGTERM);
    ASSERT_TRUE(ready) << content;
    int x = 0, y = 0;
    std::sscanf(content.c_str() + content.find("ready "), "ready %d %d", &x, &y);
    // xdotool counts from the top left; screen points from the bottom left.
    const std::string window = "$(xdotool search --sync --name vorclient | head -1)";
    Shell(env + "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
          std::to_string(239 - y) + " click 1 key space");
    const bool tapped =
        WaitFor(out, "key space", content, 20) && content.find("tap on Ground") != std::string::npos;
    EXPECT_TRUE(tapped) << content;
    EXPECT_NE(content.find("tap on Ground at 2.0 1.0"), std::string::npos) << content;
    // F1 opens the scene panel with the keyboard in its Lua console; keys typed there stay out of
    // the game.
    // Keys go where the pointer is (no window manager): still over the window after the click.
    Shell(env + "xdotool key F1");
    EXPECT_TRUE(WaitFor(out, "the Lua console has the keyboard", content, 20)) << content;
    // The scene panel reads keys as held or not once a frame: Return is held over a few frames.
    Shell(env +
          "sleep 1 && xdotool type 'Time.frameCount > 0 and 6 * 7' && xdotool keydown Return && sleep 1 && "
          "xdotool keyup Return");
    EXPECT_TRUE(WaitFor(out, "console: Time.frameCount > 0 and 6 * 7 -> 42", content, 20)) << content;
    // A quick Enter (down and up within a frame) is kept; values read as tostring shows them and
    // what print writes is the answer.
    const struct {
        const char* typed;
        const char* logged;
    } lines[] = {
        {"Vector3.New(1,2,3)", "console: Vector3.New(1,2,3) -> (1.00, 2.00, 3.00)\n"},
        {"GameObject.Find(\"Hero\")", "console: GameObject.Find(\"Hero\") -> Hero (GameObject)\n"},
        {"print(1+1)", "console: print(1+1) -> 2\n"},
    };
    for (const auto& line : lines) {
        Shell(env + "xdotool type '" + line.typed + "' && xdotool key Return");
        EXPECT_TRUE(WaitFor(out, line.logged, content, 20)) << line.typed << "\n" << content;
    }
    // A request to quit reaches the window as its closing, which ends the run as a time limit does.
    kill(client, SIGTERM);
    std::string code;
    EXPECT_TRUE(WaitFor(rc, "\n", code, 20));
    EXPECT_EQ(code, "0\n");
    content = ReadFile(out);
    EXPECT_NE(content.find("drawing: "), std::string::npos) << content;
}

}  // namespace

namespace {

// An error on the third frame; the pictures show the window's frames.
constexpr const char* kFailingMain = R"(
local frames, after = 0, nil
function Main_Update()
  frames = frames + 1
  if frames == 3 then local broken = nil; broken.part = 1 end
  if frames == 6 then ScreenCapture.CaptureScreenshot("overlay.png") end
  if frames == 8 then print("captured overlay"); io.stdout:flush() end
  if Input.GetKeyDown("space") then
    print("key space"); io.stdout:flush()
    ScreenCapture.CaptureScreenshot("after.png")
    after = frames
  end
  if after and frames == after + 2 then print("captured after"); io.stdout:flush() end
end
)";

// The overlay's band is red across the top; the loading screen under it is not.
bool RedBandAtTop(const eng::Texture2D::Decoded& image) {
    int red = 0;
    const int y = image.height / 10;  // rows from the top in the file
    for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
        red += p[0] > 120 && p[1] < 60 && p[2] < 60;
    }
    return red > image.width / 2;
}

TEST(DrawingRunTest, AScriptErrorShowsOverTheWindowUntilAKeyPutsItAway) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    test::TempDir dir;
    dir.Write("lua/Main.lua", kFailingMain);
    dir.Write("lua/SceneManager.lua", "return {}");
    const fs::path out = dir / "out.txt", rc = dir / "rc", pid = dir / "pid";
    const std::string env = "export DISPLAY=" + display.name() + "; ";
    ASSERT_EQ(Shell(env + "(" + BaseCommand(dir) + " --window --screen 320x240 --time-limit 120 --pictures " +
                    (dir / "pictures").string() + " > " + out.string() + " 2>&1 & echo $! > " + pid.string() +
                    "; wait $!; echo $? > " + rc.string() + ") &"),
              0);
    std::string pidText;
    ASSERT_TRUE(WaitFor(pid, "\n", pidText, 10));
    const pid_t client = std::stoi(pidText);
    std::string content;
    const bool shown = WaitFor(out, "captured overlay", content);
    if (!shown) kill(client, SIGTERM);
    ASSERT_TRUE(shown) << content;
    EXPECT_NE(content.find("[exception] per-frame call of Main_Update: " + (dir / "lua/Main.lua").string() +
                           ":5: attempt to index local 'broken' (a nil value)"),
              std::string::npos)
        << content;
    EXPECT_TRUE(RedBandAtTop(ReadPng(dir / "pictures/overlay.png")));
    // The first key puts the error away and does not reach the game; the next one does.
    const std::string window = "$(xdotool search --sync --name vorclient | head -1)";
    Shell(env + "xdotool mousemove --window " + window + " 10 10 key space");
    EXPECT_TRUE(WaitFor(out, "error overlay dismissed", content, 20)) << content;
    Shell(env + "sleep 0.5; xdotool key space");
    EXPECT_TRUE(WaitFor(out, "captured after", content, 20)) << content;
    EXPECT_EQ(content.find("key space"), content.rfind("key space")) << "one key reached the game\n"
                                                                     << content;
    EXPECT_FALSE(RedBandAtTop(ReadPng(dir / "pictures/after.png")));
    kill(client, SIGTERM);
    std::string code;
    EXPECT_TRUE(WaitFor(rc, "\n", code, 20));
    EXPECT_EQ(code, "0\n");
}

}  // namespace
