#include "engine/anim/SkeletonArt.h"
#include "engine/core/Context.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/anim/Skeleton.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {

std::atomic<std::uint64_t> g_nextArtId{1};

std::vector<Affine2> SetupWorld(const SkeletonData& data) {
    std::vector<Affine2> w(data.bones.size());
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const BoneData& b = data.bones[i];
        Affine2 local = Affine2::TRS(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
        w[i] = b.parent >= 0 ? w[b.parent] * local : local;
    }
    return w;
}

// Fills a slot's polygon from art-space points given clockwise on the page (y down), which is
// counter-clockwise in skeleton space (y up).
void QuadFromArt(const SkeletonData& data, const std::vector<Affine2>& setup, int slot, const Vector2* art, int n, PartQuad& q) {
    Affine2 inv = setup[data.slots[slot].bone].inverse();
    q.count = std::min(n, PartQuad::kMaxCorners);
    for (int i = 0; i < q.count; ++i) q.corners[i] = inv.Apply(data.ArtToSkeleton(art[i]));
    q.visible = q.count >= 3;
}

void QuadFromArtRect(const SkeletonData& data, const std::vector<Affine2>& setup, int slot, Rect r, PartQuad& q) {
    Vector2 art[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    QuadFromArt(data, setup, slot, art, 4, q);
}

// The eight-sided hull of a cell's visible pixels, clockwise on the page, in cell pixels.
// Returns the number of corners (0 when the cell is empty).
int OctagonOf(const std::vector<std::uint8_t>& rgba, int stride, int x0, int y0, int w, int h, Vector2* out) {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minS = 1e9f, maxS = -1e9f, minD = 1e9f, maxD = -1e9f;
    bool any = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rgba[(static_cast<std::size_t>(y0 + y) * stride + x0 + x) * 4 + 3] < 2) continue;
            any = true;
            // The pixel's square [x, x+1] x [y, y+1].
            minX = std::min(minX, float(x)); maxX = std::max(maxX, float(x + 1));
            minY = std::min(minY, float(y)); maxY = std::max(maxY, float(y + 1));
            minS = std::min(minS, float(x + y)); maxS = std::max(maxS, float(x + y + 2));
            minD = std::min(minD, float(x - y - 1)); maxD = std::max(maxD, float(x - y + 1));
        }
    if (!any) return 0;
    // Margin of one pixel so bilinear filtering at the edge is not cut.
    minX -= 1; minY -= 1; maxX += 1; maxY += 1; minS -= 2; maxS += 2; minD -= 2; maxD += 2;
    // Walk clockwise on the page (y down): top edge, top-right cut, right edge, ...
    Vector2 pts[8] = {
        {minS - minY, minY}, {maxD + minY, minY},   // top edge: x+y = minS and x-y = maxD meet y = minY
        {maxX, maxX - maxD}, {maxX, maxS - maxX},   // right edge
        {maxS - maxY, maxY}, {minD + maxY, maxY},   // bottom edge
        {minX, minX - minD}, {minX, minS - minX},   // left edge
    };
    // Clamp each corner into the box and drop repeats (a cut that does not bite).
    int n = 0;
    for (Vector2 p : pts) {
        p.x = std::clamp(p.x, minX, maxX);
        p.y = std::clamp(p.y, minY, maxY);
        if (n > 0 && std::fabs(out[n - 1].x - p.x) < 0.01f && std::fabs(out[n - 1].y - p.y) < 0.01f) continue;
        out[n++] = p;
    }
    if (n > 1 && std::fabs(out[0].x - out[n - 1].x) < 0.01f && std::fabs(out[0].y - out[n - 1].y) < 0.01f) --n;
    return n;
}

void ComputeBounds(const SkeletonData& data, SkeletonArt& art) {
    auto setup = SetupWorld(data);
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < art.quads.size(); ++i) {
        if (!art.quads[i].visible) continue;
        for (int k = 0; k < art.quads[i].count; ++k) {
            Vector2 p = setup[data.slots[i].bone].Apply(art.quads[i].corners[k]);
            if (!any) { x0 = x1 = p.x; y0 = y1 = p.y; any = true; }
            x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
        }
    }
    art.setupBounds = {x0, y0, x1 - x0, y1 - y0};
}

struct Cell {
    int slot;
    std::string id;
    double artX, artY, artW, artH;  // padded art-space rectangle
    int px, py, pw, ph;             // pixel rectangle in the atlas
};

// Shelf packing, tallest first. Returns false when it does not fit in maxSide.
bool Pack(std::vector<Cell*>& cells, int maxSide, int& outW, int& outH) {
    std::sort(cells.begin(), cells.end(), [](Cell* a, Cell* b) { return a->ph > b->ph; });
    long long area = 0;
    for (Cell* c : cells) area += (long long)(c->pw + 2) * (c->ph + 2);
    int width = 256;
    while ((long long)width * width < area && width < maxSide) width *= 2;
    for (; width <= maxSide; width *= 2) {
        int x = 1, y = 1, shelf = 0, used = 1;
        bool ok = true;
        for (Cell* c : cells) {
            if (c->pw + 2 > width) { ok = false; break; }
            if (x + c->pw + 1 > width) { x = 1; y += shelf + 2; shelf = 0; }
            c->px = x;
            c->py = y;
            x += c->pw + 2;
            used = std::max(used, x);
            shelf = std::max(shelf, c->ph);
        }
        int height = y + shelf + 1;
        if (ok && height <= maxSide) {
            // The atlas is as large as its shelves: rounded up to powers of two it was often
            // twice the pixels, kept for the whole session per species.
            outW = used;
            outH = height;
            return true;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<SkeletonArt> SkeletonArt::FromRects(const SkeletonData& data) {
    auto art = std::make_shared<SkeletonArt>();
    art->id = g_nextArtId++;
    art->quads.resize(data.slots.size());
    auto setup = SetupWorld(data);
    for (std::size_t i = 0; i < data.slots.size(); ++i)
        if (data.slots[i].rect) QuadFromArtRect(data, setup, static_cast<int>(i), *data.slots[i].rect, art->quads[i]);
    ComputeBounds(data, *art);
    return art;
}

std::shared_ptr<SkeletonArt> SkeletonArt::Build(const SkeletonData& data, const std::string& svgText, float pixelsPerWorld,
                                                std::string* error) {
    GError* gerr = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &gerr);
    if (!h) {
        if (error) *error = "art of puppet '" + data.name + "' is not a readable SVG" + (gerr ? std::string(": ") + gerr->message : "");
        if (gerr) g_error_free(gerr);
        return nullptr;
    }
    gboolean hasW, hasH, hasVb;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasVb, &vb);
    double docW = hasVb ? vb.width : (hasW ? lw.length : 1000), docH = hasVb ? vb.height : (hasH ? lh.length : 1000);
    RsvgRectangle docViewport{0, 0, docW, docH};

    auto art = std::make_shared<SkeletonArt>();
    art->id = g_nextArtId++;
    art->quads.resize(data.slots.size());
    auto setup = SetupWorld(data);

    // Measure every distinct part once (slots may share a part).
    std::vector<Cell> cells;
    std::map<std::string, int> cellOfPart;
    std::vector<int> cellOfSlot(data.slots.size(), -1);
    for (std::size_t i = 0; i < data.slots.size(); ++i) {
        const SlotData& s = data.slots[i];
        if (s.part.empty()) continue;
        auto it = cellOfPart.find(s.part);
        if (it != cellOfPart.end()) { cellOfSlot[i] = it->second; continue; }
        std::string sel = "#" + s.part;
        RsvgRectangle ink{}, logical{};
        if (!rsvg_handle_has_sub(h, sel.c_str()) ||
            !rsvg_handle_get_geometry_for_layer(h, sel.c_str(), &docViewport, &ink, &logical, nullptr) || ink.width <= 0 ||
            ink.height <= 0) {
            Log::Warning("puppet '" + data.name + "': slot \"" + s.name + "\" names part \"" + s.part +
                         "\", which is not an element id of " + (data.art.empty() ? std::string("the art") : data.art) + " — the slot draws nothing");
            continue;
        }
        Cell c{static_cast<int>(i), sel, ink.x, ink.y, ink.width, ink.height, 0, 0, 0, 0};
        cellOfPart[s.part] = static_cast<int>(cells.size());
        cellOfSlot[i] = static_cast<int>(cells.size());
        cells.push_back(c);
    }

    // Pixel sizes at the requested scale; shrink the scale until the atlas fits.
    float ppw = pixelsPerWorld > 0 ? pixelsPerWorld : 160;
    int atlasW = 0, atlasH = 0;
    double pxPerArt = 0;
    std::vector<double> pad;
    for (int attempt = 0; attempt < 8; ++attempt) {
        pxPerArt = ppw / data.unitsPerWorld;
        const double padPx = 2;
        for (Cell& c : cells) {
            c.pw = static_cast<int>(std::ceil(c.artW * pxPerArt + 2 * padPx));
            c.ph = static_cast<int>(std::ceil(c.artH * pxPerArt + 2 * padPx));
        }
        std::vector<Cell*> order;
        for (Cell& c : cells) order.push_back(&c);
        if (Pack(order, 4096, atlasW, atlasH)) break;
        ppw *= 0.75f;
        atlasW = 0;
    }
    if (atlasW == 0 && !cells.empty()) {
        g_object_unref(h);
        if (error) *error = "art of puppet '" + data.name + "' does not fit a 4096 px atlas — simplify the parts";
        return nullptr;
    }
    art->pixelsPerWorld = ppw;
    art->width = std::max(atlasW, 1);
    art->height = std::max(atlasH, 1);

    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art->width, art->height);
    cairo_t* cr = cairo_create(surf);
    for (Cell& c : cells) {
        const double padPx = 2;
        // Art-space rectangle the cell's pixels cover exactly.
        double ax = c.artX - padPx / pxPerArt, ay = c.artY - padPx / pxPerArt;
        c.artW = c.pw / pxPerArt;
        c.artH = c.ph / pxPerArt;
        c.artX = ax;
        c.artY = ay;
        cairo_save(cr);
        cairo_rectangle(cr, c.px, c.py, c.pw, c.ph);
        cairo_clip(cr);
        cairo_translate(cr, c.px - ax * pxPerArt, c.py - ay * pxPerArt);
        RsvgRectangle vp{0, 0, docW * pxPerArt, docH * pxPerArt};
        if (!rsvg_handle_render_layer(h, cr, c.id.c_str(), &vp, nullptr))
            Log::Warning("puppet '" + data.name + "': part " + c.id + " could not be drawn");
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    g_object_unref(h);

    // Cairo's ARGB32 is native-endian 0xAARRGGBB; store RGBA bytes.
    art->pixels.resize(static_cast<std::size_t>(art->width) * art->height * 4);
    const unsigned char* src = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);
    for (int y = 0; y < art->height; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * stride);
        std::uint8_t* dst = &art->pixels[static_cast<std::size_t>(y) * art->width * 4];
        for (int x = 0; x < art->width; ++x) {
            std::uint32_t p = row[x];
            dst[x * 4 + 0] = static_cast<std::uint8_t>((p >> 16) & 255);
            dst[x * 4 + 1] = static_cast<std::uint8_t>((p >> 8) & 255);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(p & 255);
            dst[x * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
        }
    }
    cairo_surface_destroy(surf);

    for (std::size_t i = 0; i < data.slots.size(); ++i) {
        if (cellOfSlot[i] < 0) {
            if (data.slots[i].rect) QuadFromArtRect(data, setup, static_cast<int>(i), *data.slots[i].rect, art->quads[i]);
            continue;
        }
        const Cell& c = cells[cellOfSlot[i]];
        PartQuad& q = art->quads[i];
        Vector2 px[PartQuad::kMaxCorners];
        int n = OctagonOf(art->pixels, art->width, c.px, c.py, c.pw, c.ph, px);
        Vector2 artPts[PartQuad::kMaxCorners];
        for (int k = 0; k < n; ++k) artPts[k] = {float(c.artX + px[k].x / pxPerArt), float(c.artY + px[k].y / pxPerArt)};
        QuadFromArt(data, setup, static_cast<int>(i), artPts, n, q);
        for (int k = 0; k < q.count; ++k) q.uv[k] = {(c.px + px[k].x) / art->width, (c.py + px[k].y) / art->height};
    }
    ComputeBounds(data, *art);
    return art;
}

// --- PuppetLibrary ---
namespace {
// One context's puppets; load workers build into it, hence the lock.
struct LibraryState {
    struct Entry {
        PuppetAsset asset;
        float density = 0;   // atlas pixels a world unit it was asked for
    };
    std::mutex mutex;
    std::map<std::string, Entry> assets;
    float ppw = 160;
};
LibraryState& Lib() { return Context::Current().Get<LibraryState>(); }
std::map<std::string, LibraryState::Entry>& Library() { return Lib().assets; }

// The set density suits a screen 1080 rows high (108 pixels a unit, where the largest puppet
// drawn still has more than a texel a pixel). A smaller screen takes proportionally fewer:
// at 1280x720 a species' atlas is under half the memory. A larger one takes no more.
constexpr float kReferenceScreenPpu = 108;
thread_local float t_drawnScale = 1;   // set by SmallerAtlases
float AtlasDensity() {
    const float screen = Sprite::screenPixelsPerUnit();
    return Lib().ppw * (screen > 0 ? std::min(1.0f, screen / kReferenceScreenPpu) : 1.0f) * t_drawnScale;
}
}  // namespace

PuppetLibrary::SmallerAtlases::SmallerAtlases(float scale) : previous_(t_drawnScale) {
    if (scale > 0 && std::isfinite(scale)) t_drawnScale = std::clamp(scale, 0.1f, 1.0f) * previous_;
}
PuppetLibrary::SmallerAtlases::~SmallerAtlases() { t_drawnScale = previous_; }

void PuppetLibrary::SetPixelsPerWorld(float ppw) {
    std::lock_guard lock(Lib().mutex);
    Lib().ppw = ppw > 0 ? ppw : 160;
}
float PuppetLibrary::pixelsPerWorld() {
    std::lock_guard lock(Lib().mutex);
    return Lib().ppw;
}
void PuppetLibrary::Trim(Release how) {
    std::vector<PuppetAsset> dropped;
    {
        std::lock_guard lock(Lib().mutex);
        for (auto it = Library().begin(); it != Library().end();) {
            PuppetAsset& a = it->second.asset;
            if (!a || a.data.use_count() != 1 || a.art.use_count() != 1) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(a));
            it = Library().erase(it);
        }
    }
    if (how == Release::OverNextFrames)
        for (PuppetAsset& a : dropped) {
            ReleaseQueue::Later(std::move(a.art));   // an atlas and its levels: the bulk
            ReleaseQueue::Later(std::move(a.data));
        }
}

void PuppetLibrary::Clear() {
    std::lock_guard lock(Lib().mutex);
    Library().clear();
}

PuppetAsset PuppetLibrary::Load(const std::string& name) {
    std::lock_guard lock(Lib().mutex);
    const float density = AtlasDensity();
    auto it = Library().find(name);
    // Kept unless the screen has grown since its atlas was made, or it was made for a scene that
    // shows puppets smaller (puppets drawn hold the old one).
    if (it != Library().end() && (!it->second.asset || it->second.density >= density * 0.999f)) return it->second.asset;
    PuppetAsset asset;
    Library()[name] = {asset, density};  // a failure is remembered, so it is reported once
    auto text = Resources::ReadFile("puppets/" + name + ".json");
    if (!text) {
        Log::Error("puppet '" + name + "' not found: expected content/puppets/" + name + ".json");
        return asset;
    }
    std::string err;
    auto data = SkeletonData::FromJson(*text, &err);
    if (!data) {
        Log::Error(err + " (content/puppets/" + name + ".json)");
        return asset;
    }
    if (data->name.empty()) data->name = name;
    std::shared_ptr<SkeletonArt> art;
    if (!data->art.empty()) {
        auto svg = Resources::ReadFile("puppets/" + data->art);
        if (!svg) {
            Log::Error("puppet '" + name + "': art file content/puppets/" + data->art + " not found — check \"art\"");
        } else {
            art = SkeletonArt::Build(*data, *svg, density, &err);
            if (!art) Log::Error(err);
        }
    }
    if (!art) art = SkeletonArt::FromRects(*data);
    asset.data = std::make_shared<const SkeletonData>(std::move(*data));
    asset.art = art;
    Library()[name] = {asset, density};
    return asset;
}

}  // namespace engine
