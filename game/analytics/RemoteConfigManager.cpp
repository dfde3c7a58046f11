#include "game/analytics/RemoteConfigManager.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "engine/net/Http.h"
#include "game/analytics/FirebaseManager.h"
#include "game/analytics/ImageHeader.h"
#include "services/analytics/AnalyticsServices.h"

namespace {
services::IRemoteConfigService& Remote() { return services::AnalyticsServices::remoteConfig(); }
}  // namespace

void RemoteConfigManager::Awake() { engine::RegisterFirstLive(Instance, this); }

void RemoteConfigManager::OnEnable() {
    engine::Ref<RemoteConfigManager> self(this);
    subscriptions.Add(FirebaseManager::OnFirebaseInitialized, [self] {
        if (RemoteConfigManager* me = self.get()) me->IniciarRemoteConfig();
    });
}

void RemoteConfigManager::IniciarRemoteConfig() {
    engine::Log::Info("initRemote");
    // The four names key one table; should two coincide, they share the one "DEFAULT" entry.
    std::map<std::string, std::string> defaults;
    for (const std::string* key : {&m_crossPromo_Android.m_image, &m_crossPromo_Android.m_link,
                                   &m_crossPromo_iOS.m_image, &m_crossPromo_iOS.m_link})
        defaults.emplace(*key, "DEFAULT");
    Remote().SetDefaultsAsync(defaults);
    engine::Ref<RemoteConfigManager> self(this);
    Remote().FetchAndActivateAsync([self](const services::FetchResult& result) {
        if (RemoteConfigManager* me = self.get()) me->FetchComplete(result);
    });
}

void RemoteConfigManager::FetchComplete(const services::FetchResult& fetchTask) {
    if (!fetchTask.IsCompleted()) return;
    if (FirebaseManager::Instance) FirebaseManager::Instance->isRemoteReady_ = true;
    StartCoroutine(CargarRemoteConfigCross());
}

engine::Routine RemoteConfigManager::CargarRemoteConfigCross() {
    m_cross_promo_imgURL = Remote().GetString(m_crossPromo_Android.m_image);
    if (m_cross_promo_imgURL == "DEFAULT") co_return;

    // The address comes from outside: only web addresses are downloaded, never local files.
    const std::string scheme = engine::Http::SchemeOf(m_cross_promo_imgURL);
    if (scheme != "http" && scheme != "https") {
        Debug::LogWarning("cross promotion: the image address '" + engine::Http::Redact(m_cross_promo_imgURL) +
                          "' is not http or https; the default image stays");
        co_return;
    }

    struct Download {
        bool done = false;
        engine::HttpResponse response;
    };
    auto download = std::make_shared<Download>();
    engine::Http::Default().Send({.url = m_cross_promo_imgURL,
                                  .connectTimeout = imageConnectTimeout,
                                  .totalTimeout = imageTimeout,
                                  .maxBytes = ImageHeader::kMaxBytes},
                                 [download](const engine::HttpResponse& r) {
                                     download->response = r;
                                     download->done = true;
                                 });
    while (!download->done) co_await engine::NextFrame{};

    if (!download->response.ok()) co_return;
    // Decoding may take a while even within its caps: it runs on a worker and the frames go on.
    // The job joins its worker when it goes, so a manager destroyed meanwhile waits for the
    // (bounded) decode instead of leaving a thread behind.
    struct DecodeJob {
        std::atomic<bool> done{false};
        PromoSpriteRef sprite;
        std::thread worker;
        ~DecodeJob() {
            if (worker.joinable()) worker.join();
        }
    };
    auto job = std::make_unique<DecodeJob>();
    decoding_ = true;
    job->worker = std::thread([raw = job.get(), bytes = std::move(download->response.body),
                               decode = AnalyticsUiSeam::decodeImage] {
        try {
            raw->sprite = decode ? decode(bytes) : ImageHeader::ToSprite(bytes);
        } catch (...) {
            raw->sprite = nullptr;
        }
        raw->done.store(true, std::memory_order_release);
    });
    while (!job->done.load(std::memory_order_acquire)) co_await engine::NextFrame{};
    decoding_ = false;
    PromoSpriteRef sprite = std::move(job->sprite);
    job.reset();
    if (!sprite) co_return;

    m_crossPromoSprite = std::move(sprite);
    m_cross_promo_linkURL = Remote().GetString(m_crossPromo_Android.m_link);
    // A link never set remotely reads "DEFAULT" (or nothing): the button keeps its own link.
    if (m_cross_promo_linkURL.empty() || m_cross_promo_linkURL == "DEFAULT") m_cross_promo_linkURL = m_defaultCrossPromoLink_Android;
    m_crossPromoInfoLoaded = true;
    if (OnRemoteConfigReady.HasHandlers()) OnRemoteConfigReady.Raise();
}
