/*
 * Checks the binary model format and the animation built on it. A hand-written byte layout and an
 * equal in-memory model are compared in both directions, so reader and writer cannot agree on a
 * shared mistake. Changing one field of that layout, or cutting its bytes short, then gives the
 * broken inputs that must be refused with a reason. The last tests sample clips into bone poses,
 * turn poses into model space through the parents, and load a model through a bundle.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/assets/ModelData.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::ModelChannel;
using eng::ModelData;

// The file written by hand from the layout in docs/file-formats.md, so that the reader and the
// writer are both held to the documented bytes and not only to each other.
struct Layout {
    // The defaults describe a valid file with one material, one bone, one triangle and one clip.
    // Each field is a value some test changes before calling Bytes(), which writes it without any
    // check, so broken files can be made. `firstJoint` affects only the first vertex and
    // `secondIndex` only the middle index.
    std::uint32_t version = 1;
    std::int32_t parent = -1;
    float positionX = 0.5f;
    std::uint32_t secondIndex = 1;
    std::uint16_t firstJoint = 0;
    std::uint32_t indexCount = 3;
    float secondTime = 1.f;
    std::string tail;

    std::string Bytes() const {
        std::string s = "VMDL";
        auto u8 = [&](std::uint8_t v) { s += static_cast<char>(v); };
        auto u16 = [&](std::uint16_t v) {
            u8(static_cast<std::uint8_t>(v));
            u8(static_cast<std::uint8_t>(v >> 8));
        };
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto f32 = [&](float f) { u32(std::bit_cast<std::uint32_t>(f)); };
        auto str = [&](const std::string& t) {
            u16(static_cast<std::uint16_t>(t.size()));
            s += t;
        };
        u32(version);
        u32(1);  // materials
        str("skin");
        for (float f : {1.f, 0.5f, 0.25f, 1.f}) f32(f);
        str("skin.png");
        u8(2);  // blend
        f32(0.5f);
        u8(1);  // double-sided
        u8(0);  // wrap: repeat, clamp
        u8(1);
        u8(2);   // filter: mipmap
        u32(1);  // bones
        str("Root");
        // The default parent of -1 is written as 0xFFFFFFFF and marks a root bone.
        u32(static_cast<std::uint32_t>(parent));
        for (float f : {0.f, 1.f, 0.f}) f32(f);                    // position
        for (float f : {0.f, 0.f, 0.f, 1.f}) f32(f);               // rotation x y z w
        for (float f : {1.f, 1.f, 1.f}) f32(f);                    // scale
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
        for (int i = 0; i < 16; ++i) f32(i % 5 == 0 ? 1.f : 0.f);  // identity, columns
        u32(1);                                                    // meshes
        str("Body");
        u32(0);     // material
        u32(0);     // node
        // Only the normal and skin bits are set, so the vertex data below is positions, normals,
        // joints and weights.
        u8(1 | 8);  // normals, skin
        u32(3);
        // Only the count changes; three indices are written below whatever it says. A count of 2
        // or of billions therefore contradicts the bytes that follow.
        u32(indexCount);
        for (float f : {positionX, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) f32(f);
        for (int v = 0; v < 3; ++v)
            for (float f : {0.f, 0.f, -1.f}) f32(f);
        for (int v = 0; v < 3; ++v)
            for (std::uint16_t j : {v == 0 ? firstJoint : std::uint16_t(0), std::uint16_t(0),
                                    std::uint16_t(0), std::uint16_t(0)})
                u16(j);
        for (int v = 0; v < 3; ++v)
            for (float f : {1.f, 0.f, 0.f, 0.f}) f32(f);
        for (std::uint32_t i : {0u, secondIndex, 2u}) u32(i);
        u32(1);  // clips
        str("wave");
        f32(1.f);
        u32(1);  // channels
        u32(0);  // bone
        u8(0);   // translation
        u8(1);   // linear
        u32(2);  // keys
        f32(0.f);
        f32(secondTime);
        for (float f : {0.f, 1.f, 0.f, 2.f, 1.f, 0.f}) f32(f);
        s += tail;
        return s;
    }
};

// Must be kept in step with the defaults of Layout. Members not set here keep their own defaults,
// and the comparison with the read model holds those to the bytes too, such as the first wrap byte
// and the bone's scale of 1.
ModelData Expected() {
    ModelData m;
    eng::ModelMaterial mat;
    mat.name = "skin";
    mat.baseColor = {1, 0.5f, 0.25f, 1};
    mat.texture = "skin.png";
    mat.alphaMode = eng::ModelMaterial::AlphaMode::Blend;
    mat.doubleSided = true;
    mat.wrapV = eng::ModelMaterial::Wrap::Clamp;
    m.materials.push_back(mat);
    eng::ModelBone root;
    root.name = "Root";
    root.position = {0, 1, 0};
    m.bones.push_back(root);
    eng::ModelMesh mesh;
    mesh.name = "Body";
    mesh.material = 0;
    mesh.node = 0;
    mesh.positions = {{0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.normals.assign(3, {0, 0, -1});
    mesh.joints.assign(3, {0, 0, 0, 0});
    mesh.weights.assign(3, {1, 0, 0, 0});
    mesh.indices = {0, 1, 2};
    m.meshes.push_back(mesh);
    eng::ModelClip clip;
    clip.name = "wave";
    clip.duration = 1;
    clip.channels.push_back({0,
                             ModelChannel::Path::Translation,
                             ModelChannel::Interpolation::Linear,
                             {0, 1},
                             {0, 1, 0, 2, 1, 0}});
    m.clips.push_back(clip);
    return m;
}

bool Read(const std::string& bytes, ModelData& out, std::string& error) {
    return eng::ReadModel(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out,
                          error);
}

TEST(ModelDataTest, TheDocumentedBytesReadAndWriteBothWays) {
    ModelData read;
    std::string error;
    ASSERT_TRUE(Read(Layout{}.Bytes(), read, error)) << error;
    EXPECT_EQ(read, Expected());
    EXPECT_EQ(eng::WriteModel(Expected()), Layout{}.Bytes());
    EXPECT_EQ(read.FindBone("Root"), 0);
    EXPECT_EQ(read.FindBone("root"), -1);  // bone names are exact, as scripts find them
    // Clip names, unlike bone names, are found ignoring case.
    EXPECT_EQ(read.FindClip("WAVE"), 0);
    EXPECT_EQ(read.FindClip("walk"), -1);
}

TEST(ModelDataTest, BrokenFilesAreRefusedWithTheirReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Layout&)> change;
        const char* reason;
    };
    // A null reason marks a value just inside the limit that must be accepted: with three vertices
    // index 2 is valid and 3 is not, and two keys may share a time but not go back. The huge count
    // 0xFFFFFFFC is divisible by three, so it passes the triangle rule and is caught by the bytes
    // running out.
    const Case cases[] = {
        {"a newer version", [](Layout& l) { l.version = 2; }, "version 2; this client reads version 1"},
        {"version 0", [](Layout& l) { l.version = 0; }, "version 0"},
        {"an index past the vertices", [](Layout& l) { l.secondIndex = 3; }, "index 1 is 3, out of range"},
        {"a last valid index", [](Layout& l) { l.secondIndex = 2; }, nullptr},
        {"a bone its own parent", [](Layout& l) { l.parent = 0; }, "parent 0 is not an earlier bone"},
        {"a joint past the bones", [](Layout& l) { l.firstJoint = 1; }, "names bone 1, and there are 1"},
        {"a position not a number", [nan](Layout& l) { l.positionX = nan; }, "not finite"},
        {"an infinite key time", [](Layout& l) { l.secondTime = INFINITY; }, "not finite"},
        {"key times going back", [](Layout& l) { l.secondTime = -1; }, "key times go backwards"},
        {"equal key times", [](Layout& l) { l.secondTime = 0; }, nullptr},
        {"part of a triangle", [](Layout& l) { l.indexCount = 2; }, "2 indices are not whole triangles"},
        {"bytes after the end", [](Layout& l) { l.tail = "x"; }, "bytes follow the last clip"},
        {"a huge index count", [](Layout& l) { l.indexCount = 0xFFFFFFFC; }, "ends inside a mesh's indices"},
    };
    for (const Case& c : cases) {
        Layout layout;
        c.change(layout);
        ModelData out;
        std::string error;
        const bool ok = Read(layout.Bytes(), out, error);
        if (!c.reason) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // A refused file must not leave partly read meshes in the output.
        EXPECT_TRUE(out.meshes.empty()) << c.what;
    }
}

TEST(ModelDataTest, EveryCutOfTheFileIsRefused) {
    const std::string good = Layout{}.Bytes();
    // Covers each shorter prefix, from no bytes to one byte missing, so a length check left out
    // anywhere in the reader shows up here.
    for (std::size_t n = 0; n < good.size(); ++n) {
        ModelData out;
        std::string error;
        EXPECT_FALSE(Read(good.substr(0, n), out, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST(ModelDataTest, TheWriterRefusesWhatTheReaderWould) {
    ModelData m = Expected();
    // There are three vertices and one material, so index 7 and material 1 are out of range. The
    // model is rebuilt in between to test one fault at a time.
    m.meshes[0].indices[2] = 7;
    EXPECT_THROW((void)eng::WriteModel(m), std::invalid_argument);
    m = Expected();
    m.meshes[0].material = 1;
    EXPECT_THROW((void)eng::WriteModel(m), std::invalid_argument);
}

// Known answers: halfway between keys, before and after them, and each interpolation.
TEST(ModelDataTest, ClipsSampleAsTheirInterpolationSays) {
    ModelData m;
    m.bones.resize(1);
    eng::ModelClip clip;
    // Uses one translation channel with keys at 1 s and 3 s. Only x differs from zero, so the
    // returned x is the whole result. Cubic data needs three vectors per key instead of one.
    auto sampleX = [&](ModelChannel::Interpolation kind, std::vector<float> values, float t) {
        clip.channels = {{0, ModelChannel::Path::Translation, kind, {1, 3}, std::move(values)}};
        std::vector<eng::BonePose> pose;
        eng::SampleClip(m, clip, t, pose);
        return pose[0].position.x;
    };
    using I = ModelChannel::Interpolation;
    const std::vector<float> linear = {2, 0, 0, 6, 0, 0};
    EXPECT_FLOAT_EQ(sampleX(I::Linear, linear, 2), 4);
    // 1.5 s is a quarter of the way from 1 to 3, so x is 2 + 0.25 * (6 - 2) = 3.
    EXPECT_FLOAT_EQ(sampleX(I::Linear, linear, 1.5f), 3);
    EXPECT_FLOAT_EQ(sampleX(I::Linear, linear, 0), 2);  // before the first key
    EXPECT_FLOAT_EQ(sampleX(I::Linear, linear, 9), 6);  // after the last
    EXPECT_FLOAT_EQ(sampleX(I::Step, linear, 2.99f), 2);
    EXPECT_FLOAT_EQ(sampleX(I::Step, linear, 3), 6);
    // Cubic: in-tangent, value, out-tangent per key. Flat tangents meet halfway at the middle;
    // an out-tangent of 4 per second over the 2 s span adds (t^3 - 2t^2 + t) * 2 * 4 = 1 at t = 0.5.
    EXPECT_FLOAT_EQ(sampleX(I::CubicSpline, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}, 2), 4);
    EXPECT_FLOAT_EQ(sampleX(I::CubicSpline, {0, 0, 0, 2, 0, 0, 4, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}, 2), 5);

    // A quarter turn about Y, sampled halfway, is an eighth of a turn.
    const float s = std::sqrt(0.5f);
    // Quaternions are stored x, y, z, w. A quarter turn has a half angle of 45 degrees, whose sine
    // and cosine are both sqrt(0.5), so the second key is (0, s, 0, s).
    clip.channels = {{0, ModelChannel::Path::Rotation, I::Linear, {0, 1}, {0, 0, 0, 1, 0, s, 0, s}}};
    std::vector<eng::BonePose> pose;
    eng::SampleClip(m, clip, 0.5f, pose);
    const eng::Vector3 turned = pose[0].rotation * eng::Vector3(0, 0, 1);
    EXPECT_NEAR(turned.x, std::sin(3.14159265f / 4), 1e-5f);
    EXPECT_NEAR(turned.z, std::cos(3.14159265f / 4), 1e-5f);
}

TEST(ModelDataTest, ChildBonesFollowTheirParents) {
    ModelData m;
    m.bones.resize(2);
    m.bones[1].parent = 0;
    m.bones[1].position = {0, 1, 0};
    std::vector<eng::BonePose> pose(2);
    pose[0].position = {1, 0, 0};
    pose[0].rotation = glm::angleAxis(glm::radians(90.f), eng::Vector3(0, 0, 1));  // +Y turns to -X
    pose[1].position = {0, 1, 0};
    std::vector<eng::Matrix4x4> world;
    eng::PoseToModelSpace(m, pose, world);
    // The child's offset (0, 1, 0) is turned by the parent to (-1, 0, 0) and then moved by (1, 0,
    // 0), which ends at the origin. Without the parent's rotation it would be (1, 1, 0).
    const eng::Vector4 tip = world[1] * eng::Vector4(0, 0, 0, 1);
    EXPECT_NEAR(tip.x, 0, 1e-5f);
    EXPECT_NEAR(tip.y, 0, 1e-5f);
}

TEST(ModelDataTest, ABundleEntryBecomesAModelAssetOrIsRefused) {
    test::TestWorld world;
    test::TempDir dir;
    const std::string good = Layout{}.Bytes();
    Layout newer;
    newer.version = 9;
    // The writer packs model bytes without judging them, so the version 9 entry is written and the
    // bundle opens. It is refused only when loaded, and its neighbour still loads.
    auto result = eng::BundleWriter::WriteEntries({{"hero.vmodel", good}, {"old.vmodel", newer.Bytes()}},
                                                  dir.path() / "model_hero");
    ASSERT_TRUE(result) << result.error;
    auto bundle = eng::AssetBundle::LoadFromFile(dir.path() / "model_hero");
    ASSERT_TRUE(bundle);
    auto hero = bundle->LoadAsset<eng::ModelAsset>("hero");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->GetAssetType(), eng::AssetType::Model);
    EXPECT_EQ(*hero->model(), Expected());
    EXPECT_FALSE(bundle->LoadAsset("old"));
    bundle->Unload(true);
}

}  // namespace
