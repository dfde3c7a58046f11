// Scratch surfaces: an erasable cover over whatever lies beneath, scratched with a round
// brush along the pointer's whole path.
//
// Index
//   ScratchCard   the renderer: size, cover art, brush, progress notice, Fill/Reset, strokes
//   ScratchInput  hands pointer samples (world points) to every enabled card; fed each frame
//                 from the mouse or first touch once a card exists
//
// Each card keeps its own mask (engine/scratch/ScratchMask.h), so several cards stacked at
// one place (layers of earth, a bone's own patch) are erased by the same finger at once and
// each reports the fraction of its own area. Progress is counted per brush stamp, never by
// rescanning the mask, and nothing is read back from the GPU: the tiles keep the cover's colour
// for good, the card keeps only the cover's own alpha (none where the cover is opaque), writes
// the erased texels' alpha into its tiles and marks only the rows a stamp changed, so the
// upload is just those rows.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/scratch/ScratchMask.h"

namespace engine {

class Texture;

class ScratchCard : public Renderer {
public:
    // --- Settings (set by the scene builder before the card first runs) ---
    Vector2 size{1, 1};            // world units in the card's local space, centred on its pivot
    float texelsPerUnit = 108;     // mask resolution; 108 is one texel per pixel of a 1080-high screen
    float brushRadius = 0.45f;     // world units
    bool scratchable = true;       // false: the pointer leaves it alone (Fill/Reset still work)
    std::string coverArt;          // SVG (content-relative) stretched over the card; empty: flat colour
    Color color{1, 1, 1, 1};       // tint of the cover (the whole cover without art)

    // --- Progress ---
    // Raised with the erased fraction of this card's own area each time it changes: by the
    // brush, by Fill and by Reset.
    Event<float> onProgress;
    float progress();              // erased fraction now, 0..1

    // --- State ---
    void Fill();                   // the whole card is erased at once
    void Reset();                  // covered again
    int Recount();                 // full pass over the mask; for checks only

    // --- Brushing (world points; a pointer id per finger) ---
    void BeginStroke(int pointer, Vector2 world);
    void StrokeTo(int pointer, Vector2 world);
    void EndStroke(int pointer);
    Vector2 WorldToMask(Vector2 world) const;   // mask coordinates, row 0 at the top

    ScratchMask& mask();

    // --- Prepared covers (a scene's prepare step, on its worker thread) ---
    // The cover rasterised at the mask's size in tiles ahead of the first draw, the tiles
    // queued for upload, so the frame a card first shows in only draws. A card given one that
    // fits its size, resolution and art takes it over (once); otherwise it makes its own.
    struct PreparedCover;
    static std::shared_ptr<PreparedCover> PrepareCover(Vector2 size, float texelsPerUnit, const std::string& coverArt);
    // `count` such covers (one per card of a kind), the art rasterised once for all of them.
    static std::vector<std::shared_ptr<PreparedCover>> PrepareCovers(Vector2 size, float texelsPerUnit,
                                                                     const std::string& coverArt, int count);
    void UsePreparedCover(std::shared_ptr<PreparedCover> cover);

    // --- Renderer ---
    // Screen pixels (of `list`'s current view) the next draw covers with opaque cover whatever
    // lies under them: the intact tiles of an opaque cover, a pixel in from their edges.
    void OpaqueRects(const DrawList& list, std::vector<PixelRect>& out);

    Bounds bounds() const override;
    void Render(DrawList& list) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsureMask();
    void Erase(Vector2 fromMask, Vector2 toMask);
    void Report(int before);
    float BrushInTexels() const;
    void Upload();                       // the dirty rows of the mask into the tiles
    void MakeTiles();

    // The cover is drawn as tiles of at most kTile texels a side: a stamp touches one or a few,
    // and no texture is larger than every back end handles well.
    static constexpr int kTile = 512;
    struct Tile {
        int x0, y0, w, h;                // texels of the mask
        std::shared_ptr<Texture> texture;   // the cover's colour, its alpha times the mask's
        std::vector<std::uint8_t> alpha;    // the cover's own alpha; empty: opaque throughout
        bool touched = false;               // a stamp may have erased some of it since it was whole
        // The longest run of rows the cover fills opaque edge to edge (all of them when alpha
        // is empty; none when no row is): what the tile hides while it is whole.
        int opaqueTop = 0, opaqueBottom = 0;
    };
    static void MaskSize(Vector2 size, float texelsPerUnit, int& w, int& h);
    // Tiles over a w x h mask showing the cover art whole, rasterised a tile at a time at the
    // mask's size; white (said in the log) when the art cannot be read.
    static std::vector<Tile> CoverTiles(const std::string& art, int w, int h, const std::string& name);
    static std::vector<Tile> CopyTiles(const std::vector<Tile>& tiles);
    static void OpaqueRows(Tile& t);
    bool TakePrepared();
    ScratchMask mask_;
    std::vector<Tile> tiles_;
    bool hasMask_ = false;
    std::shared_ptr<PreparedCover> prepared_;
    std::map<int, Vector2> lastSample_;  // mask coordinates of each pointer's last sample
    // World to local, kept while the card's transform has not moved: every sample needs it.
    mutable Matrix4x4 worldToLocal_;
    mutable std::uint64_t worldToLocalVersion_ = 0;
};

// The pointer's way into the cards: the input layer (or a test) reports each sample once,
// as a world point, and every enabled, scratchable card takes it.
class ScratchInput {
public:
    static void PointerDown(int pointer, Vector2 world);
    static void PointerMove(int pointer, Vector2 world);
    static void PointerUp(int pointer);
    static const std::vector<ScratchCard*>& cards();

    // The frame's pointer sample (mouse or first touch, through the main camera). A press that
    // lands on a UI control does not scratch until it is released.
    static void FeedFromPointer();

private:
    friend class ScratchCard;
    static void InstallFeed();
    static void Register(ScratchCard* c);
    static void Unregister(ScratchCard* c);
};

}  // namespace engine
