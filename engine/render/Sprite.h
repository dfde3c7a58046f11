// Sprites: a region of a texture with a pivot and a size in world units (pixels per unit).
// SVG sprites keep their source and are rasterised at the size the camera shows them: the draw
// path asks for the on-screen scale and the sprite moves to a larger raster when it needs one.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// Insets of a nine-slice picture from its left, bottom, right and top edges, in sprite pixels
// (document pixels for SVG): a sliced image keeps the corners they cut off at their own size
// and stretches what lies between them.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

class Sprite : public std::enable_shared_from_this<Sprite> {
public:
    // --- Making sprites ---
    // rect is in texture pixels from the top-left corner; pivot is normalised, (0,0) the
    // bottom-left corner and (0.5,0.5) the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100);
    // An SVG file (content-relative or absolute); one document pixel is 1/pixelsPerUnit world
    // units. The first raster suits the current screen (see SetScreenPixelsPerUnit), or is made
    // at `rasterScale` texture pixels per document pixel when the caller knows the size it is
    // drawn at (a backdrop stretched over the view, a picture in a box): no raster is made only
    // to be replaced. Made so by a scene's prepare step, it is what a sprite of the same file in
    // the scene's build starts from when that asks for no more.
    static std::shared_ptr<Sprite> FromSvgFile(const std::string& path, float pixelsPerUnit = 100,
                                               Vector2 pivot = {0.5f, 0.5f}, float rasterScale = 0);
    // An SVG panel (flat middle, rounded border) drawn nine-sliced: its raster holds only the
    // corners and edges `border` cuts off, exactly as the whole raster has them, and a few
    // texels of the middle, so a large panel costs the memory of its borders.
    static std::shared_ptr<Sprite> FromSvgFileSliced(const std::string& path, SpriteBorder border,
                                                     float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f},
                                                     float rasterScale = 0);
    static std::shared_ptr<Sprite> FromImageFile(const std::string& path, float pixelsPerUnit = 100,
                                                 Vector2 pivot = {0.5f, 0.5f});

    // --- Art made on first need ---
    // An SVG sprite (sliced by `slicedBorder` when given, as FromSvgFileSliced) whose shape is
    // read from the file alone: size, pivot and borders are what the raster will give, so
    // layout and hit rectangles are right before it exists. It holds no pixels until
    // MakeRaster; before then it answers hits by its rectangle and must not be shown.
    static std::shared_ptr<Sprite> FromSvgFileOnDemand(const std::string& path, const SpriteBorder* slicedBorder = nullptr,
                                                       float pixelsPerUnit = 100, Vector2 pivot = {0.5f, 0.5f});
    // Makes the raster FromSvgFile (or FromSvgFileSliced) would have started with: at once in
    // deterministic runs and off the main thread, otherwise on the background rasteriser, when
    // rasterReady turns true on the main thread. Asking again does nothing.
    void MakeRaster();
    bool rasterReady() const;   // true for every sprite not made on demand, and for a failed raster
    // Lets go of an SVG sprite's raster (a picture far from view), back to its shape alone as
    // FromSvgFileOnDemand made it; MakeRaster makes it again, and a raster still on its way
    // when it is let go of is not applied. Nothing for bitmaps or sprites not yet made.
    void ReleaseRaster();

    // --- Preparing art during a scene load (worker thread) ---
    // Rasterises the SVG files at the size FromSvgFile will ask for, spread over a few threads,
    // so the scene's build step finds them in the cache:
    //   SceneDefinition{2, "DigGame", [] { Sprite::PrepareSvgFiles({"art/earth.svg", ...}); }, Build}
    static void PrepareSvgFiles(const std::vector<std::string>& paths, float pixelsPerUnit = 100);
    // Work queued on the background rasteriser, which runs its jobs one at a time in order
    // (larger rasters, pictures made on demand).
    static void QueueOnRasteriser(std::function<void()> job);
    static float RasterScaleFor(float pixelsPerUnit);   // texture pixels per document pixel

    // Screen pixels per world unit of the main camera (the platform updates it when the
    // window changes); SVG sprites rasterise against it.
    static void SetScreenPixelsPerUnit(float v);
    static float screenPixelsPerUnit();

    // --- Shape ---
    const std::string& name() const { return name_; }
    Rect rect() const { return rect_; }              // source pixels (document pixels for SVG)
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vector2 size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }  // world units
    // Corners in local units around the pivot: min (bottom-left) and max (top-right).
    Vector2 localMin() const { return {-pivot_.x * size().x, -pivot_.y * size().y}; }
    Vector2 localMax() const { return {(1 - pivot_.x) * size().x, (1 - pivot_.y) * size().y}; }
    bool isSvg() const { return !svgPath_.empty(); }

    // --- Nine-slice borders ---
    // In sprite pixels; a sliced SVG's are rounded out to whole texels of its raster.
    SpriteBorder border() const;
    void SetBorder(SpriteBorder b);   // bitmap sprites (an SVG one is sliced by FromSvgFileSliced)
    bool hasBorder() const;
    bool sliced() const { return sliced_; }   // an SVG whose raster holds its borders only
    // The middle piece's texture coordinates (left, top, right, bottom), inside uv().
    void innerUv(float& u0, float& v0, float& u1, float& v1) const;

    // --- Pixels ---
    std::shared_ptr<Texture> texture() const;
    // The sprite's region as texture coordinates (0..1 of its texture): left, top, right, bottom.
    void uv(float& u0, float& v0, float& u1, float& v1) const;
    // Asks for a raster that shows `screenPixelsPerWorldUnit` pixels per world unit without
    // blur; SVG sprites re-rasterise (at most upwards, in buckets). No effect on bitmaps.
    void RequestScreenScale(float screenPixelsPerWorldUnit);

    // Convex outline of the visible pixels (alpha above half) in local units around the pivot,
    // counter-clockwise; used by sprite masks. Empty for a fully transparent sprite.
    const std::vector<Vector2>& outline() const;

    Sprite() = default;

private:
    std::string name_;
    Rect rect_;                    // in source pixels
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100;
    std::string svgPath_;          // set for SVG sprites
    mutable std::mutex mutex_;
    std::shared_ptr<Texture> texture_;
    float rasterScale_ = 1;        // texture pixels per source pixel
    bool rasterPending_ = false;
    bool sliced_ = false;          // the raster holds only the borders (FromSvgFileSliced)
    bool unmade_ = false;          // made on demand, raster not up yet
    bool making_ = false;          // its raster was asked for
    unsigned rasterAsks_ = 0;      // MakeRaster calls; a raster asked for before a release is dropped
    SpriteBorder askedBorder_;     // sliced SVG: the insets asked for, document pixels
    SpriteBorder border_;          // sprite pixels
    SpriteBorder texelBorder_;     // texels of texture_
    void ApplySliced(const SlicedRaster& raster);
    void RequestSlicedScale(float bucket);
    // The placeholder square a file that cannot be drawn gives, and an SVG sprite of a dw x dh
    // document with no raster yet: the two shapes the SVG factories start from.
    static std::shared_ptr<Sprite> PlaceholderFor(const std::string& path, std::shared_ptr<Texture> placeholder,
                                                  float pixelsPerUnit, Vector2 pivot);
    static std::shared_ptr<Sprite> SvgShell(const std::string& path, float dw, float dh, float pixelsPerUnit, Vector2 pivot);
    mutable std::vector<Vector2> outline_;
    mutable bool outlineDone_ = false;
};

}  // namespace engine
