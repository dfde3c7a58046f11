// Puppet format, posing, animation sampling and the SVG part atlas.
#include <gtest/gtest.h>

#include "engine/anim/Puppet.h"
#include "engine/anim/PuppetSnapshot.h"
#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonArt.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// An arm: shoulder at art (100, 100), elbow 50 art units to the right (0.5 world units),
// the upper arm turned 90 degrees in its setup pose.
const char* kArm = R"({
  "name": "arm", "unitsPerWorld": 100, "origin": [100, 200],
  "bones": [
    {"name": "root"},
    {"name": "upper", "parent": "root", "pivot": [100, 100], "rotation": 90},
    {"name": "lower", "parent": "upper", "pivot": [100, 50]}
  ],
  "slots": [
    {"name": "upper_Part1", "bone": "upper", "rect": [90, 50, 20, 50]},
    {"name": "lid", "bone": "lower", "rect": [90, 30, 20, 20], "alpha": 0}
  ],
  "animations": {
    "swing": {"bones": {"upper": {"rotate": [[0, 0], [1, 90, "smooth"], [2, 0, "step"], [3, 40]]}}},
    "lift": {"bones": {"lower": {"translate": [[0, 0, 0], [1, 10, -20]], "scale": [[0, 1, 1], [1, 2, 0.5]]}}},
    "blink": {"duration": 1, "slots": {"lid": {"color": [[0, "#FFFFFF00", "step"], [0.5, "#FF000080"]]}}}
  }
})";

SkeletonData Arm() {
    std::string err;
    auto d = SkeletonData::FromJson(kArm, &err);
    EXPECT_TRUE(d) << err;
    return d ? *d : SkeletonData{};
}

void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace

TEST(SkeletonTest, PivotsBecomeLocalOffsetsUnderRotatedParents) {
    auto data = std::make_shared<SkeletonData>(Arm());
    Skeleton sk(data);
    // Art (100, 100) is one unit above the origin; art (100, 50) another half unit up.
    ExpectNear(sk.bones()[1].world.Apply({0, 0}), {0, 1});
    ExpectNear(sk.bones()[2].world.Apply({0, 0}), {0, 1.5f});
    // The lower bone inherits the parent's 90 degrees: its local x axis points up.
    ExpectNear(sk.bones()[2].world.Apply({1, 0}), {0, 2.5f});

    // Turning the shoulder swings the elbow around it (counter-clockwise).
    sk.FindBone("upper")->rotation += 90;
    sk.UpdateWorldTransform();
    ExpectNear(sk.bones()[2].world.Apply({0, 0}), {-0.5f, 1});
}

TEST(SkeletonTest, KeysSampleLinearSmoothAndStepAndHoldAtTheEnds) {
    auto data = std::make_shared<SkeletonData>(Arm());
    Skeleton sk(data);
    struct Case { float time; bool loop; float rotation; };
    const Case cases[] = {
        {-1, false, 0},            // before the first key
        {0.5f, false, 45},         // linear segment
        {1.25f, false, 90 - 90 * 0.15625f},  // smooth: 3t^2 - 2t^3 at t = 0.25
        {2.5f, false, 0},          // step holds the key's value
        {3, false, 40}, {9, false, 40},      // held at the end
        {3.5f, true, 45},          // looping wraps into the 3 s duration
    };
    for (const Case& c : cases) {
        sk.ResetPose();
        sk.Apply("swing", c.time, c.loop);
        EXPECT_NEAR(sk.FindBone("upper")->rotation - 90, c.rotation, 1e-3f) << "time " << c.time;
    }
}

TEST(SkeletonTest, WeightedAnimationsAddUpToABlendOfPoses) {
    auto data = std::make_shared<SkeletonData>(Arm());
    Skeleton sk(data);
    sk.Apply("lift", 1, false, 0.5f);
    const Bone& lower = *sk.FindBone("lower");
    const BoneData& rest = *lower.data;
    // Art units: 10 right, 20 up, at half weight.
    EXPECT_NEAR(lower.x - rest.x, 0.05f, 1e-5f);
    EXPECT_NEAR(lower.y - rest.y, 0.10f, 1e-5f);
    EXPECT_NEAR(lower.scaleX, 1.5f, 1e-5f);
    EXPECT_NEAR(lower.scaleY, 0.75f, 1e-5f);
    // A new pose starts from the rest pose again; painted tints survive it.
    sk.FindSlot("upper_Part1")->color = Color(1, 0, 0, 1);
    sk.ResetPose();
    EXPECT_EQ(lower.x, rest.x);
    EXPECT_EQ(sk.FindSlot("upper_Part1")->color, Color(1, 0, 0, 1));
}

TEST(SkeletonTest, SlotColourKeysOpenAHiddenLidAndMultiplyTheTint) {
    auto data = std::make_shared<SkeletonData>(Arm());
    Skeleton sk(data);
    Slot& lid = *sk.FindSlot("lid");
    lid.color = Color(0.5f, 1, 1, 1);
    EXPECT_EQ(lid.FinalColor().a, 0);  // hidden at rest
    sk.Apply("blink", 0.25f, false);
    EXPECT_EQ(lid.FinalColor().a, 0);  // a step key holds until the next one
    sk.ResetPose();
    sk.Apply("blink", 0.75f, false);
    Color c = lid.FinalColor();
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-3f);  // the key's alpha
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);          // tint x key
    EXPECT_NEAR(c.g, 0.0f, 1e-4f);
}

TEST(SkeletonTest, BrokenFilesSayWhatToFix) {
    struct Case { const char* json; const char* message; };
    const Case cases[] = {
        {"{", "not a JSON object"},
        {R"({"bones": []})", "at least one bone"},
        {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})", "parent must be listed before"},
        {R"({"bones": [{"name": "a"}, {"name": "b"}]})", "only the first bone may be the root"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "not a bone of this puppet"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[0, 1, "bouncy"]]}}}}})", "unknown curve"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[1, 0], [0, 1]]}}}}})", "must not go backwards"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "blue-ish"}]})", "must be a colour"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(SkeletonData::FromJson(c.json, &err)) << c.json;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // An animation naming a missing bone is skipped with a warning, the puppet still loads.
    LogCapture log;
    auto d = SkeletonData::FromJson(R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"zz": {"rotate": [[0, 1]]}}}}})");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->FindAnimation("x")->bones.empty());
    EXPECT_TRUE(log.Contains("\"zz\""));
}

// Two white parts, one light grey: each part lands in the atlas once and a tinted draw shows
// the painted colour true on white and darker on grey.
TEST(SkeletonArtTest, PartsAreMeasuredRasterisedOnceAndTintedByMultiplying) {
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
      <rect id="white" x="20" y="100" width="60" height="60" fill="#FFFFFF"/>
      <rect id="grey" x="120" y="100" width="60" height="60" fill="#808080"/>
    </svg>)";
    auto data = SkeletonData::FromJson(R"({
      "name": "blocks", "unitsPerWorld": 100, "origin": [100, 200],
      "bones": [{"name": "root"}, {"name": "turned", "parent": "root", "pivot": [150, 130], "rotation": 30}],
      "slots": [{"name": "a_Part1", "bone": "root", "part": "white"},
                {"name": "b_Part1", "bone": "turned", "part": "grey"},
                {"name": "c", "bone": "root", "part": "white"},
                {"name": "missing", "bone": "root", "part": "nope"}]})");
    ASSERT_TRUE(data);
    LogCapture log;
    auto art = SkeletonArt::Build(*data, svg, 100);
    ASSERT_TRUE(art);
    EXPECT_TRUE(log.Contains("\"nope\""));
    EXPECT_FALSE(art->quads[3].visible);
    // Shared parts share atlas cells.
    EXPECT_EQ(art->quads[0].uv[0].x, art->quads[2].uv[0].x);

    auto shared = std::make_shared<const SkeletonData>(*data);
    Puppet p;
    p.SetAsset({shared, art});
    for (const char* s : {"a_Part1", "b_Part1"}) p.skeleton()->FindSlot(s)->color = Color(1, 0, 0, 1);
    p.skeleton()->FindSlot("c")->color = Color(1, 1, 1, 0);  // transparent: skipped
    // In the setup pose a rotated bone still draws its part where the art put it.
    PuppetMesh mesh;
    p.AppendMesh(Affine2{}, mesh);
    EXPECT_EQ(mesh.indices.size(), 12u);
    RgbaImage img(200, 200);
    DrawPuppetMesh(img, mesh, Affine2{100, 0, 0, -100, 100, 200});  // back to art pixels
    Color white = img.At(50, 130), grey = img.At(150, 130), outside = img.At(100, 50);
    EXPECT_NEAR(white.r, 1, 0.02f);
    EXPECT_NEAR(white.g, 0, 0.02f);
    EXPECT_NEAR(grey.r, 0.5f, 0.03f);
    EXPECT_NEAR(grey.g, 0, 0.02f);
    EXPECT_EQ(outside.a, 0);
}
