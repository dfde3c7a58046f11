#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Sprite.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect x="0" y="0" width="100" height="100" fill="#ff0000"/><rect x="100" y="0" width="100" height="100" fill="#0000ff" fill-opacity="0.5"/></svg>)";

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void WriteAll(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// A small encoded image made with the image library itself.
std::string Encoded(const testing_support::TempDir& dir, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFF00FF00);
    std::string path = dir / (jpeg ? "img.jpg" : "img.png");
    if (jpeg) IMG_SaveJPG(s, path.c_str(), 90);
    else IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return ReadAll(path);
}

struct TextureFixture : ::testing::Test {
    testing_support::TestWorld world;
    testing_support::TempDir dir;
    void TearDown() override { TextureCache::Clear(); }
};

}  // namespace

TEST_F(TextureFixture, RasterisesSvgAtTheAskedSize) {
    auto t = Texture::FromSvgString(kSvg);
    ASSERT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->width(), 200);
    EXPECT_EQ(t->height(), 100);
    EXPECT_EQ(t->GetPixel(50, 50), 0xFFFF0000u);
    // Half-covered blue keeps its own colour with half alpha (straight, not premultiplied).
    std::uint32_t blue = t->GetPixel(150, 50);
    EXPECT_NEAR(int(blue >> 24), 128, 2);
    EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu);

    auto wide = Texture::FromSvgString(kSvg, 50);   // height follows the aspect ratio
    EXPECT_EQ(wide->width(), 50);
    EXPECT_EQ(wide->height(), 25);
}

TEST_F(TextureFixture, DecodesPngAndJpegFromFilesAndBytes) {
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "png");
        std::string bytes = Encoded(dir, jpeg);
        auto t = Texture::FromBytes(bytes.data(), bytes.size(), "download");
        ASSERT_FALSE(t->isPlaceholder());
        EXPECT_EQ(t->width(), 8);
        EXPECT_EQ(t->height(), 4);
        EXPECT_NEAR(int((t->GetPixel(3, 2) >> 8) & 255), 255, 3);
        auto f = Texture::FromImageFile(dir / (jpeg ? "img.jpg" : "img.png"));
        EXPECT_FALSE(f->isPlaceholder());
    }
}

TEST_F(TextureFixture, RefusesBadInputWithALoggedErrorAndThePlaceholder) {
    world.ExpectError("refused");
    world.ExpectError("could not be parsed");
    world.ExpectError("has no size");
    world.ExpectError("could not be opened");
    std::string png = Encoded(dir, false);
    std::string jpeg = Encoded(dir, true);
    std::string wide = png;   // header claims 5000 pixels across
    wide[16] = 0; wide[17] = 0; wide[18] = 0x13; wide[19] = static_cast<char>(0x88);
    std::string corruptBody = png;
    for (std::size_t i = 40; i < corruptBody.size() - 12; ++i) corruptBody[i] = static_cast<char>(0x5A);
    struct Case { const char* what; std::string bytes; const char* logged; };
    const Case cases[] = {
        {"truncated png", png.substr(0, png.size() / 2), "image 'x'"},
        {"png with a scrambled body", corruptBody, "image 'x'"},
        {"truncated jpeg", jpeg.substr(0, 30), "image 'x'"},
        {"not an image", "hello, this is text", "not a PNG, JPEG or SVG"},
        {"png wider than the limit", wide, "more than 4096 a side"},
        {"only a signature", png.substr(0, 8), "broken header"},
        {"broken svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect", "SVG 'x'"},
        {"svg larger than the limit", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)", "more than 4096 a side"},
        {"svg taller than an int", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6099999999"/>)", "is 8x60999"},
        {"svg without a size", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)", "has no size"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto t = Texture::FromBytes(c.bytes.data(), c.bytes.size(), "x");
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_TRUE(log.Contains(c.logged)) << (log.lines().empty() ? "no log" : log.lines().back().second);
    }
    LogCapture log;
    std::string huge(Texture::kMaxBytes + 1, 'a');
    EXPECT_TRUE(Texture::FromBytes(huge.data(), huge.size(), "big")->isPlaceholder());
    EXPECT_TRUE(log.Contains("limit"));
    EXPECT_TRUE(Texture::FromImageFile(dir / "missing.png")->isPlaceholder());
    EXPECT_TRUE(Texture::FromSvgFile(dir / "missing.svg")->isPlaceholder());
    EXPECT_TRUE(Texture::FromSvgString(kSvg, 5000, 10)->isPlaceholder());
    EXPECT_TRUE(Texture::Create(0, 10)->isPlaceholder());
}

TEST_F(TextureFixture, CacheSharesRastersPerSizeBucketAcrossThreads) {
    WriteAll(dir / "art.svg", kSvg);
    std::shared_ptr<Texture> fromWorker;
    std::thread([&] { TextureCache::PrepareSvg(dir / "art.svg", 0.5f); }).join();
    auto a = TextureCache::Svg(dir / "art.svg", 0.5f);
    auto b = TextureCache::Svg(dir / "art.svg", 0.48f);   // same bucket
    auto c = TextureCache::Svg(dir / "art.svg", 1.0f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->width(), 100);
    EXPECT_EQ(c->width(), 200);
    EXPECT_GE(TextureCache::BucketScale(0.7f), 0.7f);
    EXPECT_LT(TextureCache::BucketScale(0.7f), 0.7f * 1.2f);
    a.reset(); b.reset(); c.reset();
    TextureCache::Trim();
    EXPECT_EQ(TextureCache::size(), 0u);
}

// Large art is made at exactly the size asked for, so it is drawn as a copy and not shrunk a
// few percent every frame; small art keeps sharing a raster per bucket.
TEST_F(TextureFixture, LargeArtIsRasterisedAtItsOwnSizeAndSmallArtPerBucket) {
    WriteAll(dir / "art.svg", kSvg);   // 200 px wide
    WriteAll(dir / "wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2160" height="1080"><rect width="2160" height="1080" fill="#8FD3FF"/></svg>)");
    struct { const char* file; float scale; int width, height; } cases[] = {
        {"wide.svg", 2.0f / 3, 1440, 720},      // a bucket would be 1462 wide
        {"wide.svg", 1280.0f / 2160, 1280, 640},
        {"wide.svg", 1.0f, 2160, 1080},
        {"art.svg", 0.48f, 100, 50},            // under the size limit: the 0.5 bucket
    };
    for (const auto& c : cases) {
        auto t = TextureCache::Svg(dir / c.file, c.scale);
        EXPECT_EQ(t->width(), c.width) << c.file << " at " << c.scale;
        EXPECT_EQ(t->height(), c.height) << c.file << " at " << c.scale;
    }
    EXPECT_EQ(TextureCache::ScaleFor(dir / "wide.svg", 0.61f), 0.61f);
    EXPECT_EQ(TextureCache::ScaleFor(dir / "art.svg", 0.48f), TextureCache::BucketScale(0.48f));
}

// Drawn a tile at a time, art has the texels of its whole raster, and nothing is cached.
TEST_F(TextureFixture, ArtDrawnInTilesHasTheWholeRastersTexels) {
    WriteAll(dir / "art.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
                              R"(<circle cx="90" cy="50" r="47" fill="#B07A4A" stroke="#2B2340" stroke-width="5"/>)"
                              R"(<path d="M 0 80 C 60 60 140 100 200 70" fill="none" stroke="#7BC96F" stroke-width="9"/></svg>)");
    constexpr int kW = 301, kH = 173;   // another aspect than the document's, tiles not dividing it
    auto whole = Texture::FromSvgFile(dir / "art.svg", kW, kH);
    ASSERT_FALSE(whole->isPlaceholder());
    std::vector<std::uint32_t> tiled(std::size_t(kW) * kH, 0xDEADBEEFu);
    int tiles = 0;
    ASSERT_TRUE(TextureCache::SvgTiles(dir / "art.svg", kW, kH, 64, [&](int x0, int y0, int w, int h, const std::uint32_t* px) {
        ++tiles;
        for (int y = 0; y < h; ++y) std::copy_n(px + std::size_t(y) * w, w, tiled.begin() + std::ptrdiff_t((y0 + y) * kW + x0));
    }));
    EXPECT_EQ(tiles, 5 * 3);
    // Cairo antialiases a few pixels along a stroke's edge a little differently at another
    // offset (a tile's clip changes how it cuts the stroke); nothing more. Compared as drawn:
    // a faint pixel's colour weighs as little as it shows.
    int apart = 0, edges = 0;
    for (std::size_t i = 0; i < tiled.size(); ++i) {
        const std::uint32_t a = tiled[i], b = whole->pixels()[i];
        const int aa = int(a >> 24), ab = int(b >> 24);
        int d = std::abs(aa - ab);
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int((a >> shift) & 0xFF) * aa - int((b >> shift) & 0xFF) * ab) / 255);
        apart = std::max(apart, d);
        edges += d > 2;
    }
    EXPECT_LE(apart, 16);
    EXPECT_LT(edges, int(tiled.size() / 200));
    EXPECT_EQ(TextureCache::size(), 0u);
    world.ExpectError("SVG file");
    EXPECT_FALSE(TextureCache::SvgTiles(dir / "missing.svg", 10, 10, 64, [](int, int, int, int, const std::uint32_t*) {}));
}

TEST_F(TextureFixture, CachedArtDropsItsCpuCopyOnceUploadedAndMakesItAgainWhenRead) {
    WriteAll(dir / "art.svg", kSvg);
    float w = 0, h = 0;
    ASSERT_TRUE(TextureCache::SvgSize(dir / "art.svg", w, h));   // the size read first, the raster after
    EXPECT_EQ(w, 200);
    auto t = TextureCache::Svg(dir / "art.svg", 1.0f);
    ASSERT_EQ(t->width(), 200);
    EXPECT_GT(t->cpuBytes(), 0u);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r);
    EXPECT_NE(t->Bind(r).texture, nullptr);
    EXPECT_EQ(t->cpuBytes(), 0u) << "the device holds the pixels";
    EXPECT_EQ(t->GetPixel(50, 50), 0xFFFF0000u);   // made again from the file
    EXPECT_NEAR(int(t->GetPixel(150, 50) >> 24), 128, 2);
    RenderPipeline::EndDevice(r);
    // A new device gets the pixels again too.
    SDL_Renderer* r2 = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r2);
    EXPECT_NE(t->Bind(r2).texture, nullptr);
    EXPECT_EQ(t->cpuBytes(), 0u);
    RenderPipeline::EndDevice(r2);
    SDL_DestroyRenderer(r2);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    // Pixels a caller writes stay on the CPU.
    auto drawn = Texture::Create(4, 4, "drawn", false);
    drawn->SetPixel(1, 1, 0xFF00FF00u);
    EXPECT_EQ(drawn->GetPixel(1, 1), 0xFF00FF00u);
}

TEST_F(TextureFixture, DynamicPixelsLiveInTheSoftwareDeviceAndComeBackWhenItEnds) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r);
    auto t = Texture::Create(8, 8, "scratch");
    t->SetPixel(0, 0, 0xFF0000FFu);
    const std::size_t before = Texture::liveBytes();
    ASSERT_NE(t->Bind(r).texture, nullptr);
    EXPECT_EQ(t->cpuBytes(), 0u) << "one copy: the device's";
    EXPECT_EQ(Texture::liveBytes(), before - 8 * 8 * 4);
    EXPECT_EQ(t->GetPixel(0, 0), 0xFF0000FFu);
    // Written after the upload, drawn without another one.
    t->SetPixel(3, 2, 0xFF00FF00u);
    t->MarkDirty(3, 2, 1, 1);
    const SDL_Rect all{0, 0, 8, 8};
    SDL_RenderCopy(r, t->Bind(r).texture, nullptr, &all);
    const auto* drawn = static_cast<const std::uint32_t*>(target->pixels);
    EXPECT_EQ(drawn[2 * target->pitch / 4 + 3], 0xFF00FF00u);
    EXPECT_EQ(drawn[0], 0xFF0000FFu);
    RenderPipeline::EndDevice(r);
    SDL_DestroyRenderer(r);
    // The device is gone; the pixels are the texture's again, for the next device.
    EXPECT_EQ(t->cpuBytes(), 8u * 8 * 4);
    EXPECT_EQ(t->GetPixel(3, 2), 0xFF00FF00u);
    t->SetPixel(4, 4, 0xFFFF0000u);
    SDL_Renderer* r2 = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r2);
    SDL_RenderCopy(r2, t->Bind(r2).texture, nullptr, &all);
    EXPECT_EQ(drawn[4 * target->pitch / 4 + 4], 0xFFFF0000u);
    EXPECT_EQ(drawn[2 * target->pitch / 4 + 3], 0xFF00FF00u);
    RenderPipeline::EndDevice(r2);
    SDL_DestroyRenderer(r2);
    SDL_FreeSurface(target);
}

TEST_F(TextureFixture, SceneLoadPreparesArtOnItsWorkerForTheBuildStep) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir / ("art" + std::to_string(i) + ".svg"));
        WriteAll(paths.back(), kSvg);
    }
    std::vector<std::shared_ptr<Sprite>> built;
    BuildSettings::Register({5, "Gallery", [&] { Sprite::PrepareSvgFiles(paths, 100); }, [&](Scene) {
        for (auto& p : paths) built.push_back(Sprite::FromSvgFile(p, 100));
    }});
    SceneManager::LoadSceneAsync(5);
    world.Frames(2);
    ASSERT_EQ(built.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(built[i]->texture(), TextureCache::Svg(paths[i], Sprite::RasterScaleFor(100)));
    EXPECT_EQ(TextureCache::size(), paths.size());   // nothing rasterised twice
    BuildSettings::Clear();
}

TEST_F(TextureFixture, SvgSpriteKeepsItsWorldSizeAndSharpensWhenShownLarger) {
    world.ExpectError("nope.svg' could not be opened");
    WriteAll(dir / "art.svg", kSvg);
    Sprite::SetScreenPixelsPerUnit(72);
    auto s = Sprite::FromSvgFile(dir / "art.svg", 100);
    EXPECT_FLOAT_EQ(s->size().x, 2);
    EXPECT_FLOAT_EQ(s->size().y, 1);
    const int first = s->texture()->width();
    EXPECT_GE(first, 144);   // 2 units at 72 px a unit
    EXPECT_LT(first, 200);
    s->RequestScreenScale(300);   // shown at 300 px a unit: 600 px wide
    EXPECT_GE(s->texture()->width(), 600);
    EXPECT_FLOAT_EQ(s->size().x, 2);

    // On the desktop the larger raster comes from a worker and shows a few frames later.
    SceneManager::SetDeterministicLoads(false);
    s->RequestScreenScale(600);
    EXPECT_LT(s->texture()->width(), 1200);
    for (int i = 0; i < 400 && s->texture()->width() < 1200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.Frame();
    }
    EXPECT_GE(s->texture()->width(), 1200);
    SceneManager::SetDeterministicLoads(true);

    LogCapture log;
    auto missing = Sprite::FromSvgFile(dir / "nope.svg");
    EXPECT_TRUE(missing->texture()->isPlaceholder());
    EXPECT_TRUE(log.Contains("nope.svg"));
}

TEST_F(TextureFixture, PreparedArtGoesUpOverSeveralFramesBeforeItsSceneStarts) {
    // Three pictures of about a megapixel each: more than one frame's upload budget.
    std::vector<std::shared_ptr<Sprite>> prepared;
    std::atomic<bool> preparedAll{false};
    bool built = false;
    BuildSettings::Register({6, "Big", [&] {
        for (int i = 0; i < 3; ++i)
            prepared.push_back(Sprite::Create(Texture::Create(1024, 1000, "big" + std::to_string(i), false),
                                              {0, 0, 1024, 1000}, {0.5f, 0.5f}, 100));
        preparedAll = true;
    }, [&](Scene) { built = true; }});
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r);
    RenderPipeline::Render(r, 64, 64);   // the pipeline now answers for its uploads
    for (bool deterministic : {false, true}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "free-running");
        SceneManager::SetDeterministicLoads(deterministic);
        prepared.clear();
        preparedAll = false;
        built = false;
        SceneManager::LoadSceneAsync(6);
        while (!preparedAll) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));   // the worker has returned
        int frames = 0;
        for (; !built && frames < 10; ++frames) {
            world.Frame();
            RenderPipeline::Render(r, 64, 64);
        }
        ASSERT_TRUE(built);
        // Free-running: one frame per megapixel before the scene starts; deterministic runs
        // start it at once and let the first draw upload the rest.
        EXPECT_EQ(frames, deterministic ? 1 : 3);
        RenderPipeline::Render(r, 64, 64);
        EXPECT_EQ(TextureCache::pendingUploads(), 0u);
        for (auto& s : prepared) EXPECT_NE(s->texture()->Bind(r).texture, nullptr);
    }
    RenderPipeline::EndDevice(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    BuildSettings::Clear();
}

TEST_F(TextureFixture, ArtPreparedLargerGoesUpAheadAndTheBuildStartsFromIt) {
    const std::string path = dir / "art.svg";
    WriteAll(path, kSvg);
    Sprite::SetScreenPixelsPerUnit(72);
    std::shared_ptr<Sprite> prepared, built;
    std::weak_ptr<Texture> outgrown;
    std::atomic<bool> preparedAll{false};
    BuildSettings::Register({7, "Shown", [&] {
        prepared = Sprite::FromSvgFile(path, 100);
        outgrown = prepared->texture();
        prepared->RequestScreenScale(300);   // the scene shows it at 300 px a unit
        preparedAll = true;
    }, [&](Scene) { built = Sprite::FromSvgFile(path, 100); }});
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r);
    SceneManager::PrepareSceneAsync(7);
    while (!preparedAll) std::this_thread::yield();   // the worker's step has run to its end
    std::this_thread::sleep_for(std::chrono::milliseconds(5));   // the worker has returned
    RenderPipeline::Render(r, 64, 64);
    // The raster the scene draws went up before it was drawn (cached art drops its CPU copy
    // then); the one it outgrew, which nothing draws, did not.
    EXPECT_EQ(prepared->texture()->cpuBytes(), 0u);
    ASSERT_FALSE(outgrown.expired());
    EXPECT_GT(outgrown.lock()->cpuBytes(), 0u);

    SceneManager::LoadSceneAsync(7);
    world.Frame();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->texture(), prepared->texture());   // no smaller raster to outgrow in its first frame
    EXPECT_GE(built->texture()->width(), 600);
    EXPECT_FLOAT_EQ(built->size().x, 2);
    RenderPipeline::EndDevice(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    BuildSettings::Clear();
}

// Scenes come and go while a few pictures stay (the shell's buttons): the cells a scene leaves
// are taken again, so the atlas holds about what is live, every picture keeps its own texels,
// and pages left empty are given back.
TEST_F(TextureFixture, AtlasPagesTakeFreedCellsAgainAndGoWhenEmpty) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    RenderPipeline::BeginDevice(r);
    const std::size_t before = Texture::deviceBytes();
    std::uint32_t next = 1;
    auto picture = [&](int w, int h) {
        auto t = Texture::Create(w, h, "cell", false);   // static: it joins the atlas
        std::fill_n(t->mutablePixels(), std::size_t(w) * h, 0xFF000000u | next++);
        EXPECT_NE(t->Bind(r).texture, nullptr);
        return t;
    };
    // Each live picture's middle texel in its page is its own colour: no two cells overlap.
    auto check = [&](const std::vector<std::shared_ptr<Texture>>& live) {
        for (const auto& t : live) {
            const Texture::Binding b = t->Bind(r);
            void* px = nullptr;
            int pitch = 0;
            int side = 0;
            ASSERT_EQ(SDL_QueryTexture(b.texture, nullptr, nullptr, &side, nullptr), 0);
            ASSERT_EQ(SDL_LockTexture(b.texture, nullptr, &px, &pitch), 0);
            const int x = int(std::lround(b.u0 * side)) + t->width() / 2, y = int(std::lround(b.v0 * side)) + t->height() / 2;
            EXPECT_EQ(static_cast<const std::uint32_t*>(px)[std::size_t(y) * (pitch / 4) + x], t->GetPixel(0, 0));
            SDL_UnlockTexture(b.texture);
        }
    };
    std::vector<std::shared_ptr<Texture>> stay;
    for (int i = 0; i < 6; ++i) stay.push_back(picture(150, 150));
    std::mt19937 random(7);
    double most = 0;
    for (int scene = 0; scene < 12; ++scene) {
        std::vector<std::shared_ptr<Texture>> shown;
        for (int i = 0; i < 40; ++i) shown.push_back(picture(40 + int(random() % 200), 40 + int(random() % 200)));
        if (scene % 3 == 0) stay.push_back(picture(100, 120));   // now and then one more stays
        std::vector<std::shared_ptr<Texture>> live = stay;
        live.insert(live.end(), shown.begin(), shown.end());
        check(live);
        double liveBytes = 0;
        for (const auto& t : live) liveBytes += 4.0 * t->width() * t->height();
        most = std::max(most, double(Texture::deviceBytes() - before) / liveBytes);
    }
    // The software renderer's pages take freed cells again, so scenes do not each grow a page,
    // and are small enough that a page's gaps stay small: what the pages hold stays within two
    // and a half times the live pictures (pages twice as wide held nearly four times).
    EXPECT_LE(most, 2.5);

    // The scenes gone, the pictures that stay are spread over the pages the scenes filled: pages
    // left a quarter full or less move them into the others' free cells, a page a frame, until
    // the pages hold at most twice what stays, every picture still in its place.
    const std::size_t spread = Texture::deviceBytes() - before;
    double stayBytes = 0;
    for (const auto& t : stay) stayBytes += 4.0 * t->width() * t->height();
    for (int frame = 0; frame < 16; ++frame) TextureCache::UploadPending(r, 1);   // between frames
    check(stay);
    EXPECT_LT(Texture::deviceBytes() - before, spread);
    EXPECT_LE(double(Texture::deviceBytes() - before) / stayBytes, 2.0);
    stay.clear();
    TextureCache::UploadPending(r, 1);   // between frames
    EXPECT_EQ(Texture::deviceBytes(), before);
    RenderPipeline::EndDevice(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}
