/*
 * Runs the dig: it scatters the species' bones in the earth, follows them into the backpack and
 * ends when the count is full. StartDigGame clears old bones, sets totalBones and calls
 * SpawnBones; an uncovered bone comes back through the hub to BoneDone, which raises bonesDone and
 * plays the flight. A landing that finds the count complete calls EndGame, and closing the
 * Celebration leads to the exit animation or to RestartGame. The pointer handlers only move dust
 * and play sound; the scratching itself is reported by the ScratchCards.
 */
#include "game/dig/DigGame.h"
#include "game/characters/OneShotOverlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "game/dig/Bone.h"
#include "game/dig/BonesBackpack.h"
#include "game/dig/DigAnimations.h"
#include "game/shell/EventsManager.h"
#include "game/shell/MinigameEvents.h"
#include "game/shell/MainGame.h"

using namespace engine;

namespace {
// snprintf cuts a text that would not fit the buffer and still ends it with a zero, so huge
// coordinates are shortened in the log.
std::string FormatPosition(Vector3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
    return buf;
}
// Depth is left out: bones are placed at z 0, while the backpack and the guide may stand at
// another.
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.y}, {b.x, b.y}); }
}  // namespace

// --- Lifecycle ---

void DigGame::Awake() { _MainCamera = Camera::main(); }

void DigGame::Start() { StartDigGame(); }

void DigGame::OnEnable() {
    // Inside this class the plain name Bone is the template member, so the component type has to
    // be written ::Bone.
    EventsManager::Listen(subscriptions, &EventsManager::boneDone, [this](::Bone* b) { BoneDone(b); });
    EventsManager::Listen(subscriptions, &EventsManager::CelebrationClosed, [this] { CelebrationClosed(); });
    // Only the first layer of earth drives the digging sound. The bones do not depend on it, as
    // each listens to its own patch.
    if (!scratchCardsDirt.empty() && scratchCardsDirt.front()) {
        subscriptions.Add(scratchCardsDirt.front().get(), &ScratchCard::onProgress, [this](float p) { Onprogress(p); });
    } else {
        Log::Warning("DigGame: scratchCardsDirt is empty — the scene needs at least one layer of earth");
    }
}

// --- Dig ---

void DigGame::StartDigGame() {
    // Must be raised before SpawnBones: bones hearing it remove themselves, and new ones would go
    // with the old.
    if (EventsManager* hub = EventsManager::Instance.get()) hub->DigGameStart.Raise();
    // Bones already in the backpack are inactive and cannot hear DigGameStart; they go too.
    for (Transform* child : transform()->children())
        if (auto* old = child->gameObject()->GetComponent<::Bone>(); old && !child->gameObject()->activeSelf())
            Destroy(child->gameObject());

    FirebaseStartMiniGame();

    if (MainGame* game = MainGame::Instance.get()) {
        if (game->_dinoData)
            _dinoData = game->_dinoData;
        else
            Log::Warning("DigGame: MainGame has no species; digging the scene's own");
    }
    // Counts sprites, not bones made, and is set before any bone exists.
    totalBones = static_cast<int>(BoneSprites().size());
    bonesDone = 0;
    if (!_dinoData) Log::Error("DigGame: no species to dig — set _dinoData in the scene or start through MainGame");
    SpawnBones();
    // Nothing to find is not a field to scratch for ever: the dig is over at once.
    if (_dinoData && totalBones == 0) {
        Log::Warning("DigGame: " + _dinoData->Name + " has no bones to dig; the dig ends at once");
        EndGame();
    }
}

void DigGame::SpawnBones() {
    if (!_dinoData) return;
    Camera* cam = _MainCamera.get();
    // Awake may have run before there was a main camera, so it is looked up once more.
    if (!cam) {
        _MainCamera = Camera::main();
        cam = _MainCamera.get();
    }
    if (!cam) {
        Log::Error("DigGame: no main camera — bones cannot be placed");
        return;
    }
    if (!Bone) {
        Log::Error("DigGame: the Bone template is not set");
        return;
    }
    const float width = static_cast<float>(Screen::width());
    const float height = static_cast<float>(Screen::height());
    // A screen 2160 pixels high gives 2, so a padding of 100 becomes 200 pixels and keeps its
    // share of the height.
    const float pad = height / 1080.0f;  // the paddings are given at 1080 pixels of height
    const float sides = SidesPadding * pad, top = TopPadding * pad, down = DownPadding * pad;
    // The band on screen, in the world, narrowed to the area the scene lets bones lie in.
    const float lowScreenY = cam->ViewportToScreenPoint({0, 0.25f, 0}).y + down;
    Vector3 lo = cam->ScreenToWorldPoint({sides, lowScreenY, 0});
    Vector3 hi = cam->ScreenToWorldPoint({width - sides, height - top, 0});
    if (boneArea.width > 0 && boneArea.height > 0) {
        lo = {std::max(lo.x, boneArea.xMin()), std::max(lo.y, boneArea.yMin()), 0};
        hi = {std::min(hi.x, boneArea.xMax()), std::min(hi.y, boneArea.yMax()), 0};
    }
    // Large paddings or a boneArea off the band can turn the limits round. They then meet in the
    // middle, so 4 and 2 both become 3, and the draws below still get a valid range.
    if (hi.x < lo.x) lo.x = hi.x = (lo.x + hi.x) / 2;
    if (hi.y < lo.y) lo.y = hi.y = (lo.y + hi.y) / 2;
    const float reach = boneSpacing / 2;

    std::vector<Vector3> placed;
    // A copy, although BoneSprites returns a reference, so the loop does not depend on its cache.
    const auto sprites = BoneSprites();
    for (const auto& sprite : sprites) {
        int tries = 0;
        Vector3 candidate;
        // Draws places until one passes all tests. The button test is dropped from try
        // kButtonTries on, and at kMaxTries the last place is taken even if it fails, so a crowded
        // field cannot hang the game.
        while (true) {
            ++tries;
            candidate = {Random::Range(lo.x, hi.x), Random::Range(lo.y, hi.y), 0};

            bool rejected = false;
            for (const Vector3& p : placed)
                if (PlanarDistance(candidate, p) < boneSpacing) {
                    rejected = true;
                    break;
                }
            // Read now: the entry choreography may still be moving them.
            if (!rejected && backPack && PlanarDistance(candidate, backPack->transform()->position()) < kKeepAway)
                rejected = true;
            if (!rejected && tinyTransform && PlanarDistance(candidate, tinyTransform->position()) < kKeepAway)
                rejected = true;
            // Comes last because it casts nine rays into the interface; a place already rejected
            // does not pay for them.
            if (!rejected && tries < kButtonTries) rejected = UnderTheButtons(cam, candidate, reach);
            if (!rejected || tries >= kMaxTries) break;
        }
        Debug::Log("tinyPosition: " + FormatPosition(tinyTransform ? tinyTransform->position() : Vector3{}));
        Debug::Log("Tries:" + std::to_string(tries));
        if (tries >= kMaxTries) Debug::Log("TopTries");
        // Recorded before the copy is made, so a failed copy still keeps its place and its number,
        // and the names may skip one.
        placed.push_back(candidate);

        GameObject* copy = GameObject::Instantiate(Bone, candidate, transform());
        if (!copy) continue;
        // Distinct names, so a script or a dump can tell the bones apart.
        copy->SetName(Bone.name + "_" + std::to_string(placed.size()));
        copy->transform()->SetRotation(Quaternion::Euler(0, 0, 360.0f * Random::value()));
        if (auto* b = copy->GetComponent<::Bone>())
            b->Initialize(sprite);
        else
            Log::Error("DigGame: the Bone template has no Bone component");
    }
}

// A patch under a button could not be scratched there: a press on the button is the button's.
// The square around the patch's reach is kept clear, whatever way the patch turns.
bool DigGame::UnderTheButtons(Camera* cam, Vector3 at, float reach) const {
    // The centre, the four side middles and the four corners of the square. With a boneSpacing of
    // 2 the reach is 1, so the points lie one unit apart.
    const Vector3 points[] = {at,
                              {at.x - reach, at.y, 0},         {at.x + reach, at.y, 0},
                              {at.x, at.y - reach, 0},         {at.x, at.y + reach, 0},
                              {at.x - reach, at.y + reach, 0}, {at.x + reach, at.y + reach, 0},
                              {at.x - reach, at.y - reach, 0}, {at.x + reach, at.y - reach, 0}};
    for (const Vector3& p : points) {
        // The event system works in screen positions, so each point is projected first. Looking
        // upwards for the Button also catches a hit on its label or icon.
        const Vector3 s = cam->WorldToScreenPoint(p);
        for (const RaycastResult& hit : EventSystem::current().RaycastAll({s.x, s.y}))
            if (hit.isUI && hit.gameObject && hit.gameObject->GetComponentInParent<Button>()) return true;
    }
    return false;
}

// The species' bone sprites; a definition read from its file carries only the art's paths,
// so the sprites are made here once per species.
const std::vector<std::shared_ptr<Sprite>>& DigGame::BoneSprites() {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<std::shared_ptr<Sprite>> none;
    if (!_dinoData) return none;
    // Ready-made sprites win over art paths. With neither, the empty list goes out and
    // StartDigGame ends the dig.
    if (!_dinoData->Bones.empty() || _dinoData->BoneArt.empty()) return _dinoData->Bones;
    // The cache is keyed by the species' address. A change of species empties it, so a reference
    // kept from an earlier call then shows the new species' sprites.
    if (artFor_ != _dinoData) {
        artSprites_.clear();
        for (const std::string& path : _dinoData->BoneArt)
            artSprites_.push_back(Sprite::FromSvgFile(path, kBonePixelsPerUnit));
        artFor_ = _dinoData;
    }
    return artSprites_;
}

// The earth is made whole and the overlay renewed before StartDigGame, which may call EndGame at
// once for a species without bones and then needs a fresh overlay.
void DigGame::RestartGame() {
    if (auto* anim = GetComponent<DigAnimations>()) anim->EntryAnimation();
    for (auto& layer : scratchCardsDirt)
        if (ScratchCard* c = layer.get()) c->Reset();
    RenewCelebration();
    StartDigGame();
}

void DigGame::RenewCelebration() {
    RenewOneShotOverlay(celebrationTemplate, Celebration, celebrationUsed_);
}

// Can run more than once in a dig, as overlapping flights may each find the count full, so
// listeners of GameDone must bear repeated calls.
void DigGame::EndGame() {
    GameDone.Raise();
    if (GameObject* c = Celebration.get()) {
        c->SetActive(true);
        celebrationUsed_ = true;
    }
}

// --- Scratching ---

void DigGame::Onprogress(float) {
    AudioSource* src = _ProgressAudio.get();
    // Progress reports come in far faster than clips end; skipping them while one plays keeps the
    // sounds from cutting each other off.
    if (!src || src->isPlaying()) return;
    if (digSounds.empty()) {
        if (!silentWarned_) Log::Warning("DigGame: digSounds is empty — the digging stays silent; give the scene its clips");
        silentWarned_ = true;
        return;
    }
    // A pitch between 0.4 and 0.6 together with a random clip keeps long digging from sounding the
    // same.
    src->SetPitch(0.4f + 0.2f * Random::value());
    src->clip = digSounds[static_cast<std::size_t>(Random::Range(0, static_cast<int>(digSounds.size())))];
    src->Play();
}

// Without any camera the answer is the world's origin, so the dust goes there instead of failing.
Vector2 DigGame::PointerWorld(const PointerEventData& eventData) const {
    Camera* cam = _MainCamera ? _MainCamera.get() : Camera::main();
    if (!cam) return {};
    Vector3 w = cam->ScreenToWorldPoint({eventData.position.x, eventData.position.y, 0});
    return {w.x, w.y};
}

void DigGame::PlayParticles(bool play) {
    GameObject* holder = digParticles.get();
    if (!holder) return;
    for (ParticleSystem* ps : holder->GetComponentsInChildren<ParticleSystem>(true)) {
        if (play)
            ps->Play();
        else
            ps->Stop();
    }
}

void DigGame::OnBeginDrag(PointerEventData& eventData) {
    if (GameObject* holder = digParticles.get()) {
        // Moved before the particles start, so the first ones do not leave from where the last
        // drag ended.
        Vector2 p = PointerWorld(eventData);
        holder->transform()->SetPosition({p.x, p.y, 0});
    }
    PlayParticles(true);
}

void DigGame::OnDrag(PointerEventData& eventData) {
    if (GameObject* holder = digParticles.get()) {
        Vector2 p = PointerWorld(eventData);
        holder->transform()->SetPosition({p.x, p.y, 0});
    }
}

void DigGame::OnEndDrag(PointerEventData&) { PlayParticles(false); }

void DigGame::OnPointerClick(PointerEventData& eventData) {
    if (eventData.dragging) return;  // the end of a scratch, not a tap
    GameObject* holder = digParticles.get();
    if (!holder) return;
    const Vector2 p = PointerWorld(eventData);
    holder->transform()->SetPosition({p.x, p.y, 0});
    for (ParticleSystem* ps : holder->GetComponentsInChildren<ParticleSystem>(true)) ps->Emit(6);
    // Counts taps, not particles: one tap adds 1 although each system emits 6. Taps without a
    // particle holder are not counted.
    ++puffs;
    if (AudioSource* src = _ProgressAudio.get(); src && !src->isPlaying() && !digSounds.empty()) {
        src->SetPitch(0.9f);
        src->clip = digSounds.front();
        src->Play();
    }
}

// --- Hub ---

void DigGame::BoneDone(::Bone* bone) {
    if (!bone) return;
    if (AudioSource* a = _MainAudioSource.get(); a && boneDoneClip) a->PlayOneShot(boneDoneClip);
    BoneDiscovered.Raise();
    // Counted at uncovering, 1.6 seconds before the landing that checks it. If the last two of
    // three bones are freed at 10.0 and 10.5, the landing at 11.6 already finds 3 of 3, and the
    // one at 12.1 ends the dig again.
    ++bonesDone;

    Transform* bt = bone->transform();
    // Without a target the bone keeps its own place but the sequence still runs, so its landing is
    // counted and the dig can end.
    Vector3 target = bt->position();
    if (backPack && backPack->bonesTarget) target = backPack->bonesTarget->position();
    else Log::Warning("DigGame: the backpack or its bonesTarget is not set; the bone flies nowhere");

    Ref<DigGame> self(this);
    Ref<::Bone> flying(bone);
    Sequence seq = Tweens::NewSequence();
    // The bone turns upright and swells until 0.6, flies until 1.2 and shrinks away over the last
    // 0.2 of the flight. The later callbacks rely on these times.
    seq.At(0, Tweens::Rotate(bt, {0, 0, 0}, 0.6f, {.ease = Ease::OutQuad}));
    seq.At(0, Tweens::PunchScale(bt, {.amount = {1.5f, 1.5f, 0}, .vibrato = 1, .elasticity = 1}, 0.6f));
    seq.At(0.6f, Tweens::MoveX(bt, target.x, 0.6f, {.ease = Ease::InQuad}));
    // InBack first pulls away from the target while x sets off with InQuad, so the path is a curve
    // and not a straight line.
    seq.At(0.6f, Tweens::MoveY(bt, target.y, 0.6f, {.ease = Ease::InBack}));
    seq.At(1.0f, Tweens::Scale(bt, Vector3{0, 0, 0}, 0.2f, {.ease = Ease::OutQuad}));
    seq.CallAt(1.2f, [self] {
        DigGame* g = self.get();
        if (!g) return;
        if (BonesBackpack* pack = g->backPack.get()) pack->BoneInBackPack();
        if (AudioSource* a = g->_MainAudioSource.get(); a && g->boneInBagClip) a->PlayOneShot(g->boneInBagClip, 0.3f);
    });
    if (BonesBackpack* pack = backPack.get())
        seq.At(1.2f, Tweens::PunchScale(pack->transform(), {.amount = {0.2f, 0.2f, 0}, .vibrato = 1, .elasticity = 1}, 0.4f));
    // The bone is only switched off, not destroyed; StartDigGame clears such bones away. Both Refs
    // are tested because the bone or the scene may go during the flight.
    seq.CallAt(1.6f, [self, flying] {
        if (::Bone* b = flying.get()) b->gameObject()->SetActive(false);
        DigGame* g = self.get();
        if (!g) return;
        g->BoneInBackPack.Raise();
        // Every landing that finds the count complete ends the dig, also the late ones.
        if (g->bonesDone >= g->totalBones) g->EndGame();
    });
}

void DigGame::CelebrationClosed() {
    // Reported before the restart below, which would set the start time anew.
    FirebaseDoneMiniGame();
    if (MainGame::Instance) {
        if (auto* anim = GetComponent<DigAnimations>())
            anim->ExitAnimation();
        else
            Log::Error("DigGame: no DigAnimations next to DigGame — the scene cannot hand over");
    } else {
        RestartGame();
    }
}

// --- Analytics ---

std::string DigGame::DinoName() const { return MinigameEvents::PlayedDinoName(_dinoData); }

void DigGame::FirebaseStartMiniGame() {
    _timeAtStartMiniGame = Time::time();
    MinigameEvents::LogPlay("excavation", DinoName());
}

void DigGame::FirebaseDoneMiniGame() {
    // Engine time, not the clock on the wall: a start at 12.5 and a leave at 72.5 report 60
    // seconds, with the celebration included.
    MinigameEvents::LogLeave("excavation", DinoName(), static_cast<double>(Time::time() - _timeAtStartMiniGame));
}
