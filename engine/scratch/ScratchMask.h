// The CPU side of a scratch surface: one byte of cover per texel (255 covered, 0 erased),
// a round brush swept along the segment between two pointer samples, and a running count
// of erased texels so progress never needs a rescan.
//
// Index
//   Brush       Stamp (one dab), Stroke (the whole capsule between two samples)
//   State       Fill (all erased), Reset (all covered), Recount (full pass; reset and tests)
//   Progress    erasedCount, erasedFraction
//   Upload      dirty rectangle since the last TakeDirty
//
// Texel (i, j) covers [i, i+1) x [j, j+1) in mask coordinates, row 0 at the top; a texel is
// erased when its centre lies within the brush radius of the stroke's segment.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Texels touched since the last upload, as a half-open box [x0, x1) x [y0, y1).
struct MaskDirtyRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void Include(int ax0, int ay0, int ax1, int ay1);
};

class ScratchMask {
public:
    static constexpr std::uint8_t kCovered = 255;
    static constexpr std::uint8_t kErased = 0;

    ScratchMask() = default;
    ScratchMask(int width, int height);  // fully covered; sizes below 1 become 1

    // --- Brush (mask coordinates; return the number of texels newly erased) ---
    int Stamp(Vector2 centre, float radius);
    int Stroke(Vector2 from, Vector2 to, float radius);  // no gaps however far apart the samples are

    // --- State ---
    void Fill();          // everything erased at once
    void Reset();         // covered again
    int Recount() const;  // counts erased texels by a full pass over the mask

    // --- Progress ---
    int erasedCount() const { return erased_; }
    float erasedFraction() const;  // erased texels over all texels, 0..1
    int width() const { return width_; }
    int height() const { return height_; }
    int texelCount() const { return width_ * height_; }
    std::uint8_t at(int x, int y) const { return texels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::uint8_t* row(int y) const { return texels_.data() + static_cast<std::size_t>(y) * width_; }

    // --- Upload ---
    const MaskDirtyRect& dirty() const { return dirty_; }
    MaskDirtyRect TakeDirty();  // returns the rectangle and starts a new one

private:
    // Bytes after the last row, so the brush may work in pairs of 16-byte blocks up to its end.
    static constexpr std::size_t kPadding = 16;
    // Texels either side of a brush's width that rounding could still reach.
    static constexpr int kRoundingRoom = 2;
    // Per row, a run of texels known to be bare (empty where lo > hi): a finger goes back and
    // forth over the same place, and only what lies outside the run needs counting.
    struct BareRun {
        int lo = 0, hi = -1;
    };

    int width_ = 1, height_ = 1;
    std::vector<std::uint8_t> texels_ = std::vector<std::uint8_t>(1 + kPadding, kCovered);
    int erased_ = 0;
    MaskDirtyRect dirty_;
    std::vector<BareRun> bare_ = std::vector<BareRun>(1);
};

}  // namespace engine
