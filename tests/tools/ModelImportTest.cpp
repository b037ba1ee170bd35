// vorpack model and publish with models: a glTF written here (JSON with its buffer as base64)
// imports with its skin, clips and material; broken variants are refused with their reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "SampleGame.hpp"
#include "ToolRun.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/ModelData.hpp"
#include "support/TempDir.hpp"

namespace {

using json = nlohmann::json;
using tools_test::Built;
using tools_test::ReadFile;
using tools_test::RunTool;
using tools_test::WriteFile;

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. A last
// group of one or two bytes is padded with '=' to four characters: the single byte "M" (0x4D)
// gives digits 19 and 16, so "TQ==".
std::string Base64(const std::string& in) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // The cast to an unsigned byte comes before the widening: where char is signed, a byte of
        // 0x80 or more would otherwise spread its sign over the higher bits of v and spoil the
        // group's other digits.
        std::uint32_t v = static_cast<std::uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<std::uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<std::uint8_t>(in[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// A strip two units high: its lower vertices on the bone "Root", its upper ones on "Arm" (one unit
// up). Clip "wave" turns Arm a quarter turn about Z (linear); clip "lift" raises Root by 0.5 at
// 0.5 s (step).
struct Strip {
    // Four vertices of x, y, z: 0 and 1 at height 0, 2 and 3 at height 2. Buffer() copies a fixed
    // 48 bytes from here and 12 from the indices, so a case may change values but must keep the 12
    // floats and 6 indices.
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0};
    std::vector<std::uint16_t> indices = {0, 1, 2, 2, 1, 3};
    std::string bufferUri;  // empty: the buffer inline as base64

    // Appends the sections in the order and sizes that Document()'s bufferViews state: positions
    // at 0, indices at 48, joints at 60, weights at 76, inverse binds at 140, wave's times and
    // values at 268 and 276, lift's at 308 and 316. A section that grows moves every later offset,
    // so both methods must change together.
    std::string Buffer() const {
        std::string b;
        auto put = [&](const void* p, std::size_t n) { b.append(static_cast<const char*>(p), n); };
        put(positions.data(), 48);
        put(indices.data(), 12);
        // Four joint numbers for each vertex. Vertices 0 and 1 use joint 0 and vertices 2 and 3
        // joint 1; the other three slots have zero weight, so their number has no effect.
        const std::uint8_t joints[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        put(joints, 16);
        for (int v = 0; v < 4; ++v) {
            // The whole weight lies on the first joint, so each vertex follows one bone rigidly
            // and the expected positions can be worked out by hand.
            const float w[4] = {1, 0, 0, 0};
            put(w, 16);
        }
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Arm rests one unit up, so its inverse bind moves a vertex one unit down: vertex 2 at (0,
        // 2, 0) becomes (0, 1, 0) relative to Arm.
        const float down[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};  // column-major
        put(identity, 64);
        put(down, 64);
        const float s = std::sqrt(0.5f);
        // Two key times, 0 and 1 s, then two quaternions as x, y, z, w: no turn, and a quarter
        // turn about Z, whose z and w are the sine and cosine of 45 degrees, both sqrt(0.5).
        const float wave[10] = {0, 1, 0, 0, 0, 1, 0, 0, s, s};
        put(wave, 40);
        // Key times 0 and 0.5 s, then two translations, (0, 0, 0) and (0, 0.5, 0).
        const float lift[8] = {0, 0.5f, 0, 0, 0, 0, 0.5f, 0};
        put(lift, 32);
        return b;  // 340 bytes
    }

    // Builds the whole glTF from the strip's present fields, so a change to the strip shows only
    // in a document made after it. The parts refer to each other by position: accessor n reads
    // bufferView n, and nodes 0, 1 and 2 are Root, Arm and Body, with Arm a child of Root.
    json Document() const {
        auto view = [](int offset, int length) {
            return json{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
        };
        // The count is in elements, not bytes: the 48 bytes of view 0 are 4 elements of three
        // floats.
        auto accessor = [](int view, int type, int count, const char* kind) {
            return json{{"bufferView", view}, {"componentType", type}, {"count", count}, {"type", kind}};
        };
        json positionAccessor = accessor(0, 5126, 4, "VEC3");
        // glTF requires bounds on a position accessor and on the key times of an animation. These
        // are written by hand to match the unchanged strip and do not follow a case that alters a
        // position.
        positionAccessor["min"] = {0, 0, 0};
        positionAccessor["max"] = {1, 2, 0};
        json times0 = accessor(5, 5126, 2, "SCALAR"), times1 = accessor(7, 5126, 2, "SCALAR");
        times0["min"] = {0};
        times0["max"] = {1};
        times1["min"] = {0};
        times1["max"] = {0.5};
        // Needed even when bufferUri names a file, because byteLength is taken from its size.
        const std::string buffer = Buffer();
        return {
            {"asset", {{"version", "2.0"}}},
            {"scene", 0},
            {"scenes", {{{"nodes", {0, 2}}}}},
            {"nodes",
             {{{"name", "Root"}, {"children", {1}}},
              {{"name", "Arm"}, {"translation", {0, 1, 0}}},
              {{"name", "Body"}, {"mesh", 0}, {"skin", 0}}}},
            {"meshes",
             {{{"name", "Body"},
               {"primitives",
                {{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 2}, {"WEIGHTS_0", 3}}},
                  {"indices", 1},
                  {"material", 0}}}}}}},
            {"skins", {{{"joints", {0, 1}}, {"inverseBindMatrices", 4}}}},
            {"materials",
             {{{"name", "skin"},
               {"pbrMetallicRoughness",
                {{"baseColorFactor", {1, 0.5, 0.25, 1}}, {"baseColorTexture", {{"index", 0}}}}},
               {"alphaMode", "MASK"},
               {"alphaCutoff", 0.25},
               {"doubleSided", true}}}},
            {"textures", {{{"source", 0}, {"sampler", 0}}}},
            {"samplers", {{{"wrapS", 33071}, {"wrapT", 10497}, {"minFilter", 9728}, {"magFilter", 9728}}}},
            {"images", {{{"uri", "skin.png"}}}},
            {"animations",
             {{{"name", "wave"},
               {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}},
               {"samplers", {{{"input", 5}, {"output", 6}, {"interpolation", "LINEAR"}}}}},
              {{"name", "lift"},
               {"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}}},
               {"samplers", {{{"input", 7}, {"output", 8}, {"interpolation", "STEP"}}}}}}},
            {"accessors",
             {positionAccessor, accessor(1, 5123, 6, "SCALAR"), accessor(2, 5121, 4, "VEC4"),
              accessor(3, 5126, 4, "VEC4"), accessor(4, 5126, 2, "MAT4"), times0,
              accessor(6, 5126, 2, "VEC4"), times1, accessor(8, 5126, 2, "VEC3")}},
            {"bufferViews",
             {view(0, 48), view(48, 12), view(60, 16), view(76, 64), view(140, 128), view(268, 8),
              view(276, 32), view(308, 8), view(316, 24)}},
            {"buffers",
             {{{"byteLength", buffer.size()},
               {"uri",
                bufferUri.empty() ? "data:application/octet-stream;base64," + Base64(buffer) : bufferUri}}}},
        };
    }
};

class ModelImportTest : public ::testing::Test {
  protected:
    // The strip's material names "skin.png" relative to the glTF, so the picture has to lie beside
    // it before Import runs. It is also kept in memory to compare with the copy the importer
    // writes.
    void SetUp() override {
        picture = ReadFile(tools_test::SourceDir() / "docs/pictures/tiles.png");
        WriteFile(dir.path() / "skin.png", picture);
    }

    // Leaves the exit code and messages for the caller to judge. The output is hero.vmodel
    // whatever the input is called, which is where Read() looks.
    tools_test::RunResult Import(const json& doc, const std::string& name = "hero.gltf") {
        WriteFile(dir.path() / name, doc.dump());
        return RunTool({Built("tools/vorpack/vorpack"), "model", (dir.path() / name).string(), "--out",
                        (dir.path() / "hero.vmodel").string()});
    }

    // A model that cannot be read is recorded as a test failure, but the function still returns,
    // so callers check the import's exit code first and the sizes before indexing.
    eng::ModelData Read() {
        const std::string bytes = ReadFile(dir.path() / "hero.vmodel");
        eng::ModelData model;
        std::string error;
        EXPECT_TRUE(eng::ReadModel(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), model, error))
            << error;
        return model;
    }

    test::TempDir dir;
    std::string picture;
};

// Works out on the CPU where vertex v stands at a time in seconds: samples the clip into a pose,
// chains the bones into model space, then blends the vertex over its four joints. The clip must be
// a valid index and the mesh must be skinned.
eng::Vector3 Skinned(const eng::ModelData& m, const eng::ModelMesh& mesh, std::size_t v, int clip,
                     float time) {
    std::vector<eng::BonePose> pose;
    eng::SampleClip(m, m.clips[static_cast<std::size_t>(clip)], time, pose);
    std::vector<eng::Matrix4x4> bones;
    eng::PoseToModelSpace(m, pose, bones);
    eng::Vector4 sum(0);
    for (int k = 0; k < 4; ++k) {
        const auto b = mesh.joints[v][static_cast<std::size_t>(k)];
        // Read from the right: the inverse bind takes the vertex from model space into the bone's
        // own space, and the posed bone takes it back. With weights that add up to 1 the sum's w
        // stays 1, so it can be dropped without a division.
        sum += mesh.weights[v][k] * (bones[b] * m.bones[b].inverseBind * eng::Vector4(mesh.positions[v], 1));
    }
    return eng::Vector3(sum);
}

// Checks the import mostly by posing it: bones, inverse binds, keys and vertices must all be
// mirrored alike for the corners to land where they should, which comparing the stored numbers one
// by one would not show.
TEST_F(ModelImportTest, ASkinWithTwoClipsImportsInTheClientsFrame) {
    auto result = Import(Strip{}.Document());
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("1 meshes, 4 vertices"), std::string::npos) << result.out;
    const eng::ModelData m = Read();
    // Bones are found by name, so the test does not depend on the order in which the importer
    // stores them.
    const int root = m.FindBone("Root"), arm = m.FindBone("Arm");
    ASSERT_GE(root, 0);
    ASSERT_GE(arm, 0);
    EXPECT_EQ(m.bones[static_cast<std::size_t>(arm)].parent, root);
    ASSERT_EQ(m.meshes.size(), 1u);
    const eng::ModelMesh& mesh = m.meshes[0];
    ASSERT_EQ(mesh.positions.size(), 4u);
    ASSERT_TRUE(mesh.skinned());
    EXPECT_EQ(mesh.indices.size(), 6u);
    // X is mirrored into the client's left-handed frame; the bind pose puts every vertex back.
    for (std::size_t v = 0; v < 4; ++v) {
        const eng::Vector3 expected = mesh.positions[v];
        // Lift's first key is Root's resting place and the clip has no channel for Arm, so its
        // time 0 is the bind pose.
        const eng::Vector3 bind = Skinned(m, mesh, v, m.FindClip("lift"), 0);
        EXPECT_NEAR(glm::length(bind - expected), 0, 1e-5f) << v;
    }
    // Vertex 1 is at x = 1 in the file. Only X changes sign, so vertex 3 keeps its height of 2.
    EXPECT_FLOAT_EQ(mesh.positions[1].x, -1);
    EXPECT_FLOAT_EQ(mesh.positions[3].y, 2);

    // The clips, with their lengths and interpolation.
    ASSERT_EQ(m.clips.size(), 2u);
    const int wave = m.FindClip("wave"), lift = m.FindClip("lift");
    ASSERT_GE(wave, 0);
    ASSERT_GE(lift, 0);
    EXPECT_NEAR(m.clips[static_cast<std::size_t>(wave)].duration, 1, 1e-4f);
    // The top corner (0, 2, 0) on Arm, turned a quarter about Z at the Arm's pivot (0, 1, 0), goes to
    // (-1, 1, 0) in the file's frame: (1, 1, 0) once mirrored. Halfway it is on the way, at 45 degrees.
    const eng::Vector3 end = Skinned(m, mesh, 2, wave, 1);
    EXPECT_NEAR(end.x, 1, 1e-4f);
    EXPECT_NEAR(end.y, 1, 1e-4f);
    const eng::Vector3 half = Skinned(m, mesh, 2, wave, 0.5f);
    // The corner is one unit above the pivot. Turned by 45 degrees it is sqrt(0.5) to the side and
    // sqrt(0.5) above the pivot's height of 1, about (0.707, 1.707).
    EXPECT_NEAR(half.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(half.y, 1 + std::sqrt(0.5f), 1e-4f);
    // Step: the root holds its first key until the second one's time.
    EXPECT_NEAR(Skinned(m, mesh, 0, lift, 0.49f).y, 0, 1e-5f);
    // The second key counts from its own time on, not only after it.
    EXPECT_NEAR(Skinned(m, mesh, 0, lift, 0.5f).y, 0.5f, 1e-5f);
    // Vertex 2 hangs on Arm, which follows its parent Root: 2 + 0.5. The time is past the last
    // key, whose value is held.
    EXPECT_NEAR(Skinned(m, mesh, 2, lift, 0.75f).y, 2.5f, 1e-5f);

    // The material, and its picture written beside the model under the model's name.
    ASSERT_GE(mesh.material, 0);
    const eng::ModelMaterial& mat = m.materials[static_cast<std::size_t>(mesh.material)];
    EXPECT_EQ(mat.baseColor, (eng::Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(mat.alphaMode, eng::ModelMaterial::AlphaMode::Mask);
    EXPECT_FLOAT_EQ(mat.alphaCutoff, 0.25f);
    EXPECT_TRUE(mat.doubleSided);
    EXPECT_EQ(mat.texture, "hero_skin.png");
    // The two directions are given different modes in the file, so an importer that swapped them
    // would be caught.
    EXPECT_EQ(mat.wrapU, eng::ModelMaterial::Wrap::Clamp);
    EXPECT_EQ(mat.wrapV, eng::ModelMaterial::Wrap::Repeat);
    EXPECT_EQ(mat.filter, eng::ModelMaterial::Filter::Nearest);
    EXPECT_EQ(ReadFile(dir.path() / "hero_skin.png"), picture);
}

// Each case spoils one thing in a sound strip, so the reason in the message can only come from
// that change.
TEST_F(ModelImportTest, BrokenFilesAreRefusedNamingTheFileAndTheFault) {
    const float nan = std::nanf("");
    // The change receives the strip and the document already made from it. A case that edits the
    // strip must build the document again; one that edits only the JSON leaves the strip alone.
    struct Case {
        const char* what;
        std::function<void(Strip&, json&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"an index past the vertices",
         [](Strip& s, json& d) {
             // Entry 4 of the index list, not vertex 4: it becomes 9 where the four vertices allow
             // 0 to 3. The message gives both numbers.
             s.indices[4] = 9;
             d = s.Document();
         },
         "index 4 is 9, out of range"},
        {"a missing buffer",
         [](Strip& s, json& d) {
             s.bufferUri = "missing.bin";
             d = s.Document();
         },
         "missing.bin"},
        {"a position not a number",
         [nan](Strip& s, json& d) {
             // The height of vertex 1. The value travels inside the base64 buffer, since JSON has
             // no way to write a NaN as a number.
             s.positions[4] = nan;
             d = s.Document();
         },
         "not finite"},
        {"a node its own ancestor", [](Strip&, json& d) { d["nodes"][1]["children"] = {0}; },
         "its own ancestor"},
        {"a node its own child",
         [](Strip&, json& d) {
             // Node 0 lists itself beside its proper child, the shortest possible cycle. The case
             // before closes a longer one, from Root to Arm and back to Root.
             d["nodes"][0]["children"] = {0, 1};
         },
         "its own ancestor"},
        {"a child that is no node", [](Strip&, json& d) { d["nodes"][0]["children"] = {7}; }, "child 7"},
        {"a missing picture", [](Strip&, json& d) { d["images"][0]["uri"] = "gone.png"; }, "gone.png"},
    };
    for (const Case& c : cases) {
        Strip strip;
        json doc = strip.Document();
        c.change(strip, doc);
        auto result = Import(doc, "broken.gltf");
        // Exactly 1 is asked for, so a tool that ends with some other failing code does not pass
        // as having refused the file.
        EXPECT_EQ(result.code, 1) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find("broken.gltf"), std::string::npos) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.what << "\n" << result.err;
    }
}

TEST_F(ModelImportTest, ObjImportsToo) {
    // One triangle without normals or a material. Face corners in an OBJ count from 1, so "f 1 2
    // 3" names all three vertices.
    WriteFile(dir.path() / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    auto result = RunTool({Built("tools/vorpack/vorpack"), "model", (dir.path() / "tri.obj").string(),
                           "--out", (dir.path() / "hero.vmodel").string()});
    ASSERT_EQ(result.code, 0) << result.err;
    const eng::ModelData m = Read();
    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].positions.size(), 3u);
    EXPECT_FLOAT_EQ(m.meshes[0].positions[1].x, -1);
    EXPECT_FALSE(m.meshes[0].skinned());
    // The file has no normals, so these three were made during the import.
    EXPECT_EQ(m.meshes[0].normals.size(), 3u);
}

// game.json names a bundle's models like its other sources; the bundle carries the model and its
// picture, which the client reads; a broken model stops the publish naming it.
TEST(ModelPublish, ABundlesModelsArePackedForTheClient) {
    tools_test::SampleGame game;
    // The model and its picture go into the same folder because the glTF names the picture
    // relative to itself.
    game.Write("models/hero.gltf", Strip{}.Document().dump());
    const std::string picture = ReadFile(tools_test::SourceDir() / "docs/pictures/tiles.png");
    game.Write("models/skin.png", picture);
    json description = json::parse(ReadFile(game.game() / "game.json"));
    // The key "hero.vmodel" is the name inside the bundle and the value its source in the game
    // folder. The picture is not listed; it comes along through the material.
    description["bundles"].push_back(
        {{"name", "model_hero"}, {"type", "model"}, {"models", {{"hero.vmodel", "models/hero.gltf"}}}});
    game.Write("game.json", description.dump());
    auto result = game.Publish();
    ASSERT_EQ(result.code, 0) << result.err;
    auto bundle = eng::AssetBundle::LoadFromFile(game.server() / "cdn/a/model_hero");
    ASSERT_TRUE(bundle);
    // The asset is asked for without its extension.
    auto model = bundle->LoadAsset<eng::ModelAsset>("hero");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->model()->clips.size(), 2u);
    EXPECT_TRUE(bundle->Contains("hero_skin.png"));
    bundle->Unload(true);

    json broken = Strip{}.Document();
    // Arm takes Root as its child while Root still has Arm, so the walk from node 0 comes back to
    // node 0.
    broken["nodes"][1]["children"] = {0};
    game.Write("models/hero.gltf", broken.dump());
    result = game.Publish();
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("hero.gltf: node 0 is its own ancestor"), std::string::npos) << result.err;
}

}  // namespace
