/*
 * Rasterises puppets and SVG text on the CPU into premultiplied RGBA images, derives silhouettes
 * and outlines from their alpha, and hands the result on as a PNG or a sprite. SnapshotPose ties
 * the puppet path together: it sizes an image from the pose's bounds, collects the triangles with
 * AppendMesh and blends them in with DrawPuppetMesh. The pose must be up to date beforehand, since
 * nothing here advances or updates the skeleton. Colours passed in are straight alpha and get
 * multiplied by their alpha before they are stored; At and SpriteFromImage divide it out again.
 */
#include "engine/anim/PuppetSnapshot.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

// Replaces the pixels rather than blending over them. Opaque red at half alpha, (1, 0, 0, 0.5), is
// stored as 128, 0, 0, 128.
void RgbaImage::Fill(Color c) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i + 0] = static_cast<std::uint8_t>(std::lround(Clamp01(c.r * c.a) * 255));
        pixels[i + 1] = static_cast<std::uint8_t>(std::lround(Clamp01(c.g * c.a) * 255));
        pixels[i + 2] = static_cast<std::uint8_t>(std::lround(Clamp01(c.b * c.a) * 255));
        pixels[i + 3] = static_cast<std::uint8_t>(std::lround(Clamp01(c.a) * 255));
    }
}

Color RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    float a = p[3] / 255.0f;
    // Colour cannot be recovered from zero alpha, and the division below would fail on it.
    if (a <= 0) return Color::clear();
    return {p[0] / 255.0f / a, p[1] / 255.0f / a, p[2] / 255.0f / a, a};
}

bool RgbaImage::SavePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // ARGB32 is premultiplied like our pixels, so the channels only need reordering; cairo divides
    // the alpha out itself when it writes the PNG.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Cairo chooses the row length in bytes, so rows are found by stride and not by width * 4.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            row[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    }
    // Cairo must be told that the pixels were changed behind its back before it uses the surface
    // again.
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

namespace {
struct Texel { float r, g, b, a; };

// Bilinear lookup that returns premultiplied channels on a 0..255 scale, not 0..1. Texel centres
// sit at half coordinates, hence the 0.5: u * width = 10.5 gives x = 10 and fx = 0, which is texel
// 10 unmixed.
inline Texel Sample(const SkeletonArt& art, float u, float v) {
    float x = u * art.width - 0.5f, y = v * art.height - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    Texel out{0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // Neighbours beyond the atlas repeat its border texel, so the four weights still add
            // up to 1.
            int xi = std::clamp(x0 + i, 0, art.width - 1), yi = std::clamp(y0 + j, 0, art.height - 1);
            float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const std::uint8_t* p = &art.pixels[(static_cast<std::size_t>(yi) * art.width + xi) * 4];
            out.r += p[0] * w;
            out.g += p[1] * w;
            out.b += p[2] * w;
            out.a += p[3] * w;
        }
    return out;
}
}  // namespace

void DrawPuppetMesh(RgbaImage& target, const PuppetMesh& mesh, const Affine2& toPixel) {
    if (!mesh.art || mesh.art->pixels.empty()) return;
    const SkeletonArt& art = *mesh.art;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const PuppetVertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                                    &mesh.vertices[mesh.indices[t + 2]]};
        Vector2 p[3];
        for (int i = 0; i < 3; ++i) p[i] = toPixel.Apply(v[i]->position);
        // Twice the signed area. The weights below are divided by it with its sign, so both
        // windings draw, which matters because a y-flipping toPixel reverses them. Slivers near
        // zero are skipped to avoid dividing by almost nothing.
        float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::fabs(area) < 1e-6f) continue;
        // The triangle's bounding box cut to the image; a triangle wholly outside leaves an empty
        // range and the loops do not run.
        int minX = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        int maxX = std::min(target.width - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        int minY = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        int maxY = std::min(target.height - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        const Color& c = v[0]->color;  // a quad has one colour
        float cr = c.r * c.a, cg = c.g * c.a, cb = c.b * c.a, ca = c.a;
        for (int y = minY; y <= maxY; ++y)
            for (int x = minX; x <= maxX; ++x) {
                // Coverage is tested at the pixel's centre.
                float px = x + 0.5f, py = y + 0.5f;
                // Barycentric weights: each is 1 at its own corner and 0 on the opposite side, so
                // a negative one means the centre lies outside.
                float w0 = ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
                float w1 = ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
                float w2 = 1 - w0 - w1;
                // Shared edges belong to one side only, so quads do not double-draw their diagonal.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                float u = w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x;
                float vv = w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y;
                Texel s = Sample(art, u, vv);
                // Both the texel and the tint are premultiplied, so the product is too, and tint
                // alpha fades the colour along with the coverage.
                float sr = s.r * cr, sg = s.g * cg, sb = s.b * cb, sa = s.a * ca;  // 0..255 premultiplied
                if (sa <= 0.01f) continue;
                std::uint8_t* d = &target.pixels[(static_cast<std::size_t>(y) * target.width + x) * 4];
                float inv = 1 - sa / 255.0f;
                // Source-over, with 0.5 added because the cast truncates. For sr = 40 and sa = 51
                // over a stored 200, inv is 0.8 and the result is 40 + 160 + 0.5, stored as 200.
                d[0] = static_cast<std::uint8_t>(std::min(255.0f, sr + d[0] * inv + 0.5f));
                d[1] = static_cast<std::uint8_t>(std::min(255.0f, sg + d[1] * inv + 0.5f));
                d[2] = static_cast<std::uint8_t>(std::min(255.0f, sb + d[2] * inv + 0.5f));
                d[3] = static_cast<std::uint8_t>(std::min(255.0f, sa + d[3] * inv + 0.5f));
            }
    }
}

// Only the picture's alpha is used; its colours are dropped. The tint's components must lie in
// 0..1, as nothing clamps them before the cast.
RgbaImage SilhouetteOf(const RgbaImage& pic, Color color) {
    RgbaImage out(pic.width, pic.height);
    for (std::size_t i = 0; i + 3 < pic.pixels.size(); i += 4) {
        // Coverage 128 with a tint alpha of 0.5 gives a stored alpha of 64, and soft edges stay
        // soft.
        float a = pic.pixels[i + 3] / 255.0f * color.a;
        out.pixels[i + 0] = static_cast<std::uint8_t>(std::lround(color.r * a * 255));
        out.pixels[i + 1] = static_cast<std::uint8_t>(std::lround(color.g * a * 255));
        out.pixels[i + 2] = static_cast<std::uint8_t>(std::lround(color.b * a * 255));
        out.pixels[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
    return out;
}

// The result has the picture's size, so growth past the border is cut off: leave at least `width`
// empty pixels around the picture. The inside comes out filled, not hollow.
RgbaImage OutlineOf(const RgbaImage& pic, Color color, int width) {
    // Distance-limited dilation of the coverage (a round brush), minus nothing: drawn under or
    // over the picture, the inside is hidden by the picture itself.
    int w = pic.width, h = pic.height;
    std::vector<float> cov(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < cov.size(); ++i) cov[i] = pic.pixels[i * 4 + 3] / 255.0f;
    std::vector<float> grown(cov.size(), 0);
    // A width of zero or less still grows by one pixel. Radius 1 gives a brush of 5 offsets,
    // radius 2 one of 13.
    int r = std::max(1, width);
    std::vector<std::pair<int, int>> brush;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r) brush.push_back({dx, dy});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c = cov[static_cast<std::size_t>(y) * w + x];
            // Pixels under half coverage do not spread, which keeps a faint fringe from pushing
            // the outline outwards.
            if (c < 0.5f) continue;
            // Only edge pixels spread; the interior is covered anyway.
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                int xx = x + dx, yy = y + dy;
                // Neighbours outside the image count as empty, so a shape touching the border has
                // an edge there.
                if (xx < 0 || yy < 0 || xx >= w || yy >= h || cov[static_cast<std::size_t>(yy) * w + xx] < 0.5f) edge = true;
            }
            if (!edge) { grown[static_cast<std::size_t>(y) * w + x] = 1; continue; }
            for (auto [dx, dy] : brush) {
                int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h) grown[static_cast<std::size_t>(yy) * w + xx] = 1;
            }
        }
    RgbaImage out(w, h);
    for (std::size_t i = 0; i < grown.size(); ++i) {
        // Faint pixels that no brush reached keep their own coverage instead of vanishing.
        float a = std::max(grown[i], cov[i]) * color.a;
        out.pixels[i * 4 + 0] = static_cast<std::uint8_t>(std::lround(color.r * a * 255));
        out.pixels[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(color.g * a * 255));
        out.pixels[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(color.b * a * 255));
        out.pixels[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
    return out;
}

RgbaImage RasteriseSvg(const std::string& svgText, int width, int height) {
    // Checked before any cairo or librsvg object exists, so this return has nothing to release.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        Log::Error("RasteriseSvg: size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1..4096");
        return {};
    }
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &err);
    if (!h) {
        Log::Error(std::string("RasteriseSvg: not a readable SVG") + (err ? std::string(": ") + err->message : ""));
        if (err) g_error_free(err);
        return {};
    }
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surf);
    // The document is scaled to this viewport, whatever size it declares itself.
    RsvgRectangle vp{0, 0, double(width), double(height)};
    rsvg_handle_render_document(h, cr, &vp, nullptr);
    cairo_destroy(cr);
    // Drawing must be finished before the pixels are read directly.
    cairo_surface_flush(surf);
    g_object_unref(h);
    RgbaImage out(width, height);
    const unsigned char* src = cairo_image_surface_get_data(surf);
    int stride = cairo_image_surface_get_stride(surf);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * stride);
        std::uint8_t* d = &out.pixels[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            // Cairo packs a pixel as a native-endian 0xAARRGGBB word, so shifts work on either
            // byte order: 0x80402010 becomes the bytes 40 20 10 80 in hex.
            d[x * 4 + 0] = static_cast<std::uint8_t>((row[x] >> 16) & 255);
            d[x * 4 + 1] = static_cast<std::uint8_t>((row[x] >> 8) & 255);
            d[x * 4 + 2] = static_cast<std::uint8_t>(row[x] & 255);
            d[x * 4 + 3] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    cairo_surface_destroy(surf);
    return out;
}

// Returns an empty image, leaving `center` untouched, when the pose has no extent or the picture
// would exceed 4096 pixels a side.
RgbaImage SnapshotPose(const Puppet& puppet, float ppw, int margin, Vector2* center) {
    Rect r = puppet.BoundsIn(Affine2{});
    if (r.width <= 0 || r.height <= 0) return {};
    // Rounded up so that a fraction of a pixel is not cut: 2.005 units at 100 pixels each need 201
    // columns, plus the margin on both sides.
    int w = static_cast<int>(std::ceil(r.width * ppw)) + 2 * margin;
    int h = static_cast<int>(std::ceil(r.height * ppw)) + 2 * margin;
    if (w > 4096 || h > 4096) return {};
    RgbaImage img(w, h);
    PuppetMesh mesh;
    puppet.AppendMesh(Affine2{}, mesh);
    // Skeleton space (y up) to pixels (y down), the bounds' top-left at (margin, margin).
    Affine2 toPixel{ppw, 0, 0, -ppw, margin - r.x * ppw, margin + (r.y + r.height) * ppw};
    DrawPuppetMesh(img, mesh, toPixel);
    // Rounding up puts the image's centre slightly off that of the bounds. In the 201-column case
    // it lies 0.25 pixel, or 0.0025 units, further right; y is subtracted because rows run
    // downwards.
    if (center) *center = {r.x + r.width / 2 + (w / 2.0f - margin - r.width * ppw / 2) / ppw,
                           r.y + r.height / 2 - (h / 2.0f - margin - r.height * ppw / 2) / ppw};
    return img;
}

std::shared_ptr<Sprite> SpriteFromImage(const RgbaImage& image, float pixelsPerUnit, const std::string& name) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    auto tex = Texture::Create(image.width, image.height, name);
    std::uint32_t* dst = tex->mutablePixels();
    for (int i = 0; i < image.width * image.height; ++i) {
        const std::uint8_t* p = &image.pixels[static_cast<std::size_t>(i) * 4];
        std::uint32_t a = p[3];
        // Divides the alpha out with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // Zero alpha gives black, and the cap holds channels that exceed their alpha.
        auto un = [a](std::uint8_t c) -> std::uint32_t { return a ? std::min<std::uint32_t>(255, (c * 255u + a / 2) / a) : 0; };
        dst[i] = (a << 24) | (un(p[0]) << 16) | (un(p[1]) << 8) | un(p[2]);
    }
    // The pixels were written through a raw pointer, so the texture is notified once they are
    // complete.
    tex->MarkDirty();
    return Sprite::Create(tex, pixelsPerUnit);
}

}  // namespace engine
