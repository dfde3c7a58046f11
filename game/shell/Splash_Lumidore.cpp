/*
 * Begins loading the next scene at once but holds back its activation until the wait has passed
 * and progress has reached 0.9.
 */
#include "game/shell/Splash_Lumidore.h"

#include "engine/audio/AudioSource.h"

namespace {
// A missing source or clip gives 0, which leaves the load alone to set the splash's length.
float ClipLength(engine::AudioSource* source) { return source && source->clip ? source->clip->length() : 0.0f; }
void Play(engine::AudioSource* source) {
    if (source) source->Play();
}
}  // namespace

void Splash_Lumidore::Start() { LoadScene(sceneToGo, ClipLength(audioSource.get())); }

void Splash_Lumidore::LoadScene(const std::string& scene, float waitTime) { StartCoroutine(LoadRoutine(scene, waitTime)); }

void Splash_Lumidore::PlaySoundFromAnimation() { Play(audioSource.get()); }

// The name is taken by value: the coroutine outlives its caller's string.
engine::Routine Splash_Lumidore::LoadRoutine(std::string scene, float waitTime) {
    std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Single);
    if (!op) co_return;  // logged by the scene manager; the splash stays
    op->SetAllowSceneActivation(false);
    co_await engine::WaitForSeconds{waitTime};
    while (op->progress() < 0.9f) co_await engine::NextFrame{};
    op->SetAllowSceneActivation(true);
}
