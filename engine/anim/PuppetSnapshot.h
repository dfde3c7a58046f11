// Puppets drawn on the CPU into an image: the dark silhouette and the outline of a pose
// (shown while a dinosaur is being coloured), previews for tools, and checks in tests.
//
// Index
//   RgbaImage        premultiplied RGBA pixels, rows top to bottom; SavePng
//   DrawPuppetMesh   textured, tinted triangles into an image (bilinear, source-over)
//   SilhouetteOf     one colour where the picture covers, scaled by coverage
//   OutlineOf        a ring of `width` pixels around the picture's coverage
//   RasteriseSvg     an SVG text into an image
//   SnapshotPose     a puppet's current pose into an image
//   SpriteFromImage  an image as a sprite (centre pivot)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Puppet.h"
#include "engine/render/Sprite.h"

namespace engine {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;   // premultiplied RGBA
    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
    void Fill(Color c);
    Color At(int x, int y) const;        // straight alpha
    bool SavePng(const std::string& path) const;
};

// `toPixel` maps the mesh's space to pixel coordinates (x right, y down).
void DrawPuppetMesh(RgbaImage& target, const PuppetMesh& mesh, const Affine2& toPixel);

RgbaImage SilhouetteOf(const RgbaImage& picture, Color color);
// An SVG drawn to fit `width` x `height` pixels; an empty image (logged) when unreadable.
RgbaImage RasteriseSvg(const std::string& svgText, int width, int height);
// The pose of `skeleton` drawn at `pixelsPerWorld`, with `margin` pixels around it; `origin`
// receives the skeleton-space point at the image's centre.
// A sprite showing `image`, `pixelsPerUnit` image pixels per world unit; null for an empty image.
std::shared_ptr<Sprite> SpriteFromImage(const RgbaImage& image, float pixelsPerUnit, const std::string& name);
RgbaImage SnapshotPose(const Puppet& puppet, float pixelsPerWorld, int margin, Vector2* center = nullptr);
RgbaImage OutlineOf(const RgbaImage& picture, Color color, int width);

}  // namespace engine
