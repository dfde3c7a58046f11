/*
 * Button handlers for testing ads: the banner ones pass straight to the ads manager and do nothing
 * while there is none, and the scene one checks that its scene exists before loading it.
 */
#include "ads/test/BannerTests.h"

#include "ads/manager/AdsManager.h"

namespace Quorvel::Test {

void BannerTests::ShowBanner() {
    if (AdsManager* m = AdsManager::Instance.get()) m->ShowBanner(false);
}
void BannerTests::HideBanner() {
    if (AdsManager* m = AdsManager::Instance.get()) m->HideBanner();
}
void BannerTests::DestroyBanner() {
    if (AdsManager* m = AdsManager::Instance.get()) m->DestroyBanner();
}

}  // namespace Quorvel::Test

namespace Quorvel {

void TestButtonGoToScene::GoToScene() {
    // An unregistered name stops here, so the current scene stays loaded.
    if (!engine::BuildSettings::Find(m_sceneToGo)) {
        engine::Log::Warning("No scene named " + m_sceneToGo + ". Go to scene cancelled");
        return;
    }
    engine::SceneManager::LoadSceneAsync(m_sceneToGo, engine::LoadSceneMode::Single);
}

}  // namespace Quorvel
