/*
 * Fills the close-up scene: Inspect::Start picks the species, clears the placeholder, creates the
 * species' set in front of the camera and hands the saved colours to the DinoInspect on it, which
 * passes them to the puppet. A missing placeholder, set or DinoInspect ends the build early with a
 * log message.
 */
#include "game/inspect/Inspect.h"

#include "engine/render/Camera.h"
#include "game/catalogue/PlayerData.h"
#include "game/catalogue/SO_Dinosaur.h"
#include "game/characters/Dinosaur.h"
#include "game/shell/MainGame.h"

using namespace engine;

void DinoInspect::Init(const SO_Dinosaur* dinoData, const std::vector<Color>* colors) {
    _dinoData = dinoData;
    if (dinosaur) dinosaur->InitForInspect(colors);
}

void DinoInspect::Start() {
    if (dinosaur && dinosaur->isActiveAndEnabled()) dinosaur->MakeDinoIdle();
}

void Inspect::Start() {
    MainGame* game = MainGame::Instance.get();
    if (game) {
        // The controller's choice replaces the one set on this component, even when it is null.
        _dinoData = game->_dinoData;
        Debug::Log("DinoData: " + (_dinoData ? _dinoData->Name : std::string("(none)")));
    }
    Transform* parent = InspectPrefabPlaceholder.get();
    if (!parent) {
        Log::Error("Inspect: no placeholder for the close-up set");
        return;
    }
    for (int i = parent->childCount() - 1; i >= 0; --i) engine::Destroy(parent->GetChild(i)->gameObject());
    const Template* set = _dinoData ? _dinoData->Inspect.get() : nullptr;
    if (!set) {
        Log::Warning("Inspect: no close-up set to show");
        return;
    }
    // Centred on the camera in x and y but kept at depth 0; without a camera the world origin
    // serves.
    Vector3 at{0, 0, 0};
    if (Camera* cam = Camera::main()) {
        const Vector3 p = cam->transform()->position();
        at = {p.x, p.y, 0};
    }
    GameObject* g = GameObject::Instantiate(*set, at, parent);
    g->transform()->SetRotation(Quaternion::identity());
    auto* view = g->GetComponent<DinoInspect>();
    if (!view) {
        Log::Error("Inspect: the close-up set of '" + _dinoData->Name + "' has no DinoInspect");
        return;
    }
    // The newest dinosaur's colours; a species with none yet (or a scene run alone) shows the
    // puppet as it comes.
    std::vector<Color> colors;
    PlayerData* store = game ? game->playerData.get() : nullptr;
    if (store && store->HasHabitat(_dinoData->ID)) colors = store->GetFirstDinoColor(_dinoData->ID);
    // colors is a local, so the pointer handed over is valid only until this method returns.
    view->Init(_dinoData, colors.empty() ? nullptr : &colors);
}
