/*
 * Keeps two stored flags, one that arms the prompt and one that silences it for good, and opens
 * the panel when the first is set and the second is not. Activating the panel plays its pop-in
 * through OnEnable; its buttons end in Hide, and two of them set the silencing flag first.
 */
#include "game/rate/RateController.h"

#include "engine/input/Input.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/Tween.h"
#include "game/rate/RateNativo.h"

using namespace engine;

void RateNeverAgain() {
    PlayerPrefs::SetInt(RateController::PP_NoShow, 1);
    PlayerPrefs::Save();
}

// --- RateController ---

void RateController::Awake() { RegisterLatest(Instance, this); }

void RateController::Start() {
    if (PlayerPrefs::GetInt(PP_RateTriedShow, 0) == 0) {
        // The first start only arms the prompt: a new player goes straight to playing.
        PlayerPrefs::SetInt(PP_RateTriedShow, 1);
        PlayerPrefs::Save();
        return;
    }
    // The second start finds 1 and 0 and shows the prompt; once PP_NoShow is 1, no start does.
    if (PlayerPrefs::GetInt(PP_RateTriedShow, 0) == 1 && PlayerPrefs::GetInt(PP_NoShow, 0) == 0) ShowRate();
}

void RateController::ShowRate() {
    RateFunctions* panel = rateFunctions.get();
    if (!panel) {
        Debug::LogWarning("RateController: no prompt panel is wired; the rating prompt is skipped");
        return;
    }
    panel->gameObject()->SetActive(true);
}

void RateController::DoNotShow() { RateNeverAgain(); }

// --- RateFunctions ---

void RateFunctions::OnEnable() {
    // The panel pops in so the child sees something new has arrived.
    Transform* t = transform();
    // A tween left from an earlier opening would fight the new one, which starts at 0.6.
    Tweens::KillTweensOf(t);
    t->SetLocalScale({0.6f, 0.6f, 0.6f});
    Tweens::Scale(t, 1.0f, 0.35f, {.ease = Ease::OutBack});
}

void RateFunctions::Update() {
    if (Input::backKeyDown()) CloseRate();
}

void RateFunctions::OpenRate() {
    if (RateNativo* runner = RateNativo::Instance.get()) runner->Rate();
    else Debug::LogWarning("RateFunctions: no rating runner is registered; the review flow is skipped");
    // Recorded even when no runner was found, so the prompt does not come back.
    RateNeverAgain();
    Hide();
}

void RateFunctions::CloseRate() { Hide(); }

void RateFunctions::DontShowAgainRate() {
    RateNeverAgain();
    Hide();
}

void RateFunctions::Hide() {
    Tweens::KillTweensOf(transform());
    gameObject()->SetActive(false);
}
