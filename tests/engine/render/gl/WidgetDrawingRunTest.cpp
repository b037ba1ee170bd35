// Widgets drawn as their fields say, through the real executable: a script lays out a fixed UI on
// a 640 x 480 screen (one virtual pixel a pixel, widgets placed by their bottom left corners), the
// client draws it off-screen and the snapshot is read back. Every expected region is worked out
// here from the widgets' rectangles and fields.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/assets/Texture2D.hpp"
#include "engine/render/gl/RenderTarget.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace widget_drawing {

namespace fs = std::filesystem;

// The pictures of an atlas: a 32 x 32 frame whose borders are 6 pixels on every side.
constexpr const char* kAtlas = R"({"name": "Frames", "components": [{"type": "UIAtlas", "sprites": [
  {"name": "frame", "x": 0, "y": 0, "width": 32, "height": 32,
   "borderLeft": 6, "borderRight": 6, "borderTop": 6, "borderBottom": 6}]}]})";

// Laid out once, for the whole suite. `place` takes the bottom left corner in screen pixels and
// subtracts half the screen, because children of the root are positioned from its centre: a widget
// at (10, 390) gets the local position (-310, 150). The tests repeat these positions, sizes and
// list orders as plain numbers, so a widget moved or inserted here has to be moved there too. The
// fills wrap after seven: the eighth goes back to x = 10, one row lower at y = 290.
constexpr const char* kMain = R"(
-- The game has taken over: the client's loading screen goes, as a game's first screen does.
local loading = GameObject.Find("LoadingScreen")
if loading then loading:SetActive(false) end
local root = GameObject.New("UI Root")
root:AddComponent("UIRoot").manualHeight = 480
local function place(name, kind, x, y, w, h)
  local go = GameObject.New(name)
  go.transform:SetParent(root.transform)
  go.transform.localPosition = Vector3.New(x - 320, y - 240, 0)
  local widget = go:AddComponent(kind)
  widget.pivot = UIWidget.Pivot.BottomLeft
  widget:SetDimensions(w, h)
  return widget
end
local D = UIBasicSprite.FillDirection
-- Filled sprites, 80 x 80, red: direction, inverted, amount.
local fills = {
  {D.Horizontal, false, 0.25}, {D.Horizontal, true, 0.25}, {D.Vertical, false, 0.25},
  {D.Vertical, true, 0.75}, {D.Radial90, false, 0.5}, {D.Radial180, false, 0.5},
  {D.Radial360, false, 0.25}, {D.Radial360, false, 0.75}, {D.Radial360, true, 0.25},
  {D.Radial180, true, 0.5}, {D.Radial90, true, 0.5}, {D.Horizontal, false, 0}, {D.Radial360, false, 1},
}
for i, f in ipairs(fills) do
  local s = place("Fill" .. i, "UISprite", 10 + ((i - 1) % 7) * 90, i <= 7 and 390 or 290, 80, 80)
  s.color = Color.New(1, 0, 0, 1)
  s.type = UIBasicSprite.Type.Filled
  s.fillDirection, s.invert, s.fillAmount = f[1], f[2], f[3]
end
-- Progress bars and a slider, 200 x 20, shown by their green foregrounds.
local function bar(kind, x, y, value, filled, direction)
  local b = place("Bar" .. x .. "_" .. y, kind, x, y, 200, 20)
  local fg = place("Fg" .. x .. "_" .. y, "UISprite", x, y, 200, 20)
  fg.color = Color.New(0, 1, 0, 1)
  if filled then fg.type = UIBasicSprite.Type.Filled end
  b.foregroundWidget = fg
  if direction then b.fillDirection = direction end
  b.value = value
end
bar("UIProgressBar", 10, 250, 0.25, true)
bar("UIProgressBar", 230, 250, 0.25, false)
bar("UIProgressBar", 10, 222, 0.25, true, UIProgressBar.FillDirection.RightToLeft)
bar("UISlider", 230, 222, 0.5, true)
-- The same bordered picture, sliced, at two sizes; blue.
local atlas = Resources.Load("atlas/Frames")
for _, r in ipairs({{10, 120, 60, 40}, {100, 110, 200, 90}}) do
  local s = place("Sliced" .. r[3], "UISprite", r[1], r[2], r[3], r[4])
  s.atlas = atlas
  s.spriteName = "frame"
  s.type = UIBasicSprite.Type.Sliced
  s.color = Color.New(0, 0, 1, 1)
end
-- The same picture tiled over 80 x 64: its 32 x 32 tiles, every other one lighter.
local tiled = place("Tiled", "UISprite", 550, 296, 80, 64)
tiled.atlas = atlas
tiled.spriteName = "frame"
tiled.type = UIBasicSprite.Type.Tiled
tiled.color = Color.New(0, 0, 1, 1)
-- Labels as tall as their font's line (32 * 2401 / 2048 = 37.5): with and without descenders.
for _, l in ipairs({{10, "gjpqy"}, {170, "HAMEN"}}) do
  local label = place("Label" .. l[1], "UILabel", l[1], 20, 150, 38)
  label.fontSize = 32
  label.text = l[2]
end
-- A 4 x 4 picture (red, green along the bottom; blue, white along the top) on 56 x 56 textures,
-- flipped four ways.
local picture = Resources.Load("pictures/quadrants")
for i, flip in ipairs({UIBasicSprite.Flip.Nothing, UIBasicSprite.Flip.Horizontally,
                       UIBasicSprite.Flip.Vertically, UIBasicSprite.Flip.Both}) do
  local t = place("Flip" .. i, "UITexture", 330 + (i - 1) * 70, 20, 56, 56)
  t.mainTexture = picture
  t.flip = flip
end
-- Popup lists under a 120 x 24 button sprite: one open with "medium" chosen, one closed.
for _, p in ipairs({{400, true}, {530, false}}) do
  local go = GameObject.New("Quality" .. p[1])
  go.transform:SetParent(root.transform)
  go.transform.localPosition = Vector3.New(p[1] - 320, 200 - 240, 0)
  local s = go:AddComponent("UISprite")
  s.pivot = UIWidget.Pivot.BottomLeft
  s:SetDimensions(100, 24)
  local list = go:AddComponent("UIPopupList")
  for _, q in ipairs({"low", "medium", "high"}) do list:AddItem(q) end
  list:Set("medium", false)
  if p[2] then list:Show() end
end
)";

// Read in binary so that the PNG's bytes arrive unchanged. A file that cannot be opened gives an
// empty string, so a run that left no picture still gets as far as the checks in SetUp.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The decoded snapshot, read with the same axes the script uses, so that the tests can take over
// its numbers as they are.
struct Shot {
    eng::Texture2D::Decoded image;
    struct Pixel {
        int r, g, b;
    };
    // y from the bottom, as the script places widgets.
    Pixel At(int x, int y) const {
        // The image keeps its top row first with four bytes a pixel, so y is turned over: on the
        // 480 high screen y = 0 is row 479 and y = 479 is row 0. Nothing is clamped, so x and y
        // must lie within the image.
        const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
        return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
    }
};

// Runs the client once for the suite and lets the tests share its one snapshot. They only read it,
// so their order does not matter.
class WidgetDrawingRunTest : public ::testing::Test {
  protected:
    // Writes the scripts and assets, runs the client to its end, then keeps its output, exit code
    // and picture in the static fields. The result is judged in SetUp, so a failed run is reported
    // by each test with the client's output beside it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        dir_->Write("lua/Main.lua", kMain);
        dir_->Write("lua/SceneManager.lua", "return {}");
        dir_->Write("app/Resources/atlas/Frames.prefab", kAtlas);
        // Rows from the top, as the file keeps them.
        eng::gl::Image quadrants{4, 4, {}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Two by two blocks of one colour. With y counted from the top, x = 0, y = 3 is
                // bottom left and gives (255, 0, 0), red; x = 3, y = 0 is top right and gives all
                // three channels, white. Bottom right sets green alone and top left blue alone.
                const bool top = y < 2, right = x >= 2;
                const std::uint8_t r = !top && !right ? 255 : top && right ? 255 : 0;
                const std::uint8_t g = !top && right ? 255 : top && right ? 255 : 0;
                const std::uint8_t b = top ? 255 : 0;
                quadrants.rgba.insert(quadrants.rgba.end(), {r, g, b, 255});
            }
        eng::gl::WritePng(*dir_ / "app/Resources/pictures/quadrants.png", quadrants);
        const fs::path out = *dir_ / "out.txt";
        // The Lua path is quoted because the shell would otherwise treat its question mark as a
        // wildcard. Standard error is redirected after standard output, so both end up in out.txt,
        // which the assertions print.
        const std::string command = test::EmulatorCommand() + VOR_CLIENT_PATH + " --data-dir " +
                                    (*dir_ / "data").string() + " --app-dir " + (*dir_ / "app").string() +
                                    " --lua-path '" + (*dir_ / "lua/?.lua").string() +
                                    "' --set use_hot_bundle=false --strict --frames 3 --fixed-dt 0.0333"
                                    " --screen 640x480 --snapshot " +
                                    (*dir_ / "shot.png").string() + " > " + out.string() + " 2>&1";
        // Blocks until the client has ended, so the output and the snapshot are complete when they
        // are read below.
        const int status = std::system(command.c_str());
        output_ = ReadFile(out);
        // The exit code is meaningful only after a normal exit. Anything else becomes -1, which
        // SetUp turns down like any other code but 0.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string png = ReadFile(*dir_ / "shot.png");
        eng::Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, shot_.image);
    }
    // The directory is held by a raw pointer because it belongs to the suite and not to one test's
    // fixture object. It is deleted once the last test has run, and the files go out of use with
    // it.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure here keeps the test's body from running. That matters because the bodies
    // index pixels for a 640 x 480 image without checking bounds.
    void SetUp() override {
        ASSERT_EQ(code_, 0) << output_;
        ASSERT_EQ(shot_.image.width, 640) << output_;
        ASSERT_EQ(shot_.image.height, 480);
    }

    // Static because googletest makes a new fixture object for each test, while the run and its
    // picture have to outlast them all. The code starts at -1, so it cannot pass for a successful
    // run before there has been one.
    static inline test::TempDir* dir_ = nullptr;
    static inline std::string output_;
    static inline int code_ = -1;
    static inline Shot shot_;
};

// The colour tests leave a gap between lit and dark: a blended pixel such as (100, 0, 0) is
// neither Red nor Dark. Tests that compare against Red or Green therefore skip the pixels next to
// an edge.
bool Red(Shot::Pixel p) {
    return p.r > 128 && p.g < 60 && p.b < 60;
}
bool Green(Shot::Pixel p) {
    return p.g > 128 && p.r < 60 && p.b < 60;
}
bool Dark(Shot::Pixel p) {
    return p.r < 40 && p.g < 40 && p.b < 40;
}

// Compares each filled square with a formula for its lit part, pixel by pixel, and then checks the
// total lit area, which also covers the edge pixels the first comparison leaves out.
TEST_F(WidgetDrawingRunTest, FilledSpritesLightTheFractionTheirAmountSaysInEachDirection) {
    // Which part of the 80 x 80 square is lit, in 0..1 from its bottom left corner.
    using Lit = std::function<bool(double, double)>;
    struct Case {
        const char* what;
        double fraction;
        Lit lit;
    };
    // In the order of the script's `fills` table, since a case finds its square by its index
    // alone. A fill added to one list needs its case at the same place in the other.
    const Case cases[] = {
        {"horizontal 0.25", 0.25, [](double x, double) { return x < 0.25; }},
        {"horizontal inverted 0.25", 0.25, [](double x, double) { return x > 0.75; }},
        {"vertical 0.25", 0.25, [](double, double y) { return y < 0.25; }},
        {"vertical inverted 0.75", 0.75, [](double, double y) { return y > 0.25; }},
        // Swept clockwise from the top edge around the bottom left corner: half is above the
        // diagonal.
        {"radial 90 0.5", 0.5, [](double x, double y) { return x < y; }},
        // From the left around the bottom middle: half reaches twelve o'clock.
        {"radial 180 0.5", 0.5, [](double x, double) { return x < 0.5; }},
        {"radial 360 0.25", 0.25, [](double x, double y) { return x > 0.5 && y > 0.5; }},
        {"radial 360 0.75", 0.75, [](double x, double y) { return !(x < 0.5 && y > 0.5); }},
        {"radial 360 inverted 0.25", 0.25, [](double x, double y) { return x < 0.5 && y > 0.5; }},
        {"radial 180 inverted 0.5", 0.5, [](double x, double) { return x > 0.5; }},
        {"radial 90 inverted 0.5", 0.5, [](double x, double y) { return x > y; }},
        {"empty", 0, [](double, double) { return false; }},
        {"full", 1, [](double, double) { return true; }},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        // The index starts at 0 here and at 1 in Lua, so i = 7 is the eighth fill, at (10, 290).
        const int x0 = 10 + (i % 7) * 90, y0 = i < 7 ? 390 : 290;
        int lit = 0, wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool on = Red(shot_.At(x0 + x, y0 + y));
                lit += on;
                // The centre of the pixel, not its corner. For a quarter fill, column 19 is at
                // 0.244 and lit, column 20 at 0.256 and not, which makes 20 of 80 columns.
                const double nx = (x + 0.5) / 80, ny = (y + 0.5) / 80;
                // Pixels on an edge of the region may go either way.
                bool edge = false;
                // A pixel counts as an edge when a point 1.5 pixels away on either diagonal falls
                // on the other side of the formula. For the quarter fill that leaves out columns
                // 19 and 20 but still checks 17 and 22. The formulas also answer outside 0..1, so
                // the square's own outline is not taken for an edge and a missing outer row is
                // noticed.
                for (double dx : {-1.5, 1.5})
                    for (double dy : {-1.5, 1.5}) edge |= c.lit(nx + dx / 80, ny + dy / 80) != c.lit(nx, ny);
                if (!edge && on != c.lit(nx, ny)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.what;
        // The tolerance is 128 of the 6400 pixels. A diagonal needs it: the 80 pixels lying on it
        // may go either way, which gives 3160 or 3240 lit pixels, 0.494 or 0.506.
        EXPECT_NEAR(lit / 6400.0, c.fraction, 0.02) << c.what;
        // Nothing of it outside its square.
        EXPECT_FALSE(Red(shot_.At(x0 - 2, y0 + 40))) << c.what;
        // Squares stand 90 apart and are 80 wide, so the points just left of and above one lie in
        // the gap and cannot hit a neighbour.
        EXPECT_FALSE(Red(shot_.At(x0 + 40, y0 + 82))) << c.what;
    }
}

// Looks only at which columns are green, so a foreground of the Filled type and one left at its
// default type are held to the same result.
TEST_F(WidgetDrawingRunTest, ProgressBarsAndSlidersShowTheirValueThroughTheirForeground) {
    struct Case {
        const char* what;
        int x, y;
        // Half open: litFrom is lit, litTo is not. A value of 0.25 on 200 pixels lights 0 to 49,
        // or 150 to 199 when it fills from the right.
        int litFrom, litTo;  // pixels from the bar's left end
    };
    const Case cases[] = {
        {"filled foreground at 0.25", 10, 250, 0, 50},
        {"plain foreground at 0.25", 230, 250, 0, 50},
        {"right to left at 0.25", 10, 222, 150, 200},
        {"slider at 0.5", 230, 222, 0, 100},
    };
    for (const Case& c : cases) {
        int wrong = 0;
        for (int x = 0; x < 200; ++x) {
            // One pixel on each side of both ends is skipped, since blending may tip it either
            // way. For 0 to 50 these are columns 0, 1, 49, 50 and 51.
            if (std::abs(x - c.litFrom) <= 1 || std::abs(x - c.litTo) <= 1) continue;
            const bool lit = x >= c.litFrom && x < c.litTo;
            // Near the bottom, the middle and near the top of the 20 pixel bar, so a fill that
            // covers only part of its height is caught.
            for (int y : {c.y + 3, c.y + 10, c.y + 16}) wrong += Green(shot_.At(c.x + x, y)) != lit;
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// Walks one row and one column through the middle of each sprite. The border has to stay 6 pixels
// wide at both sizes; stretching the whole picture would widen it to about 11 pixels on the 60
// wide sprite.
TEST_F(WidgetDrawingRunTest, ASlicedSpriteKeepsItsBordersAtTwoSizes) {
    // Blue in the middle, the borders lighter (0.45, 0.45, 1): 6 pixels wide at either size.
    auto border = [](Shot::Pixel p) { return p.b > 200 && p.r > 90 && p.r < 140; };
    auto middle = [](Shot::Pixel p) { return p.b > 200 && p.r < 30; };
    struct Case {
        int x, y, w, h;
    };
    for (const Case& c : {Case{10, 120, 60, 40}, Case{100, 110, 200, 90}}) {
        const int midY = c.y + c.h / 2, midX = c.x + c.w / 2;
        for (int d = 0; d < c.w; ++d) {
            const bool inBorder = d < 6 || d >= c.w - 6;
            // The columns on both sides of each seam may blend the two colours. On the 60 wide
            // sprite these are 5, 6, 53 and 54.
            if (d == 5 || d == 6 || d == c.w - 7 || d == c.w - 6) continue;  // the seams
            EXPECT_TRUE(inBorder ? border(shot_.At(c.x + d, midY)) : middle(shot_.At(c.x + d, midY)))
                << c.w << " wide, column " << d;
        }
        // The same walk upwards through the middle column, with the seams of the 40 high sprite at
        // rows 5, 6, 33 and 34.
        for (int d = 0; d < c.h; ++d) {
            const bool inBorder = d < 6 || d >= c.h - 6;
            if (d == 5 || d == 6 || d == c.h - 7 || d == c.h - 6) continue;
            EXPECT_TRUE(inBorder ? border(shot_.At(midX, c.y + d)) : middle(shot_.At(midX, c.y + d)))
                << c.h << " high, row " << d;
        }
    }
}

TEST_F(WidgetDrawingRunTest, ATiledSpriteRepeatsItsPictureAtItsSize) {
    auto lighter = [](Shot::Pixel p) { return p.b > 200 && p.r > 90 && p.r < 140; };
    auto plain = [](Shot::Pixel p) { return p.b > 200 && p.r < 30; };
    // Tiles of 32 from the bottom left of the 80 x 64 sprite at (550, 296): the third column is
    // the part of one 16 wide.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            // The middle of the visible part of the tile. The last column starts at 614 and only
            // 16 of its 32 pixels fit, so it is sampled 8 in, at 622, where the others are sampled
            // 16 in.
            const int x = 550 + column * 32 + (column == 2 ? 8 : 16), y = 296 + row * 32 + 16;
            const auto p = shot_.At(x, y);
            // The shades alternate like a chessboard from a plain tile at the bottom left, so an
            // odd sum of row and column is a lighter one.
            EXPECT_TRUE((row + column) % 2 ? lighter(p) : plain(p)) << "tile " << column << "," << row;
        }
    // The sprite covers x 550 to 629, so this point is just past its right edge: the third column
    // must be cut off and not drawn whole.
    EXPECT_TRUE(Dark(shot_.At(631, 320)));
}

TEST_F(WidgetDrawingRunTest, ALabelAsTallAsItsFontLightsItsDescenders) {
    // 38 high from y 20: the top at 58, the baseline 32 * 1918 / 2048 = 30 below it (at 28), the
    // descent 32 * 483 / 2048 = 7.5 below that.
    auto litBetween = [](int x0, int y0, int y1) {
        // Counts over the label's 150 pixels of width, with both y0 and y1 included.
        int lit = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x < x0 + 150; ++x) lit += shot_.At(x, y).r > 128;
        return lit;
    };
    // Rows 21 to 26 lie between the descent's end at about 20.5 and the baseline at 28, with a
    // little room for smoothing on either side. The word without descenders must leave the same
    // rows empty, which shows that the pixels counted here are descenders and not a line set too
    // low.
    EXPECT_GT(litBetween(10, 21, 26), 40) << "gjpqy below its baseline";
    EXPECT_EQ(litBetween(170, 21, 26), 0) << "HAMEN has nothing below its baseline";
    EXPECT_GT(litBetween(10, 30, 56), 100) << "gjpqy above its baseline";
    EXPECT_GT(litBetween(170, 30, 56), 100) << "HAMEN above its baseline";
    EXPECT_EQ(litBetween(10, 0, 18), 0) << "nothing past the line";
}

// Reads four points of each texture into a word of colour letters, so a failure shows which
// picture was drawn instead.
TEST_F(WidgetDrawingRunTest, FlipsMirrorTheTexturesPicture) {
    // The colour at the middle of each quarter of the 56 x 56 texture: bottom left, bottom right,
    // top left, top right.
    auto colour = [](Shot::Pixel p) {
        const bool r = p.r > 200, g = p.g > 200, b = p.b > 200;
        // A colour that is none of the four becomes a question mark, which no expected word
        // contains.
        return r && g && b ? 'w' : r && !g && !b ? 'r' : g && !r && !b ? 'g' : b && !r && !g ? 'b' : '?';
    };
    // A horizontal flip swaps the letters within each pair, rgbw to grwb; a vertical one swaps the
    // pairs, to bwrg; both together reverse the word. The order is that of the script's flips.
    const char* expected[] = {"rgbw", "grwb", "bwrg", "wbgr"};
    const char* flips[] = {"nothing", "horizontally", "vertically", "both"};
    for (int i = 0; i < 4; ++i) {
        const int x0 = 330 + i * 70, y0 = 20;
        std::string seen;
        // Quarters are 28 pixels wide, so 14 and 42 are their centres, as far as possible from the
        // seams where the colours may mix.
        for (auto [qx, qy] : {std::pair{14, 14}, {42, 14}, {14, 42}, {42, 42}})
            seen += colour(shot_.At(x0 + qx, y0 + qy));
        EXPECT_EQ(seen, expected[i]) << "flipped " << flips[i];
    }
}

TEST_F(WidgetDrawingRunTest, AnOpenPopupListDrawsItsItems) {
    // Rows of 20 * 2401 / 2048 (24 whole pixels) plus 4 above and below: 32 each, under the
    // button that ends at y 200.
    const char* items[] = {"low", "medium", "high"};
    for (int i = 0; i < 3; ++i) {
        // The rows go down in the order the items were added: "medium", i = 1, lies between 136
        // and 168.
        const int top = 200 - 32 * i, bottom = top - 32;
        int text = 0, background = 0, chosen = 0;
        // Two pixels are left off on each side, so a row gives 96 x 28 = 2688 samples, and half of
        // them, 1344, is the mark for a row that is covered.
        for (int y = bottom + 2; y < top - 2; ++y)
            for (int x = 402; x < 498; ++x) {
                const auto p = shot_.At(x, y);
                text += p.r > 200 && p.g > 200 && p.b > 200;
                // Also counts a pixel that Dark accepts if it has a faint tint, such as (30, 30,
                // 35), so a very dark list background still differs from the black screen. Text
                // pixels count as well.
                background += !Dark(p) || (p.r > 20 && p.b > 30);
                chosen += p.b > 150 && p.r > 60 && p.r < 100;
            }
        EXPECT_GT(text, 30) << items[i];
        EXPECT_GT(background, 96 * 28 / 2) << items[i];
        // Compared with i == 1 and not just required, so the test fails both when "medium" is not
        // highlighted and when another row is.
        EXPECT_EQ(chosen > 96 * 28 / 2, i == 1) << items[i] << " is the chosen one only if it is medium";
    }
    // The closed list shows nothing under its button.
    for (int y = 110; y < 196; y += 3)
        for (int x = 532; x < 628; x += 3) ASSERT_TRUE(Dark(shot_.At(x, y))) << x << "," << y;
}

}  // namespace widget_drawing
