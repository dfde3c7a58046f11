// Starts the one fetch of remote values per start once the analytics service is usable, marks
// them ready for the ads manager, and loads the cross-promotion picture and link that every
// RemoteButton shows. Until the picture is in, buttons show the scene-set defaults.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Core.h"
#include "game/analytics/CrossPromoSeams.h"
#include "services/analytics/RemoteConfigService.h"

class RemoteConfigManager : public engine::Component {
public:
    // Names of the remote keys (not their values) of one platform's picture and link.
    struct CrossPromoData {
        std::string m_link;
        std::string m_image;
    };

    // --- Notice: the cross-promotion picture and link are in place ---
    using RemoteConfigReady = std::function<void()>;
    static inline engine::Event<> OnRemoteConfigReady;

    // --- The first manager created; a later one does not replace it ---
    static inline engine::Ref<RemoteConfigManager> Instance;

    // --- Cross Promotion (set in the scene) ---
    CrossPromoData m_crossPromo_Android;
    CrossPromoData m_crossPromo_iOS;            // the other platform's keys: only given defaults here
    PromoSpriteRef m_defaultCrossPromoImage_iOS;
    PromoSpriteRef m_defaultCrossPromoImage_Android;
    std::string m_defaultCrossPromoLink_iOS;
    std::string m_defaultCrossPromoLink_Android;

    // --- Loaded state ---
    std::string m_cross_promo_imgURL;           // picture address last read from the remote values
    std::string m_cross_promo_linkURL;          // link read once the picture was in
    bool m_crossPromoInfoLoaded = false;
    PromoSpriteRef m_crossPromoSprite;          // the downloaded picture

    // --- Picture download limits (tuning) ---
    double imageConnectTimeout = 5;             // seconds, real time
    double imageTimeout = 15;                   // seconds, real time, whole download

    // --- Operations ---
    void IniciarRemoteConfig();                              // sets the defaults and starts the fetch
    void FetchComplete(const services::FetchResult& fetchTask);
    engine::Routine CargarRemoteConfigCross();               // reads the keys, downloads the picture
    bool decodingPicture() const { return decoding_; }       // a downloaded picture is on the worker

protected:
    void Awake() override;
    void OnEnable() override;

private:
    bool decoding_ = false;
};
