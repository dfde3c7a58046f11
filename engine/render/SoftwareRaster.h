// Textured triangles rasterised on the CPU straight into the software renderer's pixels.
// SDL's generic geometry path costs tens of nanoseconds a pixel on the software renderer; a
// puppet is hundreds of small textured triangles, so drawing them here (after SDL's queue is
// flushed, which keeps the draw order) makes a crowd of puppets about as cheap as blitting them.
//
// Coverage follows pixel centres with a top-left rule on whole-pixel corners (what the list
// snaps to on the software renderer): triangles sharing an edge meet with no gap and no pixel
// drawn twice. Texels are sampled nearest, as SDL's software renderer does.
//
// Index
//   RasterTarget            the software renderer's pixels and the part of them drawn into
//   SetSoftwareTarget       a platform tells which surface a software renderer draws into
//   SetSoftwareWindow       ... or which window's surface
//   SoftwareTargetOf        that surface, flushed and ready, when drawing beside SDL is the same
//   ClearSoftwareTarget     SDL_RenderClear for a software renderer, cache-friendly
//   RasterImage             premultiplied RGBA bytes (how puppet atlases are kept), or ARGB words
//   RasterTriangles         textured, tinted triangles blended source-over into a target
//   BlendLikeCopy           straight-alpha pixels over a row, to the byte as SDL blends a copy
//   FillLikeSdl             one straight-alpha colour over a rectangle, as SDL blends a fill
//   ModulateLikeCopy        a row of pixels times a colour, as SDL tints a copy
#pragma once
#include <cstdint>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

struct RasterTarget {
    std::uint32_t* pixels = nullptr;   // ARGB, row 0 at the top
    int stride = 0;                    // pixels from one row to the next
    int originX = 0, originY = 0;      // where screen (0, 0) is in the pixels
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;   // screen pixels drawn into: [x0, x1) x [y0, y1)
    bool noAlpha = false;              // the top byte is not kept (SDL's fills leave it 0 there)
};

// `surface` null forgets the renderer (before either is destroyed).
void SetSoftwareTarget(SDL_Renderer* renderer, SDL_Surface* surface);
// A software renderer drawing into a window's surface, which resizing replaces; `window` null
// forgets the renderer.
void SetSoftwareWindow(SDL_Renderer* renderer, SDL_Window* window);
// False when the renderer draws somewhere we cannot write ourselves (a GPU, a texture target,
// a scaled or clipped view, an unusual pixel format); otherwise flushes SDL's queued drawing.
bool SoftwareTargetOf(SDL_Renderer* renderer, RasterTarget& out);

// Fills the whole target (as SDL_RenderClear does: viewport and clip ignored) with the
// renderer's draw colour. SDL's own fill bypasses the cache, so the drawing that follows reads
// every pixel back from memory; plain stores leave much of the frame cached. Falls back to
// SDL_RenderClear wherever we do not draw ourselves.
void ClearSoftwareTarget(SDL_Renderer* renderer);

struct RasterImage {
    const std::uint8_t* rgba = nullptr;   // premultiplied, rows top to bottom, no padding
    int width = 0, height = 0;
    bool argb = false;   // texels already in the screen's order (ARGB words), no swizzle a pixel
};

struct RasterVertex {
    float x = 0, y = 0;          // screen pixels, y down; rounded to whole pixels
    float u = 0, v = 0;          // texels
    std::uint32_t argb = 0;      // straight-alpha colour multiplying the texels
};

// Triangles by index triples; indices outside `vertexCount` are skipped.
void RasterTriangles(const RasterTarget& target, const RasterImage& image, const RasterVertex* vertices, int vertexCount,
                     const std::uint32_t* indices, int indexCount);

// `count` straight-alpha ARGB pixels over a row of a target, with exactly the arithmetic of
// SDL's software blit in blend mode (its 8-bit shifts, not a division by 255): a picture
// written here is the same to the byte as one SDL would have copied there.
void BlendLikeCopy(std::uint32_t* dst, const std::uint32_t* src, int count);

// A straight-alpha ARGB colour blended over screen pixels [x0, x1) x [y0, y1), clipped to the
// target, with the arithmetic of SDL's blended fill (divisions by 255, unlike its copies):
// a full-screen wash costs a fraction of what SDL's own fill does.
void FillLikeSdl(const RasterTarget& target, int x0, int y0, int x1, int y1, std::uint32_t argb);

// `count` ARGB pixels each channel times the matching channel of `argb`, over 255 and
// truncated, as SDL modulates a tinted copy.
void ModulateLikeCopy(std::uint32_t* pixels, int count, std::uint32_t argb);

}  // namespace engine
