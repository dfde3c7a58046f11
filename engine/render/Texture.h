// Textures: pixels the renderer can draw, made from SVG art, PNG/JPEG files or downloaded
// bytes, plus the cache that keeps rasterised art between scenes.
//
// Index
//   Texture       FromSvgFile, FromSvgString, FromImageFile, FromBytes, Create (CPU-updated)
//   Limits        kMaxSide (pixels a side), kMaxBytes (source size)
//   TextureCache  Svg (rasterise once per size bucket), Image, Prepare* for scene prepare steps
//
// Bad input (truncated, wrong type, too big) never throws or crashes: the call logs an error
// naming the source and returns the shared placeholder (a magenta/white checker).
//
// Threads: every factory may run on a worker thread (scene prepare steps); only drawing and
// GPU uploads happen on the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/ReleaseQueue.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture {
public:
    static constexpr int kMaxSide = 4096;                    // pixels, either side
    static constexpr std::size_t kMaxBytes = 16u << 20;      // source bytes (file or download)

    // --- Making textures (all return a usable texture; on failure the placeholder) ---
    // SVG rasterised to widthPx x heightPx; 0 for either keeps the document's aspect ratio,
    // both 0 uses the document's own size.
    static std::shared_ptr<Texture> FromSvgFile(const std::string& path, int widthPx = 0, int heightPx = 0);
    static std::shared_ptr<Texture> FromSvgString(std::string_view svg, int widthPx = 0, int heightPx = 0,
                                                  const std::string& name = "svg");
    static std::shared_ptr<Texture> FromImageFile(const std::string& path);   // PNG or JPEG
    static std::shared_ptr<Texture> FromBytes(const void* data, std::size_t size, const std::string& name = "bytes");
    // A blank (transparent) texture whose pixels the caller writes. Dynamic ones are updated
    // often (scratch surfaces) and keep a device texture of their own; static ones join the atlas.
    static std::shared_ptr<Texture> Create(int width, int height, const std::string& name = "dynamic", bool dynamic = true);
    static std::shared_ptr<Texture> Placeholder();

    // An SVG document's own size in pixels; false (logged) when it cannot be parsed.
    static bool SvgSize(std::string_view svg, float& width, float& height, const std::string& name = "svg");

    // --- Reading ---
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }

    // --- Pixels (CPU copy, straight alpha, one uint32 per pixel 0xAARRGGBB) ---
    // Cached SVG art drops its CPU copy once the device holds it; reading the pixels again
    // rasterises the source anew (rare: masks' outlines, a new device).
    const std::uint32_t* pixels() const;
    std::uint32_t* mutablePixels();   // the caller writes: this texture keeps its CPU copy
    std::uint32_t GetPixel(int x, int y) const;                // y down from the top row; 0 outside
    void SetPixel(int x, int y, std::uint32_t argb);
    // Tells the renderer which pixels changed since the last draw (whole texture by default).
    void MarkDirty();
    void MarkDirty(int x, int y, int w, int h);
    // Textures updated often stay out of the shared atlas pages.
    bool dynamic() const { return dynamic_; }
    std::size_t cpuBytes() const { return released_ ? 0 : pixels_.size() * sizeof(std::uint32_t); }
    // Memory reports: CPU pixel bytes of every live texture, cached or not, and the bytes the
    // device holds for them (atlas pages included; plain heap on the software renderer).
    static std::size_t liveBytes();
    static std::size_t deviceBytes();

    // --- Device side (main thread; used by the draw path) ---
    struct Binding {
        SDL_Texture* texture = nullptr;  // what to draw with
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // where this texture sits in it
    };
    Binding Bind(SDL_Renderer* renderer);

    Texture(int width, int height, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

private:
    friend class TextureAtlas;
    int width_ = 0, height_ = 0;
    std::string name_;
    void RestorePixels() const;
    void ReleasePixels();
    friend class TextureCache;
    mutable std::vector<std::uint32_t> pixels_;
    std::string source_;               // SVG file the pixels can be made again from
    // A raster of an SVG's borders (TextureCache::SlicedSvg) is made again as that: the whole
    // raster's width and height, then the borders' texels (left, bottom, right, top) and the
    // middle's (across, down). Empty for a whole raster.
    std::vector<int> slices_;
    bool releasable_ = false;
    mutable std::atomic<bool> released_{false};
    mutable std::mutex pixelMutex_;
    bool placeholder_ = false;
    bool dynamic_ = false;
    // Device state.
    SDL_Texture* own_ = nullptr;       // a texture of its own (large or dynamic)
    // A dynamic texture on the software renderer keeps its pixels in the device's copy (plain
    // memory there) instead of in pixels_: one copy instead of two.
    std::uint32_t* shared_ = nullptr;
    std::atomic<bool> bound_{false};   // ever drawn: read by load workers
    void Share(SDL_Renderer* renderer);
    void Unshare(bool deviceAlive);
    friend void UnshareDevicePixels();
    std::uint64_t device_ = 0;         // which renderer own_/atlas slot belong to
    int atlasPage_ = -1;
    int atlasX_ = 0, atlasY_ = 0;
    bool dirty_ = true;
    int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0;
};

// The corners and edges of an SVG raster, for nine-slice drawing (TextureCache::SlicedSvg).
struct SlicedRaster {
    std::shared_ptr<Texture> texture;                 // the placeholder when the file cannot be drawn
    float left = 0, bottom = 0, right = 0, top = 0;   // the borders in its texels
    float scaleX = 1, scaleY = 1;                     // texels per document pixel
};

// Rasterised art and decoded images shared by name. Thread-safe.
class TextureCache {
public:
    // SVG file (absolute, or relative to the content folder) rasterised so that one document
    // pixel covers `scale` texture pixels; scale is rounded to a small set of buckets so nearby
    // sizes share one raster (small art; see ScaleFor).
    static std::shared_ptr<Texture> Svg(const std::string& path, float scale = 1);
    static std::shared_ptr<Texture> Image(const std::string& path);
    // Only the borders of the raster Svg(path, scale) makes (insets in document pixels, rounded
    // out to whole texels) and a few texels of its middle: each border texel is the whole
    // raster's own, drawn by the same rasteriser at the same offset, so a sliced picture matches it.
    static SlicedRaster SlicedSvg(const std::string& path, float scale, float left, float bottom, float right, float top);
    // The borders and texel scales SlicedSvg cuts a dw x dh document into at `scale`, without
    // rasterising (no texture): a sprite can have its borders before its pixels.
    static SlicedRaster SlicedShape(float dw, float dh, float scale, float left, float bottom, float right, float top);
    // The file rasterised at width x height, a tile of at most `tile` texels a side at a time
    // (row by row, left to right), each handed to `each` in straight alpha: the whole raster is
    // never in memory at once. Not cached. False (logged) when the file cannot be drawn.
    using TilePixels = std::function<void(int x0, int y0, int w, int h, const std::uint32_t* pixels)>;
    static bool SvgTiles(const std::string& path, int width, int height, int tile, const TilePixels& each);
    // For scene prepare steps on a worker: rasterise now so the build step finds it cached.
    static void PrepareSvg(const std::string& path, float scale);
    // A texture that will be drawn (a sprite wraps it): joins the queue UploadPending drains.
    // Art read only for its pixels (scratch covers) never joins, so it is never uploaded.
    // Dynamic textures join only when asked (`dynamicToo`), e.g. scratch tiles made ahead.
    static void QueueUpload(const std::shared_ptr<Texture>& texture, bool dynamicToo = false);
    // Main thread, once a frame: uploads queued textures not yet on the device, oldest first,
    // until `pixelBudget` pixels went up (at least one texture), so a prepared scene's art
    // reaches the device over several frames instead of all in its first one.
    static void UploadPending(SDL_Renderer* renderer, long pixelBudget);
    static std::size_t pendingUploads();   // queued textures still waiting for the device
    static float BucketScale(float scale);   // the bucket a requested scale falls into
    // The scale Svg(path, scale) rasterises at: the bucket, or for art whose raster is at least
    // kExactSide texels on a side the scale itself, since such art is
    // rarely shared and is drawn at exactly its size.
    static constexpr float kExactSide = 512;
    static float ScaleFor(const std::string& path, float scale);
    // An SVG file's document size in pixels (remembered); false (logged) when unreadable.
    static bool SvgSize(const std::string& path, float& width, float& height);

    // Art read once for its pixels (a scratch cover copied into its card) lets go of its CPU copy;
    // a later read makes it again, on the worker when a scene prepare step asks for it.
    static void ReleasePixels(const std::shared_ptr<Texture>& texture);
    static void Trim(Release how = Release::Now);   // forgets textures no one else holds (after scene unloads)
    static void Clear();             // forgets everything (tests, shutdown)
    static std::size_t size();
    static std::size_t bytes();      // CPU pixel bytes the cache's textures hold (device copies aside)
    struct Entry { std::string key; int width, height; long uses; std::size_t cpuBytes; };
    static std::vector<Entry> Entries();   // what the cache holds, largest first (memory reports)
};

// Resolves a content-relative path (absolute paths pass through).
std::string ResolveContentPath(const std::string& path);

}  // namespace engine
