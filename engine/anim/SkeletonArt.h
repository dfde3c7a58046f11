// The pictures of a puppet: every slot's SVG element rasterised once into one atlas, with the
// quad each one covers in its bone's space. Shared by every puppet of a species, so a crowd of
// puppets draws from one texture.
//
// Index
//   PartQuad        a slot's picture: a convex polygon (up to 8 corners) hugging the part's
//                   pixels, in bone-local units, with its atlas coordinates
//   SkeletonArt     Build (measure + rasterise an SVG's parts), the atlas pixels, quads by slot
//   PuppetAsset     data + art loaded together by name from content/puppets (cached)
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/core/ReleaseQueue.h"

namespace engine {

class Texture;

// The polygon is the part's box with its four corners cut along the diagonals where the
// picture leaves them empty, so a round part costs the software renderer little more than
// its own pixels.
struct PartQuad {
    static constexpr int kMaxCorners = 8;
    bool visible = false;     // false: the slot draws nothing
    int count = 0;            // corners in use (3..8), clockwise as seen on screen
    Vector2 corners[kMaxCorners];  // bone-local, world units
    Vector2 uv[kMaxCorners];       // atlas coordinates (0..1, v down) of the same corners
};

class SkeletonArt {
public:
    // Measures every slot's element in `svgText` and rasterises it at `pixelsPerWorld` pixels
    // per world unit (the atlas side is capped at 4096; the scale drops to fit). Parts that are
    // missing from the art are logged and left invisible. Returns null when the SVG is unreadable.
    static std::shared_ptr<SkeletonArt> Build(const SkeletonData& data, const std::string& svgText,
                                              float pixelsPerWorld, std::string* error = nullptr);
    // Quads from the slots' "rect" fields only, with no pixels (tests, tools without art).
    static std::shared_ptr<SkeletonArt> FromRects(const SkeletonData& data);

    int width = 0, height = 0;                // atlas size in pixels
    float pixelsPerWorld = 0;                 // the scale the atlas was drawn at
    std::vector<std::uint8_t> pixels;         // RGBA, premultiplied alpha, rows top to bottom
    std::vector<PartQuad> quads;              // by slot index
    std::uint64_t id = 0;                     // unique per build

    // Skeleton-space bounds of the setup pose's visible quads.
    Rect setupBounds;

    // What the renderers make from the pixels when first drawn (smaller levels of the atlas, its
    // device texture), kept with the art and gone with it.
    struct Derived {
        std::mutex mutex;
        std::vector<std::uint8_t> levels[2];   // every 2nd and 4th texel, in the screen's byte order
        std::shared_ptr<Texture> texture;
    };
    std::shared_ptr<Derived> derived = std::make_shared<Derived>();
};

struct PuppetAsset {
    std::shared_ptr<const SkeletonData> data;
    std::shared_ptr<const SkeletonArt> art;
    explicit operator bool() const { return data && art; }
};

class PuppetLibrary {
public:
    // --- Loading (any thread; built once per name and kept) ---
    // content/puppets/<name>.json and its art file. Failures are logged once; the result is empty.
    // The atlas suits the current screen (see SetPixelsPerWorld); made again only if the screen
    // has grown since.
    static PuppetAsset Load(const std::string& name);
    // While one lives, puppets loaded on its thread are drawn at most `scale` of the size the
    // full atlas is made for (a scene showing them small): their atlases are made that much
    // smaller, unless a large enough one is already kept. Scopes on one thread nest.
    class SmallerAtlases {
    public:
        explicit SmallerAtlases(float scale);
        ~SmallerAtlases();
        SmallerAtlases(const SmallerAtlases&) = delete;
        SmallerAtlases& operator=(const SmallerAtlases&) = delete;
    private:
        float previous_;
    };
    // Atlas pixels a world unit on a screen 1080 rows high (108 a unit), default 160; smaller
    // screens take proportionally fewer.
    static void SetPixelsPerWorld(float ppw);
    // Lets go of the puppets nothing else holds (a scene that used them has gone); a failure is
    // still remembered, so it is reported once.
    static void Trim(Release how = Release::Now);
    static float pixelsPerWorld();
    static void Clear();
};

}  // namespace engine
