// Small fixed scenes drawn off-screen on the software rasteriser, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/Resources.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Projector.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/OffscreenContext.hpp"
#include "engine/render/gl/RenderTarget.hpp"
#include "engine/render/gl/SceneRenderer.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Vector3;
using eng::gl::Image;

// A 4:3 picture whose middle is (80, 60). The pixel positions worked out by hand in the tests
// below rest on these two numbers, so a change here means working them out again.
constexpr int kWidth = 160, kHeight = 120;

// One GL context serves a whole suite, while world, target and renderer are new for each test. A
// test builds its scene, calls Draw and looks up pixels where WorldToScreenPoint puts a world
// position. That works because the picture and the screen have the same size and both count y
// upwards from the bottom.
class SceneRendererTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // No context means no pictures at all: that is a failure, never a skip.
        ASSERT_NO_THROW(context_ = eng::gl::OffscreenContext::Create());
    }
    static void TearDownTestSuite() { context_.reset(); }

    // The assertion comes first because the target and the renderer need the context; when it
    // fails, gtest does not run the test body.
    void SetUp() override {
        ASSERT_TRUE(context_);
        // The screen size is shared by the whole program. It has to match the target, or projected
        // points would not be pixel positions in the image; TearDown puts the usual size back for
        // other tests.
        eng::Screen::width = kWidth;
        eng::Screen::height = kHeight;
        target_ = std::make_unique<eng::gl::RenderTarget>(kWidth, kHeight);
        renderer_ = std::make_unique<eng::gl::SceneRenderer>();
    }
    void TearDown() override {
        // The GL objects go while the context still exists, since TearDownTestSuite runs only
        // after the suite's last test.
        renderer_.reset();
        target_.reset();
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
    }

    // Renders the scene as it stands and returns the pixels. It does not step the world, so a test
    // can change one property, draw again and put the difference down to that property alone.
    Image Draw() {
        target_->Bind();
        renderer_->Render(kWidth, kHeight);
        return target_->Read();
    }

    // With no rotation the camera looks along +z, which is why the tests place their objects at
    // positive z in front of it. Clearing to solid black by default lets IsBlack stand for
    // "nothing was drawn here".
    eng::Camera* MakeCamera(Vector3 position, eng::Color background = {0, 0, 0, 1}) {
        auto* go = eng::GameObject::Create("Camera");
        go->transform()->SetPosition(position);
        auto* camera = go->AddComponent<eng::Camera>();
        camera->clearFlags = eng::CameraClearFlags::SolidColor;
        camera->backgroundColor = background;
        return camera;
    }

    // No mesh name is set, so the renderer draws a box one unit wide, centred on the position.
    // Each box gets a material of its own, so recolouring one leaves the others alone.
    eng::MeshRenderer* MakeBox(Vector3 position, eng::Color colour, int layer = 0) {
        auto* go = eng::GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->SetLayer(layer);
        auto* renderer = go->AddComponent<eng::MeshRenderer>();
        auto material = std::make_shared<eng::Material>("Custom/TextureColor");
        material->SetMainColor(colour);
        renderer->SetMaterial(material);
        return renderer;
    }

    // The bounds are loose to leave room for shading. The two tests are not opposites: a dim red
    // such as (60, 0, 0) is neither red nor black.
    static bool IsRed(Image::Pixel p) { return p.r > 100 && p.g < 40 && p.b < 40; }
    static bool IsBlack(Image::Pixel p) { return p.r < 10 && p.g < 10 && p.b < 10; }

    // Built before SetUp and destroyed after TearDown, so it outlasts the target and the renderer.
    test::TestWorld world_;
    // Derived fixtures share this one pointer. Each suite fills it in its own SetUpTestSuite and
    // empties it at its end.
    static inline std::unique_ptr<eng::gl::OffscreenContext> context_;
    std::unique_ptr<eng::gl::RenderTarget> target_;
    std::unique_ptr<eng::gl::SceneRenderer> renderer_;
};

TEST_F(SceneRendererTest, BoxLandsWhereTheCameraSaysItsCentreIs) {
    eng::Camera* camera = MakeCamera({0, 0, 0});
    MakeBox({1.5f, -0.5f, 6}, {1, 0, 0, 1});
    const Image image = Draw();

    // By hand: 60 degrees of view, 4:3; the centre at z = 6 sits 1.5 / (6 tan 30 * 4/3) of the
    // half width right of the middle and 0.5 / (6 tan 30) of the half height below it.
    const float t = std::tan(30.f * eng::Math::Deg2Rad);
    // With t = 0.577 this gives x = 80 + 120 / 4.62 = 105.98 and y = 60 - 30 / 3.46 = 51.34. A
    // point below the axis gets the smaller y.
    const float x = 80 + 80 * 1.5f / (6 * t * 4.f / 3.f), y = 60 - 60 * 0.5f / (6 * t);
    const Vector3 screen = camera->WorldToScreenPoint({1.5f, -0.5f, 6});
    // Checking the camera against the hand calculation first separates the two causes: if this
    // holds and the pixel is wrong, the drawing is at fault and not the projection.
    ASSERT_NEAR(screen.x, x, 0.01f);
    ASSERT_NEAR(screen.y, y, 0.01f);
    EXPECT_TRUE(IsRed(image.At(static_cast<int>(x), static_cast<int>(y))));

    // The silhouette's edges: the near face (z = 5.5) is the widest part.
    const float right = 80 + 80 * 2.f / (5.5f * t * 4.f / 3.f), left = 80 + 80 * 1.f / (6.5f * t * 4.f / 3.f);
    // The box spans x 1 to 2 and y -1 to 0. Its left edge comes from the far face, z = 6.5,
    // because the box lies right of the axis and its left side is in view. The results are right
    // 117.8, left 96.0 and bottom 41.1; the top lies at eye level and so stays at 60 at any depth.
    const float bottom = 60 - 60 * 1.f / (5.5f * t), top = 60.f;
    // Each edge is probed two pixels inside and two outside, which leaves room for rounding: for
    // the right edge, pixel 115 must be red and 119 must not.
    struct Probe {
        float x, y;
        bool red;
    } probes[] = {
        {right - 2, y, true},  {right + 2, y, false},  {left + 2, y, true}, {left - 2, y, false},
        {x, bottom + 2, true}, {x, bottom - 2, false}, {x, top - 2, true},  {x, top + 2, false},
    };
    for (const Probe& p : probes) {
        const auto pixel = image.At(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_EQ(IsRed(pixel), p.red) << p.x << "," << p.y;
        // Not red is not enough outside the box: the background itself has to show there.
        if (!p.red) {
            EXPECT_TRUE(IsBlack(pixel)) << p.x << "," << p.y;
        }
    }
}

TEST_F(SceneRendererTest, AddedColourOfAHitFlashBrightensThePixels) {
    eng::Camera* camera = MakeCamera({0, 0, 0});
    eng::MeshRenderer* box = MakeBox({0, 0, 4}, {1, 0, 0, 1});
    // Set to zero explicitly, so that the first picture is the plain red box.
    box->GetMaterial()->SetColor("_ColorAddictive", {0, 0, 0, 0});
    const Vector3 centre = camera->WorldToScreenPoint({0, 0, 4});
    const auto before = Draw().At(static_cast<int>(centre.x), static_cast<int>(centre.y));
    box->GetMaterial()->SetColor("_ColorAddictive", {0.8f, 0.8f, 0.8f, 0});
    const auto after = Draw().At(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_TRUE(IsRed(before));
    // 0.8 of full scale is about 204, well over the 150 asked for. Red may already be near its
    // maximum, so it only must not fall.
    EXPECT_GT(after.g, before.g + 150);
    EXPECT_GT(after.b, before.b + 150);
    EXPECT_GE(after.r, before.r);
}

TEST_F(SceneRendererTest, AMainTextureIsDrawnOnTheNamedMeshTintedByTheMainColour) {
    eng::Camera* camera = MakeCamera({0, 0, 0});
    // A quad facing the camera, 2 units wide at z = 4; its picture is red on the left half and
    // blue on the right (rows from the top, RGBA).
    eng::MeshRenderer* quad = MakeBox({0, 0, 4}, {1, 1, 1, 1});
    quad->mesh = "Quad";
    quad->transform()->SetLocalScale({2, 2, 1});
    eng::Texture2D::Decoded pixels{.width = 2, .height = 1, .pixels = {255, 0, 0, 255, 0, 0, 255, 255}};
    auto texture = std::make_shared<eng::Texture2D>();
    texture->Adopt(std::move(pixels));
    quad->GetMaterial()->mainTexture = texture;

    // The quad covers about x 54 to 106 on screen and these points land near 64 and 95. Across the
    // picture they sit at 0.2 and 0.8, well away from the seam at 0.5 where the two colours could
    // mix.
    const Vector3 left = camera->WorldToScreenPoint({-0.6f, 0, 4}),
                  right = camera->WorldToScreenPoint({0.6f, 0, 4});
    const Vector3 outside = camera->WorldToScreenPoint({1.4f, 0, 4});
    Image image = Draw();
    const auto l = image.At(int(left.x), int(left.y)), r = image.At(int(right.x), int(right.y));
    EXPECT_TRUE(IsRed(l)) << int(l.r) << "," << int(l.g) << "," << int(l.b);
    EXPECT_GT(r.b, 100);
    EXPECT_LT(r.r, 40);
    // A quad, not the box a renderer without a mesh name stands for.
    EXPECT_TRUE(IsBlack(image.At(int(outside.x), int(outside.y))));

    // The main colour tints the picture: green takes the red away.
    quad->GetMaterial()->SetMainColor({0, 1, 0, 1});
    // Tint and picture are multiplied channel by channel: red (1, 0, 0) times green (0, 1, 0) is
    // black, so the left half turns black although the quad is still drawn.
    image = Draw();
    EXPECT_TRUE(IsBlack(image.At(int(left.x), int(left.y))));
}

TEST_F(SceneRendererTest, CullingMaskHidesALayerAndDepthOrdersTheCameras) {
    constexpr int kLayer = 8;
    eng::Camera* far = MakeCamera({0, 0, 0});
    MakeBox({0, 0, 4}, {1, 0, 0, 1}, kLayer);
    const Vector3 centre = far->WorldToScreenPoint({0, 0, 4});
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    // Bit n of the mask stands for layer n. For layer 8 the rows try all bits, bit 8 alone (256),
    // all but bit 8, and none.
    struct Row {
        int mask;
        bool red;
    } rows[] = {{-1, true}, {1 << kLayer, true}, {~(1 << kLayer), false}, {0, false}};
    for (const Row& row : rows) {
        far->cullingMask = row.mask;
        EXPECT_EQ(IsRed(Draw().At(cx, cy)), row.red) << row.mask;
    }

    // A second camera of higher depth that clears to blue covers the first; of lower depth, not.
    far->cullingMask = -1;
    eng::Camera* other = MakeCamera({0, 0, 0}, {0, 0, 1, 1});
    // An empty mask leaves this camera nothing but its clear, so blue in the picture can only come
    // from the background colour.
    other->cullingMask = 0;
    other->depth = 1;
    EXPECT_GT(Draw().At(cx, cy).b, 200);
    // Cameras draw in order of rising depth. Now the first camera comes last, and its own clear
    // and box replace the blue.
    other->depth = -1;
    EXPECT_TRUE(IsRed(Draw().At(cx, cy)));
}

TEST_F(SceneRendererTest, ParticlesShowWhileAliveAndAProjectorDarkensTheGroundUnderIt) {
    // Looking straight down at a white slab of ground from above.
    eng::Camera* camera = MakeCamera({0, 10, 0});
    camera->transform()->SetEulerAngles({90, 0, 0});
    auto* ground = eng::GameObject::Create("Ground");
    // The drawn slab takes its size from the collider. With a thickness of 0.2 and its centre at y
    // = -0.1, its top lies at y = 0, the height of the two points looked up below.
    ground->AddComponent<eng::BoxCollider>()->size = {40, 0.2f, 40};
    ground->transform()->SetPosition({0, -0.1f, 0});
    ground->AddComponent<eng::MeshRenderer>();
    const Vector3 under = camera->WorldToScreenPoint({0, 0, 0}),
                  aside = camera->WorldToScreenPoint({3, 0, 0});
    auto grey = [](Image::Pixel p) { return p.r + p.g + p.b; };

    auto* shadow = eng::GameObject::Create("Shadow");
    shadow->transform()->SetPosition({0, 2, 0});
    shadow->transform()->SetEulerAngles({90, 0, 0});
    auto* projector = shadow->AddComponent<eng::Projector>();
    // The projector hangs two units up and looks down. A size of 1 keeps its shade near the axis,
    // so the origin is darkened and the point at x = 3 is not.
    projector->orthographic = true;
    projector->orthographicSize = 1;
    Image image = Draw();
    EXPECT_LT(grey(image.At(static_cast<int>(under.x), static_cast<int>(under.y))) + 100,
              grey(image.At(static_cast<int>(aside.x), static_cast<int>(aside.y))));
    projector->SetEnabled(false);
    image = Draw();
    // Exact equality is fair here: both points lie on the same flat face of one colour, so the
    // projector was the only difference.
    EXPECT_EQ(grey(image.At(static_cast<int>(under.x), static_cast<int>(under.y))),
              grey(image.At(static_cast<int>(aside.x), static_cast<int>(aside.y))));

    // Red particles over the black background of a second view without the ground.
    ground->SetActive(false);
    auto* fx = eng::GameObject::Create("Effect");
    fx->transform()->SetEulerAngles({-90, 0, 0});  // emitting up, towards the camera
    auto* ps = fx->AddComponent<eng::ParticleSystem>();
    ps->startColor = {1, 0, 0, 1};
    ps->startSpeed = 1;
    ps->startLifetime = 2;
    // Draw does not advance time, so the system needs these steps to have particles in the air.
    world_.Step(10);
    // Counts over the whole frame, because the place of a single particle is not fixed. The bound
    // is lower than in IsRed so that faint particles count too.
    auto redPixels = [&] {
        const Image frame = Draw();
        int red = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) red += frame.At(x, y).r > 60;
        return red;
    };
    ASSERT_TRUE(ps->IsAlive());
    EXPECT_GT(redPixels(), 50);
    // Stop ends the emission and Clear removes the particles already flying. IsAlive is asserted
    // before the frame is drawn, so an empty picture is tied to an empty system.
    ps->Stop();
    ps->Clear();
    ASSERT_FALSE(ps->IsAlive());
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(SceneRendererTest, SkinnedMeshesShowAPrimitiveByNameAMeshFileOrACharacterCapsule) {
    test::TempDir app;
    // A right triangle in the z = 0 plane, facing the camera.
    app.Write("Resources/wedge.mesh", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [[0,1,2]]})");
    eng::Application::appDir = app.path();
    eng::Camera* camera = MakeCamera({0, 0, -5});
    auto* go = eng::GameObject::Create("Body");
    auto* skinned = go->AddComponent<eng::SkinnedMeshRenderer>();
    // The points follow from the shapes. (0.45, 0.45) is inside a unit box but 0.64 from the
    // centre, outside a sphere of radius 0.5, while (0.3, 0.3) is 0.42 away and inside. The wedge
    // covers x + y up to 1, so 0.4 hits and 1.6 misses. The lower-case "sphere" shows that case
    // does not matter, and an unknown name falls back to the capsule, which alone of these shapes
    // reaches y = 1.5.
    struct Row {
        const char* mesh;
        Vector3 probe;
        bool covered;
    } rows[] = {
        {"Box", {0.45f, 0.45f, 0}, true},
        {"Sphere", {0.45f, 0.45f, 0}, false},
        {"sphere", {0.3f, 0.3f, 0}, true},
        {"wedge", {0.2f, 0.2f, 0}, true},
        {"wedge", {0.8f, 0.8f, 0}, false},
        // No mesh: a capsule 2 high and 0.8 wide standing on the object's origin.
        {"", {0, 1.5f, 0}, true},
        {"", {0, -0.3f, 0}, false},
        {"", {0.6f, 1, 0}, false},
        {"no-such-mesh", {0, 1.5f, 0}, true},
    };
    for (const Row& row : rows) {
        skinned->sharedMesh = row.mesh;
        const Vector3 p = camera->WorldToScreenPoint(row.probe);
        EXPECT_EQ(!IsBlack(Draw().At(static_cast<int>(p.x), static_cast<int>(p.y))), row.covered)
            << "'" << row.mesh << "' at " << row.probe.x << "," << row.probe.y;
    }
    // Both are shared state, put back so that later tests do not load from this test's folder. The
    // loop uses EXPECT and not ASSERT, so a failing row still gets here.
    eng::Application::appDir = ".";
    eng::Resources::Reset();
}

TEST_F(SceneRendererTest, ColliderOverlayOutlinesTheBoundsOnlyWhenSwitchedOn) {
    MakeCamera({0, 0, 0});
    auto* go = eng::GameObject::Create("Trigger");  // a collider without a renderer
    go->transform()->SetPosition({0, 0, 5});
    go->AddComponent<eng::BoxCollider>()->size = {2, 2, 2};
    // Green must be strong and red weak, so white or grey pixels do not count as outline.
    auto greenPixels = [&] {
        const Image frame = Draw();
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += frame.At(x, y).g > 150 && frame.At(x, y).r < 120;
        return n;
    };
    EXPECT_EQ(greenPixels(), 0);
    eng::gl::SceneRenderer::overlays.colliders = true;
    // The count is taken and the shared switch turned off before anything is checked, so a failure
    // cannot leave the overlay on for later tests. The near face, at z = 4, is about 52 pixels
    // square, so its outline alone gives far more than 40.
    const int shown = greenPixels();
    eng::gl::SceneRenderer::overlays.colliders = false;
    EXPECT_GT(shown, 40);
}

// Adds a UI tree to the base fixture: a root with a camera and a panel under it. With one unit per
// pixel and the origin in the middle of the screen, a widget at local (a, b) is centred on pixel
// (80 + a, 60 + b).
class UIRendererTest : public SceneRendererTest {
  protected:
    // A root laid out for the screen's own height (one virtual pixel per pixel) with an
    // orthographic camera inside it, and one panel.
    void SetUp() override {
        // Goes first, since it creates the target and sets the screen size that the root is laid
        // out for.
        SceneRendererTest::SetUp();
        auto* rootGo = eng::GameObject::Create("UIRoot");
        rootGo->AddComponent<eng::UIRoot>()->manualHeight = kHeight;
        auto* camGo = eng::GameObject::Create("UICamera");
        camGo->transform()->SetParent(rootGo->transform(), false);
        camera_ = camGo->AddComponent<eng::Camera>();
        camera_->orthographic = true;
        camera_->clearFlags = eng::CameraClearFlags::SolidColor;
        camera_->backgroundColor = {0, 0, 0, 1};
        auto* panelGo = eng::GameObject::Create("Panel");
        panelGo->transform()->SetParent(rootGo->transform(), false);
        panel_ = panelGo->AddComponent<eng::UIPanel>();
    }

    template <class W>
    W* AddWidget(const char* name, Vector3 position, int w, int h) {
        auto* go = eng::GameObject::Create(name);
        go->transform()->SetParent(panel_->transform(), false);
        // Set after parenting, so the position counts in the panel's units from its centre, which
        // is also the centre of the widget.
        go->transform()->SetLocalPosition(position);
        auto* widget = go->AddComponent<W>();
        widget->width = w;
        widget->height = h;
        return widget;
    }

    eng::Camera* camera_ = nullptr;
    eng::UIPanel* panel_ = nullptr;
};

TEST_F(UIRendererTest, SpriteFillsItsRectangleThroughPanelAlphaAndClipping) {
    auto* sprite = AddWidget<eng::UISprite>("Sprite", {20, -10, 0}, 40, 20);
    sprite->spriteName = "frame";
    // By hand: the centre (80, 60) plus the local position; 40 x 20 around it.
    const eng::Rect expected{80, 40, 40, 20};
    EXPECT_EQ(sprite->ScreenRect(), expected);

    // The sprite covers x 80 to 120, so 78 and 122 miss it and 82 hits. With the clip on, only the
    // overlap of 80..120 and 70..90 remains: 85 is drawn and 100 is not. Rows ask only whether
    // something is drawn, not in what colour.
    struct Row {
        const char* what;
        float panelAlpha;
        bool clip;
        int x;
        bool drawn;
    } rows[] = {
        {"inside", 1, false, 100, true},        {"left of it", 1, false, 78, false},
        {"right of it", 1, false, 122, false},  {"near the left edge", 1, false, 82, true},
        {"hidden panel", 0, false, 100, false}, {"clipped away", 1, true, 100, false},
        {"inside the clip", 1, true, 85, true},
    };
    for (const Row& row : rows) {
        panel_->alpha = row.panelAlpha;
        // The clip region, panel space: 20 wide around x = 0, so screen x 70..90.
        panel_->clipping = row.clip ? eng::UIPanel::Clipping::SoftClip : eng::UIPanel::Clipping::None;
        panel_->clipSize = {20, 200};
        const auto p = Draw().At(row.x, 50);
        EXPECT_EQ(!IsBlack(p), row.drawn) << row.what;
    }
    // Outside vertically too.
    panel_->alpha = 1;
    // The last row left clipping on, which would hide x = 100 and make the checks below and above
    // the sprite pass for the wrong reason.
    panel_->clipping = eng::UIPanel::Clipping::None;
    const Image image = Draw();
    // The sprite covers y 40 to 60: 38 is just below it, 62 just above and 42 inside.
    EXPECT_TRUE(IsBlack(image.At(100, 38)));
    EXPECT_TRUE(IsBlack(image.At(100, 62)));
    EXPECT_FALSE(IsBlack(image.At(100, 42)));
}

TEST_F(UIRendererTest, LabelGlyphsCoverPixelsInsideItsRectangleOnly) {
    auto* label = AddWidget<eng::UILabel>("Label", {-10, 5, 0}, 60, 40);
    // Far more text than the rectangle holds: the rest would run below it.
    label->fontSize = 16;
    label->SetText("[FF0000]你好[-]世界，欢迎来到游戏。这是一段很长的文字，用来检查裁剪。");
    const eng::Rect r = label->ScreenRect();
    // The centre is (80 - 10, 60 + 5) = (70, 65), so 60 x 40 around it starts at (40, 45). It is
    // asserted because the counts below are sorted by this rectangle.
    ASSERT_EQ(r, (eng::Rect{40, 45, 60, 40}));
    const Image image = Draw();
    int inside = 0, outside = 0, red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto p = image.At(x, y);
            if (IsBlack(p)) continue;
            // The far edges are excluded: x runs from 40 to 99 and y from 45 to 84.
            const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            (in ? inside : outside) += 1;
            // y grows upwards, so the first line is at the top of the rectangle. The top 20 rows,
            // y 65 and up, hold one line of size 16, where the two characters marked FF0000 stand.
            if (in && IsRed(p) && y >= r.y + r.height - 20) ++red;
        }
    EXPECT_GT(inside, 200);  // CJK glyphs are dense: several lines of them
    EXPECT_EQ(outside, 0);
    EXPECT_GT(red, 20);  // the coloured run at the start of the first line
}

}  // namespace
