#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <deque>
#include <map>
#include <sstream>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderPipeline.h"

namespace engine {
namespace {
// Pixel bytes of every live texture and of what the device holds for them, for memory reports.
// On the software renderer the device copies are plain heap, as large as the pixels themselves.
std::atomic<long long> g_cpuBytes{0}, g_deviceBytes{0};
long long Bytes(int w, int h) { return 4LL * w * h; }

// Textures whose pixels live in the current software device; they copy them back before it goes.
std::mutex g_sharedMutex;
std::vector<Texture*> g_shared;

bool SoftwareDevice(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
// On the software renderer a streaming texture is the same plain memory as a static one, but it
// can be locked: the draw path reads it there to turn large pictures itself.
int DeviceAccess(SDL_Renderer* renderer, bool dynamic) {
    return dynamic || SoftwareDevice(renderer) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
}
}  // namespace

// --- Shared atlas pages: small static textures are packed together so sprites that use
// different art still share one device texture (and one draw call). ---
class TextureAtlas {
public:
    // Pages are smaller on the software renderer, where a page is plain memory and its empty
    // space would only add to the footprint (a megabyte a page there).
    static constexpr int kGpuPage = 2048, kSoftwarePage = 512;
    int pageSide = kGpuPage;   // of the current device
    // Larger pictures keep a texture of their own. On the software renderer that costs nothing
    // but their own pixels, where a page holding a few large ones kept megabytes of gaps.
    static int MaxEntry(SDL_Renderer* r) { return SoftwareDevice(r) ? 240 : 512; }   // under half a page
    static constexpr int kPad = 2;

    // A row of cells of about one height. Cells freed before its end are holes that later
    // entries of that height take again, so pages do not fill up with the gaps scenes leave.
    struct Shelf {
        int y, height, x;
        std::vector<std::pair<int, int>> holes;   // (x, width), in order, apart
    };
    struct Page {
        SDL_Texture* texture = nullptr;   // none: given back while empty, made again when needed
        std::vector<Shelf> shelves;
        int nextY = 0;
        int live = 0;
        std::vector<Texture*> entries;    // what lives on it (live of them)
        long long usedTexels = 0;         // their padded cells
    };

    static TextureAtlas& Get() {
        static auto* a = new TextureAtlas();   // outlives textures released at exit
        return *a;
    }

    // Places t in a page of the current device; false when it does not fit anywhere.
    bool Place(Texture& t, SDL_Renderer* r, std::uint64_t device) {
        std::lock_guard lock(mutex_);
        if (device != device_) {
            DropPages();   // the old renderer owned the old pages
            device_ = device;
            pageSide = SoftwareDevice(r) ? kSoftwarePage : kGpuPage;
        }
        const int w = t.width_ + 2 * kPad, h = t.height_ + 2 * kPad;
        for (std::size_t i = 0; i < pages_.size(); ++i)
            if (pages_[i].texture && Fit(pages_[i], w, h, t)) return Upload(static_cast<int>(i), t, r);
        std::size_t slot = 0;
        while (slot < pages_.size() && pages_[slot].texture) ++slot;
        if (slot >= 64) return false;
        Page p;
        p.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, DeviceAccess(r, false), pageSide, pageSide);
        if (!p.texture) {
            Log::Error(std::string("atlas page could not be created: ") + SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
        g_deviceBytes += Bytes(pageSide, pageSide);
        // A page is not cleared: every entry writes its whole padded cell, so nothing drawn
        // ever samples a texel that was not written (and zeroing a GPU page was 16 MB sent up,
        // more than the art on it, in the frame that waits for the first scene).
        if (slot == pages_.size()) pages_.push_back(std::move(p));
        else pages_[slot] = std::move(p);
        if (!Fit(pages_[slot], w, h, t)) return false;
        return Upload(static_cast<int>(slot), t, r);
    }

    // Any thread: a texture's destructor gives its cell back.
    void Release(Texture& t) {
        std::lock_guard lock(mutex_);
        if (t.device_ != device_ || t.atlasPage_ < 0 || t.atlasPage_ >= static_cast<int>(pages_.size())) return;
        FreeCell(pages_[static_cast<std::size_t>(t.atlasPage_)], t, t.atlasX_, t.atlasY_);
    }

    // Main thread, between frames, on the software renderer, where a page is a megabyte of
    // plain memory: a page left a quarter full or less (the scene that filled it has gone and a
    // few pictures that outlive scenes remain) moves them into free cells of the other pages and
    // is freed. One page a frame; nothing moves that has no cell elsewhere, and no page is made
    // for it. GPU pages stay as they are: their texels cannot be read back cheaply.
    void Compact(SDL_Renderer* r) {
        std::lock_guard lock(mutex_);
        if (!SoftwareDevice(r) || pageSide != kSoftwarePage) return;
        int source = -1, open = 0;
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const Page& p = pages_[i];
            if (!p.texture) continue;
            ++open;
            if (p.live > 0 && (source < 0 || p.usedTexels < pages_[static_cast<std::size_t>(source)].usedTexels)) source = static_cast<int>(i);
        }
        if (open < 2 || source < 0) return;
        Page& from = pages_[static_cast<std::size_t>(source)];
        if (from.usedTexels * 4 > static_cast<long long>(pageSide) * pageSide) return;
        void* sp = nullptr;
        int sPitch = 0;
        if (SDL_LockTexture(from.texture, nullptr, &sp, &sPitch) != 0) return;
        // Into the fullest pages first, so none of them is left the next one to empty.
        std::vector<int> into;
        for (std::size_t i = 0; i < pages_.size(); ++i)
            if (static_cast<int>(i) != source && pages_[i].texture) into.push_back(static_cast<int>(i));
        std::stable_sort(into.begin(), into.end(), [this](int a, int b) {
            return pages_[static_cast<std::size_t>(a)].usedTexels > pages_[static_cast<std::size_t>(b)].usedTexels;
        });
        const std::vector<Texture*> moving = from.entries;
        for (Texture* t : moving) {
            const int oldX = t->atlasX_, oldY = t->atlasY_, w = t->width_ + 2 * kPad, h = t->height_ + 2 * kPad;
            int to = -1;
            for (int i : into)
                if (Fit(pages_[static_cast<std::size_t>(i)], w, h, *t)) {
                    to = i;
                    break;
                }
            if (to < 0) continue;
            Page& dest = pages_[static_cast<std::size_t>(to)];
            void* dp = nullptr;
            int dPitch = 0;
            if (SDL_LockTexture(dest.texture, nullptr, &dp, &dPitch) != 0) {
                FreeCellOnly(dest, t->atlasX_ - kPad, t->atlasY_ - kPad, w);
                t->atlasX_ = oldX;
                t->atlasY_ = oldY;
                continue;
            }
            for (int y = 0; y < h; ++y)   // the padded cell, border extrusion and all
                std::memcpy(static_cast<std::uint8_t*>(dp) + std::size_t(t->atlasY_ - kPad + y) * dPitch + std::size_t(t->atlasX_ - kPad) * 4,
                            static_cast<const std::uint8_t*>(sp) + std::size_t(oldY - kPad + y) * sPitch + std::size_t(oldX - kPad) * 4,
                            std::size_t(w) * 4);
            SDL_UnlockTexture(dest.texture);
            FreeCell(from, *t, oldX, oldY);
            TakeCell(to, *t);
        }
        SDL_UnlockTexture(from.texture);
    }

    // Main thread, between frames: pages left empty give their memory back.
    void FreeEmptyPages() {
        std::lock_guard lock(mutex_);
        for (Page& p : pages_)
            if (p.texture && p.live == 0) {
                SDL_DestroyTexture(p.texture);
                p.texture = nullptr;
                g_deviceBytes -= Bytes(pageSide, pageSide);
            }
    }

    SDL_Texture* PageTexture(int page) const {
        std::lock_guard lock(mutex_);
        return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(page)].texture : nullptr;
    }
    void Forget() {
        std::lock_guard lock(mutex_);
        DropPages();
        device_ = 0;
    }

private:
    void DropPages() {
        for (const Page& p : pages_)
            if (p.texture) g_deviceBytes -= Bytes(pageSide, pageSide);
        pages_.clear();
    }
    bool Fit(Page& p, int w, int h, Texture& t) {
        auto take = [&](Shelf& s, int x) {
            t.atlasX_ = x + kPad;
            t.atlasY_ = s.y + kPad;
        };
        for (auto& s : p.shelves) {
            if (!(h <= s.height && s.height <= h + h / 2 + 8)) continue;
            for (auto hole = s.holes.begin(); hole != s.holes.end(); ++hole)
                if (hole->second >= w) {
                    take(s, hole->first);
                    hole->first += w;
                    hole->second -= w;
                    if (hole->second == 0) s.holes.erase(hole);
                    return true;
                }
            if (s.x + w <= pageSide) {
                take(s, s.x);
                s.x += w;
                return true;
            }
        }
        // An emptied shelf takes any entry no taller than itself.
        for (auto& s : p.shelves)
            if (s.x == 0 && s.holes.empty() && h <= s.height && w <= pageSide) {
                take(s, 0);
                s.x = w;
                return true;
            }
        if (p.nextY + h > pageSide) return false;
        p.shelves.push_back({p.nextY, h, w, {}});
        t.atlasX_ = kPad;
        t.atlasY_ = p.nextY + kPad;
        p.nextY += h;
        return true;
    }
    // Takes t (its cell at x, y) off page p.
    void FreeCell(Page& p, Texture& t, int cellX, int cellY) {
        std::erase(p.entries, &t);
        p.usedTexels -= static_cast<long long>(t.width_ + 2 * kPad) * (t.height_ + 2 * kPad);
        if (--p.live <= 0) {   // the page is empty: start filling it again from the top
            p.live = 0;
            p.shelves.clear();
            p.nextY = 0;
            p.entries.clear();
            p.usedTexels = 0;
            return;
        }
        FreeCellOnly(p, cellX - kPad, cellY - kPad, t.width_ + 2 * kPad);
    }
    // Gives the padded cell at (x, y), w wide, back to its shelf.
    void FreeCellOnly(Page& p, int x, int y, int w) {
        for (Shelf& s : p.shelves) {
            if (s.y != y) continue;
            auto at = std::lower_bound(s.holes.begin(), s.holes.end(), std::pair<int, int>{x, 0});
            at = s.holes.insert(at, {x, w});
            // Joined with the holes it touches, and given back to the shelf's end if it reaches it.
            if (at + 1 != s.holes.end() && at->first + at->second == (at + 1)->first) {
                at->second += (at + 1)->second;
                s.holes.erase(at + 1);
            }
            if (at != s.holes.begin() && (at - 1)->first + (at - 1)->second == at->first) {
                (at - 1)->second += at->second;
                at = s.holes.erase(at) - 1;
            }
            if (at->first + at->second == s.x) {
                s.x = at->first;
                s.holes.erase(at);
            }
            // Empty shelves at the bottom go, so the space below takes any height again.
            while (!p.shelves.empty() && p.shelves.back().x == 0 && p.shelves.back().holes.empty()) {
                p.nextY = p.shelves.back().y;
                p.shelves.pop_back();
            }
            return;
        }
    }
    bool Upload(int page, Texture& t, SDL_Renderer*) {
        Page& p = pages_[static_cast<std::size_t>(page)];
        // Extrude the border pixels into the padding so filtering never samples a neighbour.
        const int w = t.width_, h = t.height_, pw = w + 2 * kPad, ph = h + 2 * kPad;
        std::vector<std::uint32_t> buf(static_cast<std::size_t>(pw) * ph);
        for (int y = 0; y < ph; ++y) {
            int sy = std::clamp(y - kPad, 0, h - 1);
            for (int x = 0; x < pw; ++x) {
                int sx = std::clamp(x - kPad, 0, w - 1);
                buf[static_cast<std::size_t>(y) * pw + x] = t.pixels_[static_cast<std::size_t>(sy) * w + sx];
            }
        }
        SDL_Rect r{t.atlasX_ - kPad, t.atlasY_ - kPad, pw, ph};
        SDL_UpdateTexture(p.texture, &r, buf.data(), pw * 4);
        TakeCell(page, t);
        return true;
    }
    // t now lives on page `page`, in the cell Fit gave it.
    void TakeCell(int page, Texture& t) {
        Page& p = pages_[static_cast<std::size_t>(page)];
        t.atlasPage_ = page;
        ++p.live;
        p.entries.push_back(&t);
        p.usedTexels += static_cast<long long>(t.width_ + 2 * kPad) * (t.height_ + 2 * kPad);
    }
    mutable std::mutex mutex_;
    std::vector<Page> pages_;
    std::uint64_t device_ = 0;
};

namespace {

std::shared_ptr<Texture> MakePlaceholder() {
    auto t = std::make_shared<Texture>(16, 16, "missing-texture");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t->SetPixel(x, y, ((x / 4 + y / 4) % 2) ? 0xFFFF00FFu : 0xFFFFFFFFu);
    return t;
}

bool ReadWholeFile(const std::string& path, std::string& out, const char* what) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Log::Error(std::string(what) + " '" + path + "' could not be opened — check the content folder");
        return false;
    }
    f.seekg(0, std::ios::end);
    auto size = static_cast<long long>(f.tellg());
    if (size < 0 || static_cast<std::size_t>(size) > Texture::kMaxBytes) {
        Log::Error(std::string(what) + " '" + path + "' is larger than the " + std::to_string(Texture::kMaxBytes >> 20) +
                   " MB limit; refused");
        return false;
    }
    f.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !f.read(out.data(), size)) {
        Log::Error(std::string(what) + " '" + path + "' could not be read");
        return false;
    }
    return true;
}

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

enum class ImageKind { Unknown, Png, Jpeg, Svg };

ImageKind Sniff(const unsigned char* d, std::size_t n) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(d, png, 8) == 0) return ImageKind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageKind::Jpeg;
    std::size_t i = 0;
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) i = 3;
    while (i < n && (d[i] == ' ' || d[i] == '\n' || d[i] == '\r' || d[i] == '\t')) ++i;
    if (i < n && d[i] == '<') {
        std::string_view head(reinterpret_cast<const char*>(d) + i, std::min<std::size_t>(n - i, 4096));
        if (head.find("<svg") != std::string_view::npos) return ImageKind::Svg;
    }
    return ImageKind::Unknown;
}

// Reads the pixel size from the header without decoding, so oversized images are refused
// before any memory is spent on them. False when the header is broken.
bool HeaderSize(ImageKind kind, const unsigned char* d, std::size_t n, int& w, int& h) {
    if (kind == ImageKind::Png) {
        if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
        std::uint32_t pw = Be32(d + 16), ph = Be32(d + 20);
        if (pw == 0 || ph == 0 || pw > 1u << 30 || ph > 1u << 30) return false;
        w = static_cast<int>(pw);
        h = static_cast<int>(ph);
        return true;
    }
    if (kind == ImageKind::Jpeg) {
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (d[i] != 0xFF) return false;
            unsigned char m = d[i + 1];
            if (m == 0xFF) { ++i; continue; }
            if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) { i += 2; continue; }
            std::size_t len = (std::size_t(d[i + 2]) << 8) | d[i + 3];
            if (len < 2) return false;
            bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof) {
                if (i + 9 > n) return false;
                h = (d[i + 5] << 8) | d[i + 6];
                w = (d[i + 7] << 8) | d[i + 8];
                return w > 0 && h > 0;
            }
            i += 2 + len;
        }
        return false;
    }
    return false;
}

std::shared_ptr<Texture> FromSurface(SDL_Surface* s, const std::string& name) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) {
        Log::Error("image '" + name + "' could not be converted: " + SDL_GetError());
        return Texture::Placeholder();
    }
    auto t = std::make_shared<Texture>(conv->w, conv->h, name);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(t->mutablePixels() + static_cast<std::size_t>(y) * conv->w,
                    static_cast<const unsigned char*>(conv->pixels) + static_cast<std::size_t>(y) * conv->pitch,
                    static_cast<std::size_t>(conv->w) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return t;
}

RsvgHandle* OpenSvg(std::string_view svg, const std::string& name) {
    if (svg.size() > Texture::kMaxBytes) {
        Log::Error("SVG '" + name + "' is larger than the byte limit; refused");
        return nullptr;
    }
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!h) {
        Log::Error("SVG '" + name + "' could not be parsed: " + (err ? err->message : "unknown error") +
                   " — check the file is a complete SVG document");
        if (err) g_error_free(err);
        return nullptr;
    }
    rsvg_handle_set_dpi(h, 96);
    return h;
}

bool DocumentSize(RsvgHandle* h, double& w, double& hgt) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) && w > 0 && hgt > 0) return true;
    gboolean hasW, hasH, hasVb;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasVb, &vb);
    if (hasVb && vb.width > 0 && vb.height > 0) {
        w = vb.width;
        hgt = vb.height;
        return true;
    }
    return false;
}

}  // namespace

// Draws an opened document (the handle is given up) at widthPx x heightPx, 0s as FromSvgString.
std::shared_ptr<Texture> RasteriseSvg(RsvgHandle* h, int widthPx, int heightPx, const std::string& name);

// --- Texture ---

Texture::Texture(int width, int height, std::string name)
    : width_(std::max(1, width)), height_(std::max(1, height)), name_(std::move(name)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0u) {
    g_cpuBytes += Bytes(width_, height_);
}

Texture::~Texture() {
    if (shared_) {
        std::lock_guard lock(g_sharedMutex);
        std::erase(g_shared, this);
    }
    g_cpuBytes -= static_cast<long long>(pixels_.size() * sizeof(std::uint32_t));
    if (own_) g_deviceBytes -= Bytes(width_, height_);
    TextureAtlas::Get().Release(*this);   // its cell, if it has one (the atlas may move it: read under its lock)
    if (own_ && device_ == RenderPipeline::currentDevice()) {
        SDL_Texture* t = own_;
        if (MainThread::IsMainThread()) SDL_DestroyTexture(t);
        else MainThread::Post([t, dev = device_] { if (dev == RenderPipeline::currentDevice()) SDL_DestroyTexture(t); });
    }
}

std::shared_ptr<Texture> Texture::Placeholder() {
    static std::shared_ptr<Texture> p = [] {
        auto t = MakePlaceholder();
        t->placeholder_ = true;
        return t;
    }();
    return p;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, const std::string& name, bool dynamic) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        Log::Error("texture '" + name + "' of " + std::to_string(width) + "x" + std::to_string(height) +
                   " refused: sides must be 1.." + std::to_string(kMaxSide) + " pixels");
        return Placeholder();
    }
    auto t = std::make_shared<Texture>(width, height, name);
    t->dynamic_ = dynamic;
    return t;
}

namespace {
bool RedrawSlices(const std::string& full, const std::string& name, const std::vector<int>& slices, std::vector<std::uint32_t>& out);
}  // namespace

void Texture::RestorePixels() const {
    std::lock_guard lock(pixelMutex_);
    if (!released_) return;
    if (!slices_.empty()) {
        std::vector<std::uint32_t> again;
        if (RedrawSlices(source_, name_, slices_, again) && again.size() == static_cast<std::size_t>(width_) * height_) pixels_.swap(again);
        else pixels_.assign(static_cast<std::size_t>(width_) * height_, 0u);   // the file went away: logged
        g_cpuBytes += Bytes(width_, height_);
        released_ = false;
        return;
    }
    auto again = FromSvgFile(source_, width_, height_);
    if (again->width() == width_ && again->height() == height_ && !again->isPlaceholder()) pixels_.swap(again->pixels_);
    else {   // the file went away: logged above
        pixels_.assign(static_cast<std::size_t>(width_) * height_, 0u);
        g_cpuBytes += Bytes(width_, height_);
    }
    released_ = false;
}

void Texture::ReleasePixels() {
    std::lock_guard lock(pixelMutex_);
    if (!releasable_ || released_ || dynamic_) return;
    g_cpuBytes -= static_cast<long long>(pixels_.size() * sizeof(std::uint32_t));
    std::vector<std::uint32_t>().swap(pixels_);
    released_ = true;
}

const std::uint32_t* Texture::pixels() const {
    if (shared_) return shared_;
    if (released_) RestorePixels();
    return pixels_.data();
}

std::uint32_t* Texture::mutablePixels() {
    if (shared_) {
        // Locking lets a renderer that queues its draws finish the ones still reading these pixels.
        void* p = nullptr;
        int pitch = 0;
        if (MainThread::IsMainThread() && SDL_LockTexture(own_, nullptr, &p, &pitch) == 0) SDL_UnlockTexture(own_);
        return shared_;
    }
    if (released_) RestorePixels();
    releasable_ = false;
    return pixels_.data();
}

std::uint32_t Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels()[static_cast<std::size_t>(y) * width_ + x];
}

void Texture::SetPixel(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    mutablePixels()[static_cast<std::size_t>(y) * width_ + x] = argb;
}

void Texture::MarkDirty() { MarkDirty(0, 0, width_, height_); }

void Texture::MarkDirty(int x, int y, int w, int h) {
    int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
    int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
    if (x1 <= x0 || y1 <= y0) return;
    if (!dirty_) {
        dirtyX0_ = x0; dirtyY0_ = y0; dirtyX1_ = x1; dirtyY1_ = y1;
    } else {
        dirtyX0_ = std::min(dirtyX0_, x0); dirtyY0_ = std::min(dirtyY0_, y0);
        dirtyX1_ = std::max(dirtyX1_, x1); dirtyY1_ = std::max(dirtyY1_, y1);
    }
    dirty_ = true;
}

Texture::Binding Texture::Bind(SDL_Renderer* renderer) {
    const std::uint64_t dev = RenderPipeline::currentDevice();
    if (device_ != dev) {   // first draw, or a new device: the old uploads are gone
        bound_.store(true, std::memory_order_relaxed);
        if (shared_) {   // its device went without being ended: the pixels went with it
            {
                std::lock_guard lock(g_sharedMutex);
                std::erase(g_shared, this);
            }
            Unshare(false);
        }
        if (own_) g_deviceBytes -= Bytes(width_, height_);
        own_ = nullptr;
        atlasPage_ = -1;
        device_ = dev;
        dirty_ = true;
        dirtyX0_ = dirtyY0_ = 0;
        dirtyX1_ = width_;
        dirtyY1_ = height_;
        if (released_) RestorePixels();
        if (!dynamic_ && width_ <= TextureAtlas::MaxEntry(renderer) && height_ <= TextureAtlas::MaxEntry(renderer))
            TextureAtlas::Get().Place(*this, renderer, dev);
        if (atlasPage_ >= 0) {
            dirty_ = false;
            ReleasePixels();
        }
    }
    if (atlasPage_ >= 0) {
        if (dirty_) {   // a static texture written after its upload: refresh its slot
            SDL_Rect r{atlasX_, atlasY_, width_, height_};
            SDL_UpdateTexture(TextureAtlas::Get().PageTexture(atlasPage_), &r, pixels_.data(), width_ * 4);
            dirty_ = false;
        }
        const float s = 1.0f / TextureAtlas::Get().pageSide;
        return {TextureAtlas::Get().PageTexture(atlasPage_), atlasX_ * s, atlasY_ * s, (atlasX_ + width_) * s,
                (atlasY_ + height_) * s};
    }
    if (!own_) {
        own_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, DeviceAccess(renderer, dynamic_), width_, height_);
        if (!own_) {
            Log::Error("texture '" + name_ + "' could not be uploaded: " + SDL_GetError());
            return {};
        }
        SDL_SetTextureBlendMode(own_, SDL_BLENDMODE_BLEND);
        g_deviceBytes += Bytes(width_, height_);
        if (!SoftwareDevice(renderer)) SDL_SetTextureScaleMode(own_, SDL_ScaleModeLinear);
        dirty_ = true;
        dirtyX0_ = dirtyY0_ = 0;
        dirtyX1_ = width_;
        dirtyY1_ = height_;
    }
    if (shared_) dirty_ = false;   // written in place
    if (dirty_) {
        if (released_) RestorePixels();
        SDL_Rect r{dirtyX0_, dirtyY0_, dirtyX1_ - dirtyX0_, dirtyY1_ - dirtyY0_};
        SDL_UpdateTexture(own_, &r, pixels_.data() + static_cast<std::size_t>(dirtyY0_) * width_ + dirtyX0_, width_ * 4);
        dirty_ = false;
        if (!dynamic_) ReleasePixels();
        else if (SoftwareDevice(renderer)) Share(renderer);
    }
    return {own_, 0, 0, 1, 1};
}

void Texture::Share(SDL_Renderer*) {
    void* p = nullptr;
    int pitch = 0;
    if (shared_ || !own_ || SDL_LockTexture(own_, nullptr, &p, &pitch) != 0) return;
    SDL_UnlockTexture(own_);
    // The software device's copy is the surface the texture was just uploaded to, rows packed.
    if (!p || pitch != width_ * 4) return;
    {
        std::lock_guard lock(pixelMutex_);
        g_cpuBytes -= static_cast<long long>(pixels_.size() * sizeof(std::uint32_t));
        std::vector<std::uint32_t>().swap(pixels_);
        shared_ = static_cast<std::uint32_t*>(p);
    }
    std::lock_guard lock(g_sharedMutex);
    g_shared.push_back(this);
}

void Texture::Unshare(bool deviceAlive) {
    std::lock_guard lock(pixelMutex_);
    if (!shared_) return;
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    if (deviceAlive) pixels_.assign(shared_, shared_ + n);
    else {
        pixels_.assign(n, 0u);
        Log::Error("texture '" + name_ + "' lost its pixels with a device that was not ended first");
    }
    g_cpuBytes += Bytes(width_, height_);
    shared_ = nullptr;
}

// Before a device goes (or a new one starts) every shared texture takes its pixels back; only
// those of the device still current can be read, the rest went with a device never ended.
void UnshareDevicePixels() {
    std::lock_guard lock(g_sharedMutex);   // held throughout: a texture may die on another thread
    const std::uint64_t dev = RenderPipeline::currentDevice();
    for (Texture* t : g_shared) t->Unshare(t->device_ == dev);
    g_shared.clear();
}

// --- Factories ---

bool Texture::SvgSize(std::string_view svg, float& width, float& height, const std::string& name) {
    RsvgHandle* h = OpenSvg(svg, name);
    if (!h) return false;
    double w = 0, hh = 0;
    bool ok = DocumentSize(h, w, hh);
    g_object_unref(h);
    if (!ok) {
        Log::Error("SVG '" + name + "' has no size (no width/height and no viewBox)");
        return false;
    }
    width = static_cast<float>(w);
    height = static_cast<float>(hh);
    return true;
}

std::shared_ptr<Texture> Texture::FromSvgString(std::string_view svg, int widthPx, int heightPx, const std::string& name) {
    RsvgHandle* h = OpenSvg(svg, name);
    if (!h) return Placeholder();
    return RasteriseSvg(h, widthPx, heightPx, name);
}

namespace {
// Cairo keeps premultiplied alpha; the draw path blends straight alpha.
void Unpremultiply(std::uint32_t* px, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = px[i];
        const std::uint32_t a = p >> 24;
        if (a == 0) { px[i] = 0; continue; }
        if (a == 255) continue;
        std::uint32_t r = std::min<std::uint32_t>(255, (((p >> 16) & 255) * 255 + a / 2) / a);
        std::uint32_t g = std::min<std::uint32_t>(255, (((p >> 8) & 255) * 255 + a / 2) / a);
        std::uint32_t b = std::min<std::uint32_t>(255, ((p & 255) * 255 + a / 2) / a);
        px[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}
}  // namespace

std::shared_ptr<Texture> RasteriseSvg(RsvgHandle* h, int widthPx, int heightPx, const std::string& name) {
    using T = Texture;
    constexpr int kMaxSide = T::kMaxSide;
    auto Placeholder = [] { return T::Placeholder(); };
    double dw = 0, dh = 0;
    if (!DocumentSize(h, dw, dh)) {
        Log::Error("SVG '" + name + "' has no size (no width/height and no viewBox)");
        g_object_unref(h);
        return Placeholder();
    }
    if (dw > kMaxSide || dh > kMaxSide) {
        Log::Error("SVG '" + name + "' is " + std::to_string(std::llround(std::min(dw, 1e15))) + "x" +
                   std::to_string(std::llround(std::min(dh, 1e15))) +
                   " pixels, more than " + std::to_string(kMaxSide) + " a side; refused");
        g_object_unref(h);
        return Placeholder();
    }
    int w = widthPx, hh = heightPx;
    if (w <= 0 && hh <= 0) {
        w = static_cast<int>(std::ceil(dw));
        hh = static_cast<int>(std::ceil(dh));
    } else if (w <= 0) {
        w = static_cast<int>(std::ceil(hh * dw / dh));
    } else if (hh <= 0) {
        hh = static_cast<int>(std::ceil(w * dh / dw));
    }
    if (w <= 0 || hh <= 0 || w > kMaxSide || hh > kMaxSide) {
        Log::Error("SVG '" + name + "' raster of " + std::to_string(w) + "x" + std::to_string(hh) + " refused: sides must be 1.." +
                   std::to_string(kMaxSide) + " pixels");
        g_object_unref(h);
        return Placeholder();
    }
    // Cairo draws straight into the texture's (zeroed) pixels: one raster in memory, not two.
    auto t = std::make_shared<Texture>(w, hh, name);
    std::uint32_t* px = t->mutablePixels();
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px), CAIRO_FORMAT_ARGB32,
                                                                w, hh, w * 4);
    if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
        Log::Error("SVG '" + name + "': no memory for a " + std::to_string(w) + "x" + std::to_string(hh) + " raster");
        cairo_surface_destroy(surf);
        g_object_unref(h);
        return Placeholder();
    }
    cairo_t* cr = cairo_create(surf);
    RsvgRectangle viewport{0, 0, double(w), double(hh)};
    GError* err = nullptr;
    bool ok = rsvg_handle_render_document(h, cr, &viewport, &err);
    cairo_destroy(cr);
    g_object_unref(h);
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    if (!ok) {
        Log::Error("SVG '" + name + "' could not be drawn: " + (err ? err->message : "unknown error"));
        if (err) g_error_free(err);
        return Placeholder();
    }
    Unpremultiply(px, static_cast<std::size_t>(w) * hh);
    return t;
}

std::shared_ptr<Texture> Texture::FromSvgFile(const std::string& path, int widthPx, int heightPx) {
    std::string full = ResolveContentPath(path);
    std::string text;
    if (!ReadWholeFile(full, text, "SVG file")) return Placeholder();
    return FromSvgString(text, widthPx, heightPx, path);
}

std::shared_ptr<Texture> Texture::FromBytes(const void* data, std::size_t size, const std::string& name) {
    if (!data || size == 0) {
        Log::Error("image '" + name + "' is empty; refused");
        return Placeholder();
    }
    if (size > kMaxBytes) {
        Log::Error("image '" + name + "' is larger than the " + std::to_string(kMaxBytes >> 20) + " MB limit; refused");
        return Placeholder();
    }
    auto* d = static_cast<const unsigned char*>(data);
    ImageKind kind = Sniff(d, size);
    if (kind == ImageKind::Svg) return FromSvgString(std::string_view(reinterpret_cast<const char*>(d), size), 0, 0, name);
    if (kind == ImageKind::Unknown) {
        Log::Error("image '" + name + "' is not a PNG, JPEG or SVG; refused");
        return Placeholder();
    }
    int w = 0, h = 0;
    if (!HeaderSize(kind, d, size, w, h)) {
        Log::Error("image '" + name + "' has a broken header; refused");
        return Placeholder();
    }
    if (w > kMaxSide || h > kMaxSide) {
        Log::Error("image '" + name + "' is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                   std::to_string(kMaxSide) + " a side; refused");
        return Placeholder();
    }
    SDL_RWops* rw = SDL_RWFromConstMem(d, static_cast<int>(size));
    SDL_Surface* s = rw ? (kind == ImageKind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw)) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) {
        Log::Error("image '" + name + "' could not be decoded (" + IMG_GetError() + "); refused");
        return Placeholder();
    }
    if (s->w != w || s->h != h) {   // header and data disagree: treat as hostile
        SDL_FreeSurface(s);
        Log::Error("image '" + name + "' decoded to a different size than its header says; refused");
        return Placeholder();
    }
    auto t = FromSurface(s, name);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::FromImageFile(const std::string& path) {
    std::string full = ResolveContentPath(path);
    std::string bytes;
    if (!ReadWholeFile(full, bytes, "image file")) return Placeholder();
    return FromBytes(bytes.data(), bytes.size(), path);
}

std::string ResolveContentPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    if (Resources::contentRoot().empty()) return path;
    std::string p = Resources::PathOf(path);
    std::ifstream probe(p);
    return probe ? p : path;
}

// --- Cache ---

namespace {
// One context's textures; load workers reach it too, hence the lock.
struct CacheState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::map<std::string, std::pair<float, float>> sizes;
    std::map<std::string, RsvgHandle*> opened;
    std::deque<std::weak_ptr<Texture>> uploads;   // cached, not yet on the device
    void DropOpened() {
        for (auto& [path, h] : opened) g_object_unref(h);
        opened.clear();
    }
    ~CacheState() { DropOpened(); }
};
CacheState& CS() { return Context::Current().Get<CacheState>(); }
std::map<std::string, std::shared_ptr<Texture>>& Cache() { return CS().textures; }
std::map<std::string, std::pair<float, float>>& Sizes() { return CS().sizes; }

std::shared_ptr<Texture> Cached(const std::string& key) {
    std::lock_guard lock(CS().mutex);
    auto it = Cache().find(key);
    return it == Cache().end() ? nullptr : it->second;
}
std::shared_ptr<Texture> Store(const std::string& key, std::shared_ptr<Texture> t) {
    if (t->isPlaceholder()) return t;   // a fixed file should load on the next try
    std::lock_guard lock(CS().mutex);
    auto [it, inserted] = Cache().emplace(key, t);
    return it->second;
}
}  // namespace

float TextureCache::BucketScale(float scale) {
    if (!(scale > 0)) return 1;
    // Sixteenth-octave steps, rounded up so a raster is never smaller than asked: close to the
    // size drawn (coarser steps made full-screen art up to 40 % more pixels than the screen).
    float steps = std::ceil(std::log2(scale) * 16 - 1e-3f);
    return std::pow(2.0f, steps / 16);
}

namespace {
// A document opened for its size is kept until its raster is made, so a file is parsed once.
RsvgHandle* TakeOpened(const std::string& full) {
    std::lock_guard lock(CS().mutex);
    auto it = CS().opened.find(full);
    if (it == CS().opened.end()) return nullptr;
    RsvgHandle* h = it->second;
    CS().opened.erase(it);
    return h;
}

// Opens the file (or takes the handle its size was read from) and remembers its size.
RsvgHandle* OpenSvgFile(const std::string& full, const std::string& path, double& dw, double& dh) {
    RsvgHandle* h = TakeOpened(full);
    if (!h) {
        std::string text;
        if (!ReadWholeFile(full, text, "SVG file")) return nullptr;
        h = OpenSvg(text, path);
        if (!h) return nullptr;
    }
    if (!DocumentSize(h, dw, dh)) {
        Log::Error("SVG '" + path + "' has no size (no width/height and no viewBox)");
        g_object_unref(h);
        return nullptr;
    }
    std::lock_guard lock(CS().mutex);
    Sizes()[full] = {float(dw), float(dh)};
    return h;
}
}  // namespace

namespace {
// The scale a dw x dh document is rasterised at when `scale` is asked for: the scale itself for
// large art (`exact`), else its bucket.
float CacheScale(float dw, float dh, float scale, bool& exact) {
    exact = scale > 0 && std::max(dw, dh) * scale >= TextureCache::kExactSide;
    return exact ? scale : TextureCache::BucketScale(scale);
}
}  // namespace

float TextureCache::ScaleFor(const std::string& path, float scale) {
    if (!(scale > 0)) return 1;
    float dw = 0, dh = 0;
    bool exact = false;
    return SvgSize(path, dw, dh) ? CacheScale(dw, dh, scale, exact) : BucketScale(scale);
}

std::shared_ptr<Texture> TextureCache::Svg(const std::string& path, float scale) {
    float sdw = 0, sdh = 0;
    bool exact = false;
    const float bucket = SvgSize(path, sdw, sdh) ? CacheScale(sdw, sdh, scale, exact) : BucketScale(scale);
    std::string full = ResolveContentPath(path);
    char key[64];
    if (exact) {
        // Large art is made at the size it is drawn: a raster a few percent larger would be
        // scaled down every frame, slowly on the CPU and dropping a texel row here and there.
        std::snprintf(key, sizeof key, "@=%dx%d", std::max(1, int(std::ceil(sdw * bucket - 1e-3f))),
                      std::max(1, int(std::ceil(sdh * bucket - 1e-3f))));
    } else {
        std::snprintf(key, sizeof key, "@%.4f", bucket);
    }
    std::string k = "svg:" + full + key;
    if (auto t = Cached(k)) {
        // Released art never drawn is read for its pixels: a worker makes them again now, so
        // the main thread does not rasterise when it reads them.
        if (t->released_ && !t->bound_ && !MainThread::IsMainThread()) t->RestorePixels();
        return t;
    }
    double ddw = 0, ddh = 0;
    RsvgHandle* h = OpenSvgFile(full, path, ddw, ddh);
    if (!h) return Texture::Placeholder();
    const float dw = float(ddw), dh = float(ddh);
    float s = bucket;
    float side = std::max(dw, dh) * s;
    if (side > Texture::kMaxSide) s = Texture::kMaxSide / std::max(dw, dh);   // largest raster allowed
    int w = std::max(1, static_cast<int>(std::ceil(dw * s - 1e-3f)));
    int hh = std::max(1, static_cast<int>(std::ceil(dh * s - 1e-3f)));
    w = std::min(w, Texture::kMaxSide);
    hh = std::min(hh, Texture::kMaxSide);
    auto t = RasteriseSvg(h, w, hh, path);
    if (!t->isPlaceholder()) {
        t->source_ = full;
        t->releasable_ = true;
    }
    return Store(k, std::move(t));
}

namespace {
// The part (x, y, w, h) of the document drawn at fullW x fullH, premultiplied, into `part`: the
// whole document moved by whole texels, so each texel is the one a whole raster has there (a
// clip would cut the shapes' edges where it starts and shift their antialiasing a little).
bool RenderPart(RsvgHandle* h, int fullW, int fullH, int x, int y, int w, int hh, std::vector<std::uint32_t>& part,
                GError** err) {
    part.assign(static_cast<std::size_t>(w) * hh, 0u);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(part.data()),
                                                                CAIRO_FORMAT_ARGB32, w, hh, w * 4);
    bool ok = cairo_surface_status(surf) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_t* cr = cairo_create(surf);
        RsvgRectangle viewport{-double(x), -double(y), double(fullW), double(fullH)};
        ok = rsvg_handle_render_document(h, cr, &viewport, err);
        cairo_destroy(cr);
        cairo_surface_flush(surf);
    }
    cairo_surface_destroy(surf);
    return ok;
}
}  // namespace

SlicedRaster TextureCache::SlicedShape(float dw, float dh, float scale, float left, float bottom, float right, float top) {
    SlicedRaster out;
    // The whole raster's size, as Svg makes it: the borders are cut from that grid.
    bool exact = false;
    float s = CacheScale(dw, dh, scale, exact);
    if (std::max(dw, dh) * s > Texture::kMaxSide) s = Texture::kMaxSide / std::max(dw, dh);
    const int w = std::min(Texture::kMaxSide, std::max(1, static_cast<int>(std::ceil(dw * s - 1e-3f))));
    const int hh = std::min(Texture::kMaxSide, std::max(1, static_cast<int>(std::ceil(dh * s - 1e-3f))));
    out.scaleX = float(w) / dw;
    out.scaleY = float(hh) / dh;
    auto texels = [](float inset, float perPixel, int side) {
        return std::clamp(static_cast<int>(std::ceil(std::max(0.0f, inset) * perPixel - 1e-3f)), 0, side);
    };
    int l = texels(left, out.scaleX, w), r = texels(right, out.scaleX, w);
    int t = texels(top, out.scaleY, hh), b = texels(bottom, out.scaleY, hh);
    if (l + r > w) r = w - l;
    if (t + b > hh) b = hh - t;
    out.left = float(l);
    out.right = float(r);
    out.top = float(t);
    out.bottom = float(b);
    return out;
}

SlicedRaster TextureCache::SlicedSvg(const std::string& path, float scale, float left, float bottom, float right, float top) {
    // A few texels of the flat middle: enough for filtering on the device to read only middle.
    constexpr int kMiddle = 4;
    float dw = 0, dh = 0;
    if (!SvgSize(path, dw, dh)) {
        SlicedRaster out;
        out.texture = Texture::Placeholder();
        return out;
    }
    SlicedRaster out = SlicedShape(dw, dh, scale, left, bottom, right, top);
    bool exact = false;
    const float bucket = CacheScale(dw, dh, scale, exact);
    const int w = int(std::lround(out.scaleX * dw)), hh = int(std::lround(out.scaleY * dh));
    const int l = int(out.left), r = int(out.right), t = int(out.top), b = int(out.bottom);
    const int mx = std::min(kMiddle, w - l - r), my = std::min(kMiddle, hh - t - b);
    const int sw = std::max(1, l + mx + r), sh = std::max(1, t + my + b);
    const std::string full = ResolveContentPath(path);
    char key[96];
    if (exact)
        std::snprintf(key, sizeof key, "@=%dx%d#%d,%d,%d,%d", w, hh, l, b, r, t);
    else
        std::snprintf(key, sizeof key, "@%.4f#%d,%d,%d,%d", bucket, l, b, r, t);
    const std::string k = "slice:" + full + key;
    if (auto cached = Cached(k)) {
        out.texture = std::move(cached);
        return out;
    }
    const std::vector<int> slices{w, hh, l, b, r, t, mx, my};
    std::vector<std::uint32_t> px;
    if (!RedrawSlices(full, path, slices, px)) {
        out.texture = Texture::Placeholder();
        return out;
    }
    auto tex = std::make_shared<Texture>(sw, sh, path);
    tex->pixels_.swap(px);
    // Once on the device its CPU copy goes, as a whole raster's does; read again (an alpha hit
    // test), it is made again as the same borders.
    tex->source_ = full;
    tex->slices_ = slices;
    tex->releasable_ = true;
    out.texture = Store(k, std::move(tex));
    return out;
}

namespace {
// The borders of the raster Svg makes at the whole size slices[0] x slices[1], straight alpha.
bool RedrawSlices(const std::string& full, const std::string& name, const std::vector<int>& slices, std::vector<std::uint32_t>& out) {
    if (slices.size() != 8) return false;
    const int w = slices[0], hh = slices[1], l = slices[2], b = slices[3], r = slices[4], t = slices[5], mx = slices[6],
              my = slices[7];
    const int sw = std::max(1, l + mx + r), sh = std::max(1, t + my + b);
    double ddw = 0, ddh = 0;
    RsvgHandle* h = OpenSvgFile(full, name, ddw, ddh);
    if (!h) return false;
    out.assign(static_cast<std::size_t>(sw) * sh, 0u);
    std::uint32_t* px = out.data();
    GError* err = nullptr;
    bool ok = true;
    // Each quadrant is the whole document drawn at the whole raster's size into a surface of
    // the quadrant's own size, moved by whole texels so the part wanted lands in it (a clip
    // would cut the shapes' edges where it starts and shift their antialiasing a little).
    const int xs[2][2] = {{0, 0}, {l + mx, w - r}}, ys[2][2] = {{0, 0}, {t + my, hh - b}};   // {to, from}
    const int ws[2] = {l + mx, r}, hs[2] = {t + my, b};
    std::vector<std::uint32_t> part;
    for (int qy = 0; qy < 2 && ok; ++qy)
        for (int qx = 0; qx < 2 && ok; ++qx) {
            const int qw = ws[qx], qh = hs[qy];
            if (qw <= 0 || qh <= 0) continue;
            ok = RenderPart(h, w, hh, xs[qx][1], ys[qy][1], qw, qh, part, &err);
            for (int y = 0; y < qh && ok; ++y)
                std::memcpy(px + static_cast<std::size_t>(ys[qy][0] + y) * sw + xs[qx][0], part.data() + static_cast<std::size_t>(y) * qw,
                            static_cast<std::size_t>(qw) * 4);
        }
    g_object_unref(h);
    if (!ok) {
        Log::Error("SVG '" + name + "' could not be drawn: " + (err ? err->message : "no memory for its borders"));
        if (err) g_error_free(err);
        return false;
    }
    Unpremultiply(px, out.size());
    return true;
}
}  // namespace

bool TextureCache::SvgSize(const std::string& path, float& width, float& height) {
    std::string full = ResolveContentPath(path);
    {
        std::lock_guard lock(CS().mutex);
        auto it = Sizes().find(full);
        if (it != Sizes().end()) {
            width = it->second.first;
            height = it->second.second;
            return true;
        }
    }
    double dw = 0, dh = 0;
    RsvgHandle* h = OpenSvgFile(full, path, dw, dh);
    if (!h) return false;
    width = float(dw);
    height = float(dh);
    std::lock_guard lock(CS().mutex);
    auto [it, inserted] = CS().opened.emplace(full, h);
    if (!inserted) g_object_unref(h);
    return true;
}

std::shared_ptr<Texture> TextureCache::Image(const std::string& path) {
    std::string full = ResolveContentPath(path);
    std::string k = "img:" + full;
    if (auto t = Cached(k)) return t;
    return Store(k, Texture::FromImageFile(full));
}

bool TextureCache::SvgTiles(const std::string& path, int width, int height, int tile, const TilePixels& each) {
    if (width <= 0 || height <= 0 || width > Texture::kMaxSide || height > Texture::kMaxSide || tile <= 0) {
        Log::Error("SVG '" + path + "' raster of " + std::to_string(width) + "x" + std::to_string(height) + " refused: sides must be 1.." +
                   std::to_string(Texture::kMaxSide) + " pixels");
        return false;
    }
    const std::string full = ResolveContentPath(path);
    double ddw = 0, ddh = 0;
    RsvgHandle* h = OpenSvgFile(full, path, ddw, ddh);
    if (!h) return false;
    GError* err = nullptr;
    bool ok = true;
    std::vector<std::uint32_t> part;
    // Each tile is the whole document drawn at the whole raster's size, moved by whole texels
    // so the tile's part lands in it: the same texels a whole raster would have there.
    for (int y0 = 0; y0 < height && ok; y0 += tile)
        for (int x0 = 0; x0 < width && ok; x0 += tile) {
            const int tw = std::min(tile, width - x0), th = std::min(tile, height - y0);
            ok = RenderPart(h, width, height, x0, y0, tw, th, part, &err);
            if (!ok) break;
            Unpremultiply(part.data(), part.size());
            each(x0, y0, tw, th, part.data());
        }
    g_object_unref(h);
    if (!ok) {
        Log::Error("SVG '" + path + "' could not be drawn: " + (err ? err->message : "no memory for a tile"));
        if (err) g_error_free(err);
    }
    return ok;
}

void TextureCache::PrepareSvg(const std::string& path, float scale) { (void)Svg(path, scale); }

void TextureCache::ReleasePixels(const std::shared_ptr<Texture>& texture) {
    if (texture) texture->ReleasePixels();
}

void TextureCache::QueueUpload(const std::shared_ptr<Texture>& texture, bool dynamicToo) {
    if (!texture || (texture->dynamic() && !dynamicToo) || texture->isPlaceholder()) return;
    std::lock_guard lock(CS().mutex);
    CS().uploads.push_back(texture);
}

void TextureCache::UploadPending(SDL_Renderer* renderer, long pixelBudget) {
    TextureAtlas::Get().Compact(renderer);
    TextureAtlas::Get().FreeEmptyPages();
    const std::uint64_t dev = RenderPipeline::currentDevice();
    long spent = 0;
    while (spent < pixelBudget || spent == 0) {
        std::shared_ptr<Texture> t;
        {
            std::lock_guard lock(CS().mutex);
            if (CS().uploads.empty()) return;
            t = CS().uploads.front().lock();
            CS().uploads.pop_front();
        }
        if (!t || t->device_ == dev) continue;   // gone, or drawn already
        // Art only the cache still holds was outgrown by a larger raster: nothing draws it.
        if (t->releasable_ && t.use_count() <= 2) continue;
        t->Bind(renderer);
        spent += long(t->width()) * t->height();
    }
}

std::size_t TextureCache::pendingUploads() {
    std::lock_guard lock(CS().mutex);
    return CS().uploads.size();
}

void TextureCache::Trim(Release how) {
    std::vector<std::shared_ptr<Texture>> dropped;   // let go of here, outside the lock, or queued
    std::map<std::string, RsvgHandle*> documents;
    {
        std::lock_guard lock(CS().mutex);
        for (auto it = Cache().begin(); it != Cache().end();) {
            if (it->second.use_count() != 1) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(it->second));
            it = Cache().erase(it);
        }
        if (how == Release::Now) CS().DropOpened();
        else documents.swap(CS().opened);
    }
    if (how == Release::Now) return;
    for (auto& t : dropped) ReleaseQueue::Later(std::move(t));
    for (const auto& [path, h] : documents)
        ReleaseQueue::Later(std::shared_ptr<const void>(h, [](const void* p) { g_object_unref(const_cast<void*>(p)); }));
}

void TextureCache::Clear() {
    std::lock_guard lock(CS().mutex);
    Cache().clear();
    CS().uploads.clear();
    Sizes().clear();
    CS().DropOpened();
}

std::size_t TextureCache::size() {
    std::lock_guard lock(CS().mutex);
    return Cache().size();
}

std::size_t TextureCache::bytes() {
    std::lock_guard lock(CS().mutex);
    std::size_t total = 0;
    for (const auto& [key, texture] : Cache())
        total += texture->cpuBytes();
    return total;
}

std::vector<TextureCache::Entry> TextureCache::Entries() {
    std::vector<Entry> out;
    {
        std::lock_guard lock(CS().mutex);
        for (const auto& [key, texture] : Cache())
            out.push_back({key, texture->width(), texture->height(), texture.use_count() - 1, texture->cpuBytes()});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return std::int64_t(a.width) * a.height > std::int64_t(b.width) * b.height;
    });
    return out;
}

std::size_t Texture::liveBytes() { return static_cast<std::size_t>(std::max(0LL, g_cpuBytes.load())); }
std::size_t Texture::deviceBytes() { return static_cast<std::size_t>(std::max(0LL, g_deviceBytes.load())); }

void ForgetAtlasPages() {
    UnshareDevicePixels();
    TextureAtlas::Get().Forget();
}

}  // namespace engine
