/*
 * Runs the whole cross-promotion path against a loopback server: the remote values are fetched,
 * the picture they name is downloaded and decoded on a worker, and only then are the buttons told.
 * CrossPromoScene builds the server, world, managers and buttons, and Settle pumps frames until
 * that chain has ended either way. The tests vary the link, the picture and the answers, and check
 * that buttons show the remote pair after success and keep the default pair after failure.
 */
#include "game/analytics/RemoteConfigManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/render/Texture.h"
#include "game/analytics/ImageHeader.h"
#include "game/analytics/PromoImage.h"
#include "game/analytics/RemoteButton.h"
#include "tests/game/analytics/AnalyticsTestWorld.h"
#include "tests/game/analytics/ImageBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PngBytes.h"

using namespace analytics_test;
using testing_support::HttpReply;
using testing_support::LocalHttpServer;

namespace {
// The persistent analytics object of the splash scene, a remote source on the loopback server
// and cross-promotion buttons that can be added before or after the picture arrives.
struct CrossPromoScene {
    // Declared first and so destroyed last: the world and its requests are gone before the server
    // stops.
    LocalHttpServer server;
    // Created in Start, because the remote source address is known only once the server exists.
    std::unique_ptr<AnalyticsTestWorld> t;
    std::unique_ptr<engine::LogCapture> log;
    // The engine owns both managers. These plain pointers are filled in while the template in
    // Start is being built.
    FirebaseManager* fm = nullptr;
    RemoteConfigManager* rcm = nullptr;
    // Tests compare this by identity, so a different sprite with the same content would not pass
    // for the default.
    PromoSpriteRef defaultSprite = std::make_shared<PromoSprite>(PromoSprite{.art = "cross_promo_default"});
    int readyRaised = 0;

    // `imageValue` is what the remote image key holds; `linkValue` null leaves the key out.
    void Start(const std::string& imageValue, const char* linkValue = "https://store.example/dino-puzzle",
               double imageTimeout = 5) {
        nlohmann::json remote = {{"cross_promo_image_android", imageValue}};
        if (linkValue) remote["cross_promo_link_android"] = linkValue;
        server.Route("/remote.json", HttpReply{.body = remote.dump(), .contentType = "application/json"});
        t = std::make_unique<AnalyticsTestWorld>(server.Url("/remote.json"));
        log = std::make_unique<engine::LogCapture>();  // the world's log, from its first line
        // Has to follow the creation of the world, whose constructor clears this event.
        RemoteConfigManager::OnRemoteConfigReady.Add([this] { ++readyRaised; });
        // Capturing by reference is fine because the template is instantiated before Start
        // returns.
        engine::Template services{"Services", [&](engine::GameObject& root) {
            fm = root.AddComponent<FirebaseManager>();
            rcm = root.AddComponent<RemoteConfigManager>();
            rcm->m_crossPromo_Android = {.m_link = "cross_promo_link_android", .m_image = "cross_promo_image_android"};
            rcm->m_crossPromo_iOS = {.m_link = "cross_promo_link_ios", .m_image = "cross_promo_image_ios"};
            rcm->m_defaultCrossPromoImage_Android = defaultSprite;
            rcm->m_defaultCrossPromoLink_Android = "https://publisher.example/games";
            // Adjustable so that the slow-server case can run out of time in a fraction of a
            // second.
            rcm->imageTimeout = imageTimeout;
        }};
        engine::DontDestroyOnLoad(engine::GameObject::Instantiate(services));
    }

    // The button and its image share one object. Both pointers are set during Instantiate, so they
    // can be used as soon as this returns, with no frame pumped.
    std::pair<RemoteButton*, FakeImage*> AddButton(const std::string& name) {
        RemoteButton* button = nullptr;
        FakeImage* image = nullptr;
        engine::Template tpl{name, [&](engine::GameObject& root) {
            image = root.AddComponent<FakeImage>();
            button = root.AddComponent<RemoteButton>();
            button->img = image;
        }};
        engine::GameObject::Instantiate(tpl);
        return {button, image};
    }

    // Until the fetch has been answered and any picture download has ended (one manager: its
    // download is under way as soon as the remote values are ready).
    void Settle() {
        // This wait must succeed, so a test whose fetch is meant to fail does its own waiting. The
        // method has to return void for the assertions to compile.
        ASSERT_TRUE(t->PumpUntil([&] { return fm->isRemoteReady_; })) << "the fetch never completed";
        // The picture goes through the default client, while the remote values use the world's own
        // `http`, so this count covers only the picture.
        ASSERT_TRUE(t->PumpUntil([] { return engine::Http::Default().pendingCount() == 0; }));
        // An empty request count does not mean the manager has seen the answer. These frames let
        // it take the bytes and start decoding, which the next wait then follows to its end.
        t->Frames(3);
        ASSERT_TRUE(t->PumpUntil([&] { return !rcm->decodingPicture(); }));
    }
};
}  // namespace

// The early button starts on the defaults and is switched by the ready event. The late one finds
// the picture already loaded and takes it directly, so it has no need to listen.
TEST(RemoteConfigManager, ButtonsBeforeAndAfterTheDownloadEndOnTheRemotePictureAndLink) {
    CrossPromoScene s;
    s.server.Route("/promo.png", HttpReply{.body = PngBytes(300, 250), .contentType = "image/png"});
    s.Start(s.server.Url("/promo.png"));
    auto [early, earlyImage] = s.AddButton("PromoButtonMenu");
    // No frame has run yet, so the default has to be set while the button is being created.
    EXPECT_EQ(earlyImage->shown, s.defaultSprite);
    EXPECT_EQ(early->link, "https://publisher.example/games");

    s.Settle();
    EXPECT_TRUE(s.log->Contains("initRemote"));
    EXPECT_TRUE(s.rcm->m_crossPromoInfoLoaded);
    // One raise covers both picture and link, so listeners never see one without the other.
    EXPECT_EQ(s.readyRaised, 1);
    EXPECT_EQ(s.rcm->m_cross_promo_imgURL, s.server.Url("/promo.png"));
    ASSERT_NE(s.rcm->m_crossPromoSprite, nullptr);
    EXPECT_EQ(s.rcm->m_crossPromoSprite->rect, (engine::Rect{0, 0, 300, 250}));
    // The iOS keys are only given their defaults.
    EXPECT_EQ(services::AnalyticsServices::remoteConfig().GetString("cross_promo_image_ios"), "DEFAULT");

    // The same sprite object as the manager's, not a copy decoded for each button.
    EXPECT_EQ(earlyImage->shown, s.rcm->m_crossPromoSprite);
    EXPECT_EQ(early->link, "https://store.example/dino-puzzle");

    // Compared with a count taken just before, because the scene and the early button may have
    // handlers of their own.
    const int listeners = RemoteConfigManager::OnRemoteConfigReady.HandlerCount();
    auto [late, lateImage] = s.AddButton("PromoButtonMuseum");
    EXPECT_EQ(lateImage->shown, s.rcm->m_crossPromoSprite);
    EXPECT_EQ(lateImage->shows, 1) << "shown at once, never the default first";
    EXPECT_EQ(late->link, "https://store.example/dino-puzzle");
    EXPECT_EQ(RemoteConfigManager::OnRemoteConfigReady.HandlerCount(), listeners) << "a late button does not subscribe";

    std::vector<std::string> opened;
    // Replaces the step that would open the address, so the test can record it.
    AnalyticsUiSeam::openUrl = [&](const std::string& url) { opened.push_back(url); };
    late->OpenRemoteConfig();
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/dino-puzzle"});
    EXPECT_TRUE(s.log->Contains("https://store.example/dino-puzzle"));
}

// A link left unset remotely ("DEFAULT") or empty keeps the default link; the picture still comes.
TEST(RemoteConfigManager, AnUnsetOrEmptyRemoteLinkKeepsTheDefaultLink) {
    // The cast gives both entries one type; nullptr beside a string literal would not deduce. Null
    // leaves the key out of the remote values, while the empty string sends it with nothing in it.
    for (const char* link : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(link ? "empty link" : "no link key");
        CrossPromoScene s;
        s.server.Route("/promo.png", HttpReply{.body = PngBytes(30, 25), .contentType = "image/png"});
        s.Start(s.server.Url("/promo.png"), link);
        s.Settle();
        ASSERT_TRUE(s.rcm->m_crossPromoInfoLoaded);
        // The link falls back on its own. The picture has still loaded, so the two are not
        // accepted or refused together.
        EXPECT_EQ(s.rcm->m_cross_promo_linkURL, "https://publisher.example/games");
        auto [button, image] = s.AddButton("PromoButton");
        EXPECT_EQ(button->link, "https://publisher.example/games");
        EXPECT_EQ(image->shown, s.rcm->m_crossPromoSprite);
    }
}

// Unlike a second FirebaseManager, a second RemoteConfigManager stays and does its own work,
// although the shared instance remains the first one.
TEST(RemoteConfigManager, LinkIsWhateverTheKeyHoldsAndEveryEnabledManagerFetches) {
    CrossPromoScene s;
    s.server.Route("/promo.jpg", HttpReply{.body = JpegBytes(120, 90), .contentType = "image/jpeg"});
    s.Start(s.server.Url("/promo.jpg"), /*linkValue=*/nullptr);
    RemoteConfigManager* second = nullptr;
    engine::GameObject::Instantiate(engine::Template{"Services (copy)", [&](engine::GameObject& root) {
        second = root.AddComponent<RemoteConfigManager>();
        // Only the key names are copied. The second manager gets no default picture or link, so
        // the defaults checked below can come only from the first.
        second->m_crossPromo_Android = s.rcm->m_crossPromo_Android;
        second->m_crossPromo_iOS = s.rcm->m_crossPromo_iOS;
    }});
    EXPECT_EQ(RemoteConfigManager::Instance.get(), s.rcm);

    ASSERT_NE(second, nullptr);
    // Each enabled manager fetches and loads the picture for itself.
    ASSERT_TRUE(s.t->PumpUntil([&] { return s.rcm->m_crossPromoInfoLoaded && second->m_crossPromoInfoLoaded; }));
    // One fetch for each manager; the second does not reuse the first one's answer.
    EXPECT_EQ(s.server.RequestCount("/remote.json"), 2);
    EXPECT_EQ(s.rcm->m_cross_promo_linkURL, "https://publisher.example/games");  // unset remotely
    auto [button, image] = s.AddButton("PromoButton");
    EXPECT_EQ(button->link, "https://publisher.example/games");
    // Shows that the format is recorded from the picture itself, here a JPEG rather than the PNG
    // used elsewhere.
    EXPECT_EQ(image->shown->format, "jpeg");
}

// Each case breaks the picture at a different point: no address, an error status, a timeout, bytes
// that are no image, a size over the cap, and an address that is not on the web. All of them must
// end the same way, with the remote link held back too.
TEST(RemoteConfigManager, AFailedPictureLeavesTheDefaultsAndRaisesNothing) {
    testing_support::TempDir dir;
    { std::ofstream(dir / "promo.png", std::ios::binary) << PngBytes(64, 64); }
    struct Case { const char* what; std::string path; HttpReply reply; double timeout; };
    for (const Case& c : {
             Case{"image key at its default", "", {}, 5},
             // An error status counts even when the server sends a picture along with it.
             Case{"missing picture", "/gone.png", {.status = 404, .body = PngBytes(64, 64)}, 5},
             Case{"server too slow", "/slow.png", {.body = PngBytes(64, 64), .delayMs = 3000}, 0.3},
             Case{"not an image", "/page.png", {.body = "<html>Sale!</html>", .contentType = "text/html"}, 5},
             Case{"image too large", "/huge.png", {.body = PngBytes(8000, 8000), .contentType = "image/png"}, 5},
             Case{"local file address", "file", {}, 5},
         }) {
        SCOPED_TRACE(c.what);
        CrossPromoScene s;
        // An empty path stands for the key left at "DEFAULT", "file" for a real picture on disk,
        // and a path with a slash for one on the server.
        std::string value = c.path.empty() ? "DEFAULT" : c.path == "file" ? "file://" + (dir / "promo.png") : s.server.Url(c.path);
        if (c.path.starts_with("/")) s.server.Route(c.path, c.reply);
        // A perfectly good link, so seeing the default link below proves that it was held back
        // because of the picture.
        s.Start(value, "https://store.example/never-shown", c.timeout);
        auto [button, image] = s.AddButton("PromoButton");

        s.Settle();
        EXPECT_TRUE(s.fm->isRemoteReady_) << "the remote values themselves were fetched";
        EXPECT_FALSE(s.rcm->m_crossPromoInfoLoaded);
        EXPECT_EQ(s.rcm->m_crossPromoSprite, nullptr);
        EXPECT_EQ(s.readyRaised, 0);
        EXPECT_EQ(image->shown, s.defaultSprite);
        EXPECT_EQ(button->link, "https://publisher.example/games");
        if (c.path.starts_with("/")) {
            // A failed download is not tried again.
            EXPECT_EQ(s.server.RequestCount(c.path), 1);
        }
    }
}

// Settle cannot be used here, as it insists on the remote values becoming ready.
TEST(RemoteConfigManager, AFailedFetchLeavesRemoteValuesNotReady) {
    CrossPromoScene s;
    s.Start(s.server.Url("/promo.png"));
    // Takes the place of the good answer that Start registered for the same path.
    s.server.Route("/remote.json", HttpReply{.status = 500, .body = "down"});
    auto [button, image] = s.AddButton("PromoButton");
    // The server counts a request when it arrives, which is before the client has dealt with the
    // reply; hence the second wait.
    ASSERT_TRUE(s.t->PumpUntil([&] { return s.fm->isFirebaseReady_ && s.server.RequestCount("/remote.json") == 1; }));
    ASSERT_TRUE(s.t->PumpUntil([&] { return s.t->http.pendingCount() == 0; }));  // the fetch is answered
    s.t->Frames(30);
    EXPECT_FALSE(s.fm->isRemoteReady_);
    // The picture address is known only from the fetched values, so without them no download may
    // start.
    EXPECT_EQ(s.server.RequestCount("/promo.png"), 0);
    EXPECT_EQ(image->shown, s.defaultSprite);
}

// The decoder is replaced by one that blocks until released, which makes a slow decode certain
// instead of a matter of timing.
TEST(RemoteConfigManager, ThePictureIsDecodedOnAWorkerWhileTheFramesGoOn) {
    CrossPromoScene s;
    s.server.Route("/promo.png", HttpReply{.body = PngBytes(64, 64), .contentType = "image/png"});
    s.Start(s.server.Url("/promo.png"));
    // Both flags are shared between the worker and the test thread, so they have to be atomic.
    std::atomic<bool> release{false};
    // Starts as true, so the final check also fails if the decoder was never called.
    std::atomic<bool> onMain{true};
    AnalyticsUiSeam::decodeImage = [&](const std::string& bytes) -> PromoSpriteRef {
        onMain = engine::MainThread::IsMainThread();
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ImageHeader::ToSprite(bytes);
    };
    ASSERT_TRUE(s.t->PumpUntil([&] { return s.rcm->decodingPicture(); }));
    const int before = engine::Time::frameCount();
    s.t->Frames(20);
    // Exactly twenty frames went by with the decoder still blocked, so the frame loop did not wait
    // for it.
    EXPECT_EQ(engine::Time::frameCount(), before + 20) << "a slow decode must not hold the frame";
    EXPECT_FALSE(s.rcm->m_crossPromoInfoLoaded);
    // Only now can the decode end; the wait below would otherwise run into its limit.
    release = true;
    ASSERT_TRUE(s.t->PumpUntil([&] { return s.rcm->m_crossPromoInfoLoaded; }));
    EXPECT_FALSE(onMain);
}

// Uses the real decoder on two 64x64 pictures, one of them packed with far more data than that
// size needs. The good one shows that the refusal comes from the extra data and not from the
// setup.
TEST(RemoteConfigManager, APictureThatInflatesPastItsHeaderIsRefusedAndTheDefaultStays) {
    for (const char* path : {"/bomb.png", "/fine.png"}) {
        SCOPED_TRACE(path);
        CrossPromoScene one;
        // The second letter of the path picks the case: 'b' asks for 32 << 20, or 33,554,432,
        // extra bytes and 'f' for none.
        one.server.Route(path, HttpReply{.body = testing_support::SolidPng(64, 64, path[1] == 'b' ? 32u << 20 : 0),
                                         .contentType = "image/png"});
        one.Start(one.server.Url(path));
        // The real decoder, with the test's stand-in buttons kept.
        auto findButton = AnalyticsUiSeam::findButton;
        auto clickEvent = AnalyticsUiSeam::clickEvent;
        // Sets the seam functions for the real engine, including the two for buttons, which is why
        // those are saved first and put back afterwards. It has to happen before frames are
        // pumped, or the picture could be decoded the other way.
        WireAnalyticsToEngine();
        AnalyticsUiSeam::findButton = findButton;
        AnalyticsUiSeam::clickEvent = clickEvent;
        auto [button, image] = one.AddButton("PromoButton");
        one.Settle();
        const bool bomb = path[1] == 'b';
        EXPECT_EQ(one.rcm->m_crossPromoInfoLoaded, !bomb);
        // Ties the refusal to its cause, since the flag alone would also be false after a failed
        // download.
        EXPECT_EQ(one.log->Contains("inflates past its 64x64 header"), bomb);
        if (!bomb) {
            ASSERT_NE(image->shown, nullptr);
            ASSERT_NE(image->shown->texture, nullptr) << "decoded off the main thread, ready to show";
            EXPECT_EQ(image->shown->texture->width(), 64);
        } else {
            EXPECT_EQ(image->shown, one.defaultSprite);
        }
    }
}
