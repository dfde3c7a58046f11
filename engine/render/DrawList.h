// The batching path every renderer draws through. Submitted triangles go into the current batch;
// a batch is sent to the device (one SDL_RenderGeometry call) only when the next triangles need
// another device texture, so sprites that share an atlas page cost one draw call together.
//
// Positions are in the space of the current view (world units for cameras, canvas space for
// screen-space canvases); texture coordinates are in the texture's own 0..1 space, top-left
// origin (the list maps them into atlas pages).
//
// On SDL's software renderer, textured triangles too big for its fixed-point rasteriser are
// cut into smaller ones (positions, uvs and colours interpolated); sprite-sized ones and
// upright one-colour quads (which it copies as rectangles) go through untouched.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Texture;
class Sprite;
struct RasterTarget;

struct DrawVertex {
    Vector2 position;
    Vector2 uv;     // 0..1 of the texture, (0,0) its top-left
    Color color;    // multiplies the texture (straight alpha)
};

enum class SpriteMaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

// Whole screen pixels, x1 and y1 exclusive, origin top-left.
struct PixelRect { int x0, y0, x1, y1; };

class DrawList {
public:
    // --- Submitting ---
    // Triangles with an index list (three indices a triangle). A null texture draws flat colour.
    void Triangles(Texture* texture, const DrawVertex* vertices, int vertexCount, const int* indices, int indexCount);
    // One quad; corners bottom-left, bottom-right, top-right, top-left; uv rect (u0,v0) top-left.
    void Quad(Texture* texture, const Vector2 corners[4], float u0, float v0, float u1, float v1, Color color);
    // A sprite through a local-to-world matrix, with flips.
    void SpriteQuad(const Sprite& sprite, const Matrix4x4& localToWorld, Color color, bool flipX = false, bool flipY = false);
    // A flat rectangle (debug overlays, fades).
    void Rectangle(Vector2 min, Vector2 max, Color color);

    // --- State the pipeline sets around each renderer ---
    float pixelsPerUnit() const { return ppu_; }   // screen pixels per unit of the current view
    Color tint() const { return tint_; }             // multiplies every vertex colour (group alpha)
    void SetTint(Color c) { tint_ = c; }

    // --- Driving (render pipeline) ---
    void Begin(SDL_Renderer* renderer, int screenWidth, int screenHeight);
    // View: maps view space to screen pixels with origin bottom-left; sx = x*scale + offsetX.
    void SetView(float scale, float offsetX, float offsetY);
    // Clip the next submissions against convex polygons in view space (the sprite masks).
    void SetMask(SpriteMaskInteraction mode, const std::vector<std::vector<Vector2>>* polygons);
    // An extra scale about a point applied before the view (a pressed button's squash).
    void SetPreScale(float scale, Vector2 about) { preScale_ = scale; preAbout_ = about; }
    // The next quads are pieces of one picture (a sliced image): on the software renderer they
    // take the texels the whole picture would, whatever their size or wherever their texels are
    // kept, instead of SDL's own scaling, which picks its nearest texels a rounding apart.
    void SetPieces(bool pieces) { pieces_ = pieces; }
    // Pixels a later opaque picture is sure to overwrite (software renderer): submissions lying
    // wholly inside them are left out, as they could not change a pixel. Null: draw everything.
    void SetHidden(const PixelRect* rects, int count) { hidden_ = rects; hiddenCount_ = rects ? count : 0; }
    float preScale() const { return preScale_; }
    Vector2 preScaleAbout() const { return preAbout_; }
    void Flush();
    void End();
    int drawCalls() const { return drawCalls_; }
    int triangles() const { return triangles_; }
    // Screen pixels the frame's triangles cover, overdraw included and clipped to the screen:
    // the software renderer's load, and what its benchmarks hold against a plain blit.
    double coveredPixels() const { return covered_; }

    // --- Drawing beside the list (a renderer that rasterises on the CPU itself) ---
    SDL_Renderer* device() const { return renderer_; }
    bool masked() const { return maskMode_ != SpriteMaskInteraction::None && masks_; }
    bool snapsToPixels() const { return snap_; }
    // View space to screen pixels (origin top-left, y down), exactly where the list puts a vertex.
    Vector2 ToScreen(Vector2 p) const;
    // A screen triangle drawn beside the list: counted in triangles() and coveredPixels().
    void CountDrawn(const float* a, const float* b, const float* c);

private:
    struct OutVertex { float x, y; std::uint32_t rgba; float u, v; };
    void Emit(Texture* texture, const DrawVertex* v, int vertexCount, const int* indices, int indexCount);
    void EmitVertices(const DrawVertex* v, int vertexCount, const int* indices, int indexCount);
    int SplitDepth(const DrawVertex* v, int vertexCount, const int* indices, int indexCount) const;
    void EmitClipped(SDL_Texture* tex, const DrawVertex& a, const DrawVertex& b, const DrawVertex& c);
    void EmitPolygon(const DrawVertex* poly, int n);
    void PushTriangle(int a, int b, int c);
    void Widen(std::vector<DrawVertex>& poly, const std::vector<DrawVertex>& tri) const;
    void Switch(SDL_Texture* tex);
    bool Hidden(const DrawVertex* v, int vertexCount) const;
    // `box` less the hidden rectangles, into visible_; false when none of them touches it.
    bool VisibleParts(PixelRect box);
    bool DrawFlat(const DrawVertex* v, int vertexCount, const int* indices, int indexCount);
    bool DrawTurned(SDL_Texture* tex, const DrawVertex* v, int vertexCount, const int* indices, int indexCount);
    struct Band { int x, y, w, h; };   // screen pixels
    // `texels` the picture's part of its texture: first and last column, first and last row.
    void DrawTurnedInto(const RasterTarget& target, const std::uint8_t* src, int srcPitch, const void* triangles,
                        bool scaledOnly, const std::uint32_t* colour, Band box, const int texels[4]);
    void CountTurned(const int* sx, const int* sy, const int* indices, int indexCount);

    SDL_Renderer* renderer_ = nullptr;
    int height_ = 0;
    float scale_ = 1, offX_ = 0, offY_ = 0, ppu_ = 1;
    Color tint_{1, 1, 1, 1};
    float preScale_ = 1;
    Vector2 preAbout_{0, 0};
    SpriteMaskInteraction maskMode_ = SpriteMaskInteraction::None;
    const std::vector<std::vector<Vector2>>* masks_ = nullptr;
    SDL_Texture* current_ = nullptr;
    bool hasBatch_ = false;
    float bu0_ = 0, bv0_ = 0, bus_ = 1, bvs_ = 1;   // uv mapping of the texture being submitted
    std::vector<float> xy_, uv_;
    std::vector<std::uint32_t> col_;
    std::vector<int> idx_;
    std::vector<DrawVertex> scratch_, scratch2_, split_;
    std::vector<int> splitIdx_, fan_;
    int texSide_ = 0;   // software renderer: the longer side of the device texture, in texels
    int drawCalls_ = 0, triangles_ = 0;
    int width_ = 0;
    double covered_ = 0;
    bool snap_ = false;   // software renderer: whole-pixel positions
    bool pieces_ = false;
    const PixelRect* hidden_ = nullptr;
    int hiddenCount_ = 0;
    std::vector<PixelRect> visible_, cutFrom_;
    bool skipping_ = false;   // a hidden quad only leaves its snapped corners behind
    // Software renderer: large turned pictures are drawn into this and copied from it in bands.
    SDL_Texture* turned_ = nullptr;
    int turnedW_ = 0, turnedH_ = 0;
    std::uint64_t turnedDevice_ = 0;
    bool turnedUsed_ = false;
    struct Span { int x0, x1; };   // a row's covered pixels, x1 exclusive
    std::vector<Span> spans_;
    std::vector<Band> bands_;
    std::vector<int> columns_;   // texel column of each screen column, for scaled upright pictures
    std::vector<int> rows_;      // ... and texel row of each screen row
    struct Corner { float x, y; int px, py; };
    std::vector<Corner> corners_;   // this frame's turned corners, as snapped
};

}  // namespace engine
