#include "engine/render/Sprite.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <cmath>
#include <thread>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
struct ScreenScale {
    std::atomic<float> ppu{72};   // 720 pixels over 10 world units; read by load workers
};
std::atomic<float>& ScreenPpu() { return Context::Current().Get<ScreenScale>().ppu; }

// One background thread for re-rasterising art that is shown larger than it was made for, so
// a zoom that enlarges many sprites at once queues them instead of starting a thread each.
// The worker belongs to the engine context and is joined when the context goes, before the
// texture cache it fills.
class BackgroundRaster {
public:
    BackgroundRaster() {
        (void)TextureCache::size();   // the cache is made first, so it is destroyed after this
        thread_ = std::thread([this] { Loop(); });
    }
    ~BackgroundRaster() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
            jobs_.clear();
        }
        cv_.notify_one();
        thread_.join();
    }
    void Push(std::function<void()> job) {
        {
            std::lock_guard lock(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }
private:
    void Loop() {
        for (;;) {
            std::function<void()> j;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                j = std::move(jobs_.front());
                jobs_.pop_front();
            }
            j();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

void RunInBackground(std::function<void()> job) { Context::Current().Get<BackgroundRaster>().Push(std::move(job)); }

// A raster made by `make` and handed to `apply(sprite, raster)` on the main thread: at once in a
// deterministic run or when asked from a worker (a scene's prepare step), otherwise on the
// background rasteriser, the sprite showing what it has until the new raster is ready.
template <class Make, class Apply>
void MakeThenApply(const std::shared_ptr<Sprite>& sprite, Make make, Apply apply) {
    if (SceneManager::deterministicLoads() || !MainThread::IsMainThread()) {
        apply(sprite, make());
        return;
    }
    std::weak_ptr<Sprite> weak = sprite;
    RunInBackground([weak, make = std::move(make), apply = std::move(apply)] {
        auto raster = make();
        MainThread::Post([weak, raster = std::move(raster), apply] {
            if (auto self = weak.lock()) apply(self, raster);
        });
    });
}

// The largest raster of each SVG file a scene's prepare step made because the file is shown
// larger than it is first made, while a sprite holds it: a sprite made of that file in the
// scene's build starts from it instead of from a smaller raster its first frame would outgrow.
struct PreparedRasters {
    std::mutex mutex;
    std::map<std::string, std::pair<std::weak_ptr<Texture>, float>> largest;
};
PreparedRasters& Prepared() { return Context::Current().Get<PreparedRasters>(); }

void RememberPrepared(const std::string& path, const std::shared_ptr<Texture>& tex, float scale) {
    PreparedRasters& p = Prepared();
    std::lock_guard lock(p.mutex);
    auto& [known, knownScale] = p.largest[path];
    if (known.expired() || scale > knownScale) {
        known = tex;
        knownScale = scale;
    }
}

std::shared_ptr<Texture> PreparedAtLeast(const std::string& path, float scale) {
    PreparedRasters& p = Prepared();
    std::lock_guard lock(p.mutex);
    auto it = p.largest.find(path);
    if (it == p.largest.end()) return nullptr;
    auto tex = it->second.first.lock();
    if (!tex) p.largest.erase(it);
    return tex && it->second.second >= scale ? tex : nullptr;
}
}  // namespace

void Sprite::QueueOnRasteriser(std::function<void()> job) { RunInBackground(std::move(job)); }

float Sprite::RasterScaleFor(float pixelsPerUnit) {
    // The cache rounds it to its buckets, or keeps it for large art (TextureCache::ScaleFor).
    return ScreenPpu().load() / (pixelsPerUnit > 0 ? pixelsPerUnit : 100);
}

void Sprite::PrepareSvgFiles(const std::vector<std::string>& paths, float pixelsPerUnit) {
    const float scale = RasterScaleFor(pixelsPerUnit);
    const std::size_t workers = std::min<std::size_t>(paths.size(), std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) TextureCache::PrepareSvg(paths[i], scale);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
}

void Sprite::SetScreenPixelsPerUnit(float v) {
    if (v > 0) ScreenPpu() = v;
}
float Sprite::screenPixelsPerUnit() { return ScreenPpu().load(); }

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    if (!texture) texture = Texture::Placeholder();
    TextureCache::QueueUpload(texture);
    s->name_ = texture->name();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    if (!texture) texture = Texture::Placeholder();
    Rect r{0, 0, float(texture->width()), float(texture->height())};
    return Create(std::move(texture), r, {0.5f, 0.5f}, pixelsPerUnit);
}

namespace {
// The scale a sprite's first raster is made at: the screen's, or the one asked for (the bucket
// or exact scale the cache makes, no larger than a texture may be).
float FirstRasterScale(const std::string& path, float pixelsPerUnit, float asked) {
    if (!(asked > 0)) return Sprite::RasterScaleFor(pixelsPerUnit);
    float dw = 0, dh = 0;
    const float scale = TextureCache::ScaleFor(path, asked);
    if (!TextureCache::SvgSize(path, dw, dh) || !(std::max(dw, dh) > 0)) return scale;
    return std::min(scale, float(Texture::kMaxSide) / std::max(dw, dh));
}
}  // namespace

std::shared_ptr<Sprite> Sprite::FromSvgFile(const std::string& path, float pixelsPerUnit, Vector2 pivot, float rasterScale) {
    if (pixelsPerUnit <= 0) pixelsPerUnit = 100;
    const float scale = FirstRasterScale(path, pixelsPerUnit, rasterScale);
    auto tex = PreparedAtLeast(path, scale);
    if (!tex) {
        tex = TextureCache::Svg(path, scale);
        if (rasterScale > 0 && !MainThread::IsMainThread() && !tex->isPlaceholder()) RememberPrepared(path, tex, scale);
    }
    auto s = std::make_shared<Sprite>();
    s->name_ = path;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->texture_ = tex;
    if (tex->isPlaceholder()) {   // keep a visible square of a sensible size
        s->rect_ = {0, 0, pixelsPerUnit, pixelsPerUnit};
        s->rasterScale_ = tex->width() / pixelsPerUnit;
        return s;
    }
    float dw = 0, dh = 0;
    if (!TextureCache::SvgSize(path, dw, dh)) {
        s->rect_ = {0, 0, float(tex->width()), float(tex->height())};
        return s;
    }
    s->svgPath_ = path;
    s->rect_ = {0, 0, dw, dh};
    s->rasterScale_ = tex->width() / dw;
    // Made by a prepare step, the raster reaches the device over the frames before the scene
    // shows instead of all in its first frame.
    TextureCache::QueueUpload(tex);
    return s;
}

std::shared_ptr<Sprite> Sprite::PlaceholderFor(const std::string& path, std::shared_ptr<Texture> placeholder,
                                              float pixelsPerUnit, Vector2 pivot) {
    auto s = Create(std::move(placeholder), {0, 0, pixelsPerUnit, pixelsPerUnit}, pivot, pixelsPerUnit);
    s->name_ = path;
    return s;
}

std::shared_ptr<Sprite> Sprite::SvgShell(const std::string& path, float dw, float dh, float pixelsPerUnit, Vector2 pivot) {
    auto s = std::make_shared<Sprite>();
    s->name_ = path;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->svgPath_ = path;
    s->rect_ = {0, 0, dw, dh};
    return s;
}

std::shared_ptr<Sprite> Sprite::FromSvgFileSliced(const std::string& path, SpriteBorder border, float pixelsPerUnit,
                                                  Vector2 pivot, float rasterScale) {
    if (pixelsPerUnit <= 0) pixelsPerUnit = 100;
    SlicedRaster raster = TextureCache::SlicedSvg(path, FirstRasterScale(path, pixelsPerUnit, rasterScale), border.left, border.bottom,
                                                  border.right, border.top);
    float dw = 0, dh = 0;
    if (raster.texture->isPlaceholder() || !TextureCache::SvgSize(path, dw, dh))
        return PlaceholderFor(path, raster.texture, pixelsPerUnit, pivot);
    auto s = SvgShell(path, dw, dh, pixelsPerUnit, pivot);
    s->sliced_ = true;
    s->askedBorder_ = border;
    s->ApplySliced(raster);
    TextureCache::QueueUpload(s->texture_);
    return s;
}

void Sprite::ApplySliced(const SlicedRaster& raster) {
    texture_ = raster.texture;
    rasterScale_ = raster.scaleX;
    texelBorder_ = {raster.left, raster.bottom, raster.right, raster.top};
    // Drawn at exactly the texels they hold, the corners keep the whole raster's pixels.
    border_ = {raster.left / raster.scaleX, raster.bottom / raster.scaleY, raster.right / raster.scaleX,
               raster.top / raster.scaleY};
}

std::shared_ptr<Sprite> Sprite::FromSvgFileOnDemand(const std::string& path, const SpriteBorder* slicedBorder,
                                                    float pixelsPerUnit, Vector2 pivot) {
    if (pixelsPerUnit <= 0) pixelsPerUnit = 100;
    float dw = 0, dh = 0;
    // A file that cannot be read (logged) gives the placeholder square at once, as an eager
    // sprite does, so nothing waits for a picture that cannot come.
    if (!TextureCache::SvgSize(path, dw, dh) || !(dw > 0) || !(dh > 0))
        return PlaceholderFor(path, Texture::Placeholder(), pixelsPerUnit, pivot);
    auto s = SvgShell(path, dw, dh, pixelsPerUnit, pivot);
    s->texture_ = Texture::Placeholder();
    s->rasterScale_ = 0;
    s->unmade_ = true;
    s->rasterPending_ = true;   // a draw asks for no larger raster before the first one is up
    if (slicedBorder) {
        s->sliced_ = true;
        s->askedBorder_ = *slicedBorder;
        const SlicedRaster shape = TextureCache::SlicedShape(dw, dh, RasterScaleFor(pixelsPerUnit), slicedBorder->left,
                                                             slicedBorder->bottom, slicedBorder->right, slicedBorder->top);
        s->border_ = {shape.left / shape.scaleX, shape.bottom / shape.scaleY, shape.right / shape.scaleX,
                      shape.top / shape.scaleY};
    }
    return s;
}

bool Sprite::rasterReady() const {
    std::lock_guard lock(mutex_);
    return !unmade_;
}

void Sprite::MakeRaster() {
    float scale = 0;
    unsigned ask = 0;
    {
        std::lock_guard lock(mutex_);
        if (!unmade_ || making_) return;
        making_ = true;
        ask = ++rasterAsks_;
        scale = RasterScaleFor(pixelsPerUnit_);
    }
    const std::string path = svgPath_;
    const bool sliced = sliced_;
    const SpriteBorder b = askedBorder_;
    auto make = [path, scale, sliced, b] {
        if (sliced) return TextureCache::SlicedSvg(path, scale, b.left, b.bottom, b.right, b.top);
        SlicedRaster whole;
        whole.texture = PreparedAtLeast(path, scale);
        if (!whole.texture) whole.texture = TextureCache::Svg(path, scale);
        return whole;
    };
    auto apply = [ask](const std::shared_ptr<Sprite>& self, const SlicedRaster& raster) {
        std::lock_guard lock(self->mutex_);
        if (!self->making_ || self->rasterAsks_ != ask) return;   // let go of before it came
        self->making_ = false;
        self->unmade_ = false;
        self->rasterPending_ = false;
        // A raster that failed (logged) leaves the placeholder and is not asked for again.
        if (raster.texture->isPlaceholder()) {
            self->rasterScale_ = float(Texture::kMaxSide);
            return;
        }
        TextureCache::QueueUpload(raster.texture);
        if (self->sliced_) {
            self->ApplySliced(raster);
        } else {
            self->texture_ = raster.texture;
            self->rasterScale_ = raster.texture->width() / self->rect_.width;
        }
    };
    MakeThenApply(shared_from_this(), make, apply);
}

void Sprite::ReleaseRaster() {
    std::shared_ptr<Texture> gone;
    std::lock_guard lock(mutex_);
    if (!isSvg() || (unmade_ && !making_)) return;
    // A failed raster keeps its placeholder: asking again would only fail again.
    if (!unmade_ && texture_ && texture_->isPlaceholder()) return;
    gone = std::move(texture_);
    texture_ = Texture::Placeholder();
    rasterScale_ = 0;
    unmade_ = true;
    making_ = false;
    rasterPending_ = true;
}

SpriteBorder Sprite::border() const {
    std::lock_guard lock(mutex_);
    return border_;
}

void Sprite::SetBorder(SpriteBorder b) {
    std::lock_guard lock(mutex_);
    if (isSvg()) return;
    auto clampTo = [](float v, float side) { return std::clamp(v, 0.0f, side); };
    border_ = {clampTo(b.left, rect_.width), clampTo(b.bottom, rect_.height), clampTo(b.right, rect_.width),
               clampTo(b.top, rect_.height)};
    texelBorder_ = border_;
}

bool Sprite::hasBorder() const {
    std::lock_guard lock(mutex_);
    return border_.left > 0 || border_.bottom > 0 || border_.right > 0 || border_.top > 0;
}

void Sprite::innerUv(float& u0, float& v0, float& u1, float& v1) const {
    uv(u0, v0, u1, v1);
    std::lock_guard lock(mutex_);
    const float tw = float(texture_->width()), th = float(texture_->height());
    if (texture_->isPlaceholder()) return;
    u0 += texelBorder_.left / tw;
    u1 -= texelBorder_.right / tw;
    v0 += texelBorder_.top / th;
    v1 -= texelBorder_.bottom / th;
}

std::shared_ptr<Sprite> Sprite::FromImageFile(const std::string& path, float pixelsPerUnit, Vector2 pivot) {
    auto tex = TextureCache::Image(path);
    Rect r{0, 0, float(tex->width()), float(tex->height())};
    auto s = Create(tex, r, pivot, pixelsPerUnit);
    s->name_ = path;
    return s;
}

std::shared_ptr<Texture> Sprite::texture() const {
    std::lock_guard lock(mutex_);
    return texture_;
}

void Sprite::uv(float& u0, float& v0, float& u1, float& v1) const {
    std::lock_guard lock(mutex_);
    const float tw = float(texture_->width()), th = float(texture_->height());
    if (isSvg() || texture_->isPlaceholder()) {   // the whole raster is the sprite
        u0 = 0; v0 = 0; u1 = 1; v1 = 1;
        return;
    }
    u0 = rect_.x / tw;
    v0 = rect_.y / th;
    u1 = (rect_.x + rect_.width) / tw;
    v1 = (rect_.y + rect_.height) / th;
}

void Sprite::RequestScreenScale(float screenPixelsPerWorldUnit) {
    if (!isSvg() || !(screenPixelsPerWorldUnit > 0)) return;
    const float needed = screenPixelsPerWorldUnit / pixelsPerUnit_;   // texture px per document px
    {
        std::lock_guard lock(mutex_);
        if (needed <= rasterScale_ * 1.01f || rasterPending_) return;
        const float maxScale = float(Texture::kMaxSide) / std::max(rect_.width, rect_.height);
        if (rasterScale_ >= maxScale * 0.999f) return;
        rasterPending_ = true;
    }
    const float bucket = std::min(TextureCache::ScaleFor(svgPath_, needed), float(Texture::kMaxSide) / std::max(rect_.width, rect_.height));
    if (sliced_) {
        RequestSlicedScale(bucket);
        return;
    }
    auto apply = [bucket](const std::shared_ptr<Sprite>& self, std::shared_ptr<Texture> tex) {
        std::lock_guard lock(self->mutex_);
        self->rasterPending_ = false;
        if (bucket <= self->rasterScale_) return;
        // A raster that failed (logged once) is not asked for again: the sprite keeps the
        // one it has.
        if (!tex->isPlaceholder()) {
            TextureCache::QueueUpload(tex);
            self->texture_ = std::move(tex);
        }
        self->rasterScale_ = bucket;
    };
    // Made for a scene's prepare step (on its worker), the raster is remembered for the build.
    const bool forPrepare = !MainThread::IsMainThread();
    auto make = [path = svgPath_, bucket, forPrepare] {
        auto tex = TextureCache::Svg(path, bucket);
        if (forPrepare && !tex->isPlaceholder()) RememberPrepared(path, tex, bucket);
        return tex;
    };
    MakeThenApply(shared_from_this(), make, apply);
}

// As RequestScreenScale, for a raster of the borders only.
void Sprite::RequestSlicedScale(float bucket) {
    auto apply = [](const std::shared_ptr<Sprite>& self, SlicedRaster raster) {
        std::lock_guard lock(self->mutex_);
        self->rasterPending_ = false;
        if (raster.scaleX <= self->rasterScale_) return;
        if (!raster.texture->isPlaceholder()) {
            TextureCache::QueueUpload(raster.texture);
            self->ApplySliced(raster);
        } else {
            self->rasterScale_ = raster.scaleX;
        }
    };
    auto make = [path = svgPath_, bucket, b = askedBorder_] {
        return TextureCache::SlicedSvg(path, bucket, b.left, b.bottom, b.right, b.top);
    };
    MakeThenApply(shared_from_this(), make, apply);
}

const std::vector<Vector2>& Sprite::outline() const {
    std::lock_guard lock(mutex_);
    if (outlineDone_) return outline_;
    outlineDone_ = true;
    const Texture& t = *texture_;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (!isSvg() && !t.isPlaceholder()) {
        u0 = rect_.x / t.width(); v0 = rect_.y / t.height();
        u1 = (rect_.x + rect_.width) / t.width(); v1 = (rect_.y + rect_.height) / t.height();
    }
    const int x0 = int(u0 * t.width()), x1 = int(std::ceil(u1 * t.width()));
    const int y0 = int(v0 * t.height()), y1 = int(std::ceil(v1 * t.height()));
    // Leftmost and rightmost opaque pixel of each row are enough for a convex hull.
    std::vector<Vector2> pts;
    for (int y = y0; y < y1; ++y) {
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x)
            if ((t.GetPixel(x, y) >> 24) > 127) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        pts.push_back({float(first), float(y)});
        pts.push_back({float(first), float(y + 1)});
        pts.push_back({float(last + 1), float(y)});
        pts.push_back({float(last + 1), float(y + 1)});
    }
    if (pts.empty()) return outline_;
    // To local units around the pivot, y up.
    const float w = float(x1 - x0), h = float(y1 - y0);
    const Vector2 sz = size();
    for (auto& p : pts) {
        float nx = (p.x - x0) / w, ny = 1 - (p.y - y0) / h;
        p = {(nx - pivot_.x) * sz.x, (ny - pivot_.y) * sz.y};
    }
    // Monotone chain hull, counter-clockwise.
    std::sort(pts.begin(), pts.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vector2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t2 = k + 1; i > 0; --i) {
        while (k >= t2 && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    // A curved outline gives a corner per pixel row; masks clip against every edge, so keep
    // the few corners that matter (dropping the one that cuts off the least area each time).
    constexpr std::size_t kMaxCorners = 24;
    auto area = [&](std::size_t i) {
        const std::size_t n = hull.size();
        return std::fabs(cross(hull[(i + n - 1) % n], hull[i], hull[(i + 1) % n]));
    };
    while (hull.size() > kMaxCorners) {
        std::size_t best = 0;
        float bestArea = area(0);
        for (std::size_t i = 1; i < hull.size(); ++i)
            if (float a = area(i); a < bestArea) { best = i; bestArea = a; }
        hull.erase(hull.begin() + static_cast<std::ptrdiff_t>(best));
    }
    outline_ = std::move(hull);
    return outline_;
}

}  // namespace engine
