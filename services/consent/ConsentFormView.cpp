// The sandbox's consent form in the window: a dimmed screen, a card with a plain explanation
// for the parent, and two large buttons. It sits in the persistent scene above every canvas, so
// a scene change behind it does not take it away.
#include <memory>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "services/consent/SandboxConsentService.h"

namespace services {
namespace {
using namespace engine;

constexpr int kFormOrder = 32000;  // above every scene's canvases
constexpr const char* kTitle = "For parents: advertising";
constexpr const char* kBody =
    "This free game shows a few adverts suitable for children. May the advert provider use this "
    "device's data to choose the adverts? If you choose \"No\", the adverts are not based on "
    "personal data.";

// `at` is measured from the parent's centre to the centre of the box, because anchors and pivot
// are all at one half.
GameObject* Box(const char* name, GameObject& parent, Vector2 at, Vector2 size, Color colour) {
    GameObject* g = GameObject::Create(name, parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    r->SetPivot({0.5f, 0.5f});
    r->SetAnchoredPosition(at);
    r->SetSize(size);
    Image* img = g->AddComponent<Image>();
    img->SetColor(colour);
    img->raycastTarget = true;
    return g;
}

Text* Label(const char* name, GameObject& parent, Vector2 at, Vector2 size, const std::string& text, int fontSize) {
    GameObject* g = GameObject::Create(name, parent.transform());
    RectTransform* r = g->GetOrAddComponent<RectTransform>();
    r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    r->SetAnchoredPosition(at);
    r->SetSize(size);
    Text* t = g->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor({0.2f, 0.16f, 0.12f, 1});
    // The text lets taps through, so a tap on a button's caption reaches the button's image
    // beneath it.
    t->raycastTarget = false;
    return t;
}

}  // namespace

// The returned function builds a new form on each call and returns without waiting; `done` runs
// later, from a button click.
SandboxConsentService::Presenter ConsentFormViewPresenter() {
    return [](std::function<void(bool)> done) {
        GameObject* root = GameObject::Create("ConsentForm");
        root->GetOrAddComponent<RectTransform>();
        Canvas* canvas = root->AddComponent<Canvas>();
        canvas->SetSortingOrder(kFormOrder);
        root->AddComponent<CanvasScaler>();
        DontDestroyOnLoad(root);

        GameObject* dim = GameObject::Create("Dim", root->transform());
        RectTransform* d = dim->GetOrAddComponent<RectTransform>();
        // Anchors in opposite corners with no size difference stretch the dimming over the whole
        // canvas, whatever its size.
        d->SetAnchors({0, 0}, {1, 1});
        d->SetSizeDelta({0, 0});
        Image* dimImage = dim->AddComponent<Image>();
        dimImage->SetColor({0, 0, 0, 0.55f});
        dimImage->raycastTarget = true;  // nothing behind the form can be tapped

        GameObject* card = Box("Card", *root, {0, 0}, {1100, 640}, {1.0f, 0.97f, 0.9f, 1});
        Label("Title", *card, {0, 230}, {1000, 90}, kTitle, 56);
        Label("Body", *card, {0, 50}, {980, 260}, kBody, 34)->fontStyle = FontStyle::Normal;

        // Each button holds its own copy of `choose`. The callback sits behind a shared pointer so
        // that an answer from one button also empties it for the other.
        auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
        Ref<GameObject> rootRef(root);
        auto choose = [shared, rootRef](bool accepted) {
            if (!*shared) return;  // one answer only
            // The callback is moved to a local and the shared cell cleared before anything else
            // happens, so a further click during the answer stops at the test above. The explicit
            // null is needed because a moved-from std::function need not be empty. The local also
            // keeps the callback alive while the form and its buttons are destroyed.
            auto answer = std::move(*shared);
            *shared = nullptr;
            if (GameObject* r = rootRef.get()) Destroy(r);
            answer(accepted);
        };
        struct Choice { const char* name; const char* text; float x; Color colour; bool accepted; };
        for (const Choice& c : {Choice{"AcceptButton", "Yes, that's fine", 250, {0.45f, 0.75f, 0.35f, 1}, true},
                                Choice{"DeclineButton", "No", -250, {0.93f, 0.62f, 0.3f, 1}, false}}) {
            // The card spans -320 to 320 in height and a button -275 to -145, which leaves 45
            // units below it and 65 to the body text, whose box ends at -80. Across, the right
            // button spans 40 to 460 and the left one mirrors it, so the gap between them is 80.
            GameObject* b = Box(c.name, *card, {c.x, -210}, {420, 130}, c.colour);
            Label("Label", *b, {0, 0}, {400, 120}, c.text, 44);
            Button* button = b->AddComponent<Button>();
            // `c` refers into a temporary list that ends with the loop, so the click handler must
            // capture a copy of the flag and not the reference.
            const bool accepted = c.accepted;
            button->onClick.Add([choose, accepted] { choose(accepted); });
        }
    };
}

}  // namespace services
