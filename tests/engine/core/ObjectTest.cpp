// Objects, components, transforms and their lifecycle.
#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Points at the running test's list; while it is null, Note drops what it is given.
std::vector<std::string>* g_calls = nullptr;
void Note(const std::string& s) {
    if (g_calls) g_calls->push_back(s);
}

// Notes each lifecycle call under its label. Updates are counted instead of noted, so the expected
// lists do not depend on how many frames ran.
struct Recorder : Component {
    std::string label = "r";
    int updates = 0;
    void Awake() override { Note(label + ".Awake"); }
    void OnEnable() override { Note(label + ".OnEnable"); }
    void Start() override { Note(label + ".Start"); }
    bool WantsUpdate() const override { return true; }
    void Update() override { ++updates; }
    void OnDisable() override { Note(label + ".OnDisable"); }
    void OnDestroy() override { Note(label + ".OnDestroy"); }
};

struct Other : Component {};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    // Runs before the members are destroyed, so the OnDestroy calls made as the world goes down
    // are not noted.
    void TearDown() override { g_calls = nullptr; }
    std::vector<std::string> calls;
    TestWorld world;
};

TEST_F(ObjectTest, LifecycleRunsInTheUsualOrder) {
    GameObject* g = GameObject::Create("a");
    auto* r = g->AddComponent<Recorder>();
    // Awake and OnEnable run inside AddComponent; Start waits for the first frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    world.Frame();
    world.Frame();
    EXPECT_EQ(calls.back(), "r.Start");
    // The first frame both starts and updates the component, so two frames make two updates.
    EXPECT_EQ(r->updates, 2);
    g->SetActive(false);
    world.Frame();
    EXPECT_EQ(r->updates, 2) << "an inactive object gets no Update";
    g->SetActive(true);
    DestroyImmediate(g);
    // Switching back on repeats OnEnable but neither Awake nor Start, and destroying an active
    // object disables it first.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.OnDisable", "r.OnEnable",
                                               "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(ObjectTest, InactiveObjectAwakesAtFirstActivation) {
    GameObject* g = GameObject::Create("a");
    // Switched off before the component is added, which is what holds back its Awake.
    g->SetActive(false);
    g->AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    g->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(ObjectTest, TemplateFieldsAreSetBeforeAwake) {
    Template t{"Thing", [](GameObject& root) {
                   auto* r = root.AddComponent<Recorder>();
                   // Set after AddComponent, yet the notes read built.Awake: Instantiate must keep
                   // Awake back until the builder has returned, then wake the root before its
                   // child.
                   r->label = "built";
                   GameObject* child = GameObject::Create("child", root.transform());
                   child->AddComponent<Recorder>()->label = "child";
               }};
    GameObject* parent = GameObject::Create("parent");
    GameObject* copy = GameObject::Instantiate(t, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(calls, (std::vector<std::string>{"built.Awake", "built.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(parent->GetComponentsInChildren<Recorder>().size(), 2u);
}

TEST_F(ObjectTest, DestroyWaitsForTheEndOfTheFrameAndRefsEmpty) {
    GameObject* g = GameObject::Create("a");
    auto* r = g->AddComponent<Recorder>();
    // A Ref turns empty when its target is destroyed, where the plain pointer r would dangle.
    Ref<Recorder> ref(r);
    Ref<GameObject> gref(g);
    Destroy(g);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    world.Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(gref);
    EXPECT_EQ(GameObject::Find("a"), nullptr);

    GameObject* b = GameObject::Create("b");
    Ref<GameObject> bref(b);
    DestroyImmediate(b);
    EXPECT_FALSE(bref) << "DestroyImmediate takes effect at once";
}

TEST_F(ObjectTest, DestroyingAParentTakesItsChildren) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c", p->transform());
    Ref<GameObject> cref(c);
    c->AddComponent<Recorder>()->label = "c";
    DestroyImmediate(p);
    EXPECT_FALSE(cref);
    // The child gets its own OnDestroy; it does not just vanish with the parent.
    EXPECT_EQ(calls.back(), "c.OnDestroy");
}

TEST_F(ObjectTest, ActiveInHierarchyFollowsParents) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c", p->transform());
    auto* r = c->AddComponent<Recorder>();
    p->SetActive(false);
    // activeSelf is the object's own flag, while activeInHierarchy also needs every parent to be
    // active.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_FALSE(r->isActiveAndEnabled());
    // Now both flags are off, so switching the parent back on is not enough to revive the child.
    c->SetActive(false);
    p->SetActive(true);
    EXPECT_FALSE(c->activeInHierarchy());
    c->SetActive(true);
    EXPECT_TRUE(r->isActiveAndEnabled());
    EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), r);
    c->SetActive(false);
    EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), nullptr);
    // The search passes over inactive objects unless it is given true.
    EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(true), r);
}

TEST_F(ObjectTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool done = false;
        bool WantsUpdate() const override { return true; }
        void Update() override {
            // Without the flag another Recorder would be added every frame.
            if (!done) {
                done = true;
                gameObject()->AddComponent<Recorder>()->label = "late";
            }
        }
    };
    GameObject* g = GameObject::Create("a");
    g->AddComponent<Spawner>();
    world.Frame();
    auto* r = g->GetComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    // Added in the middle of a frame's updates, it must sit that frame out and get its first
    // Update in the next.
    EXPECT_EQ(r->updates, 0);
    world.Frame();
    EXPECT_EQ(r->updates, 1);
}

TEST_F(ObjectTest, SetParentKeepsOrResetsTheWorldPosition) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetLocalScale({2, 2, 1});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    GameObject* a = GameObject::Create("a");
    a->transform()->SetPosition({1, 2, 0});
    // Keeping the world position means solving for a new local one: the offset (-9, 2) turned back
    // by 90 degrees is (2, 9), and divided by the scale of 2 it is (1, 4.5).
    a->transform()->SetParent(p->transform(), true);
    Vector3 w = a->transform()->position();
    EXPECT_NEAR(w.x, 1, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    // The local scale has to become 0.5 to cancel the parent's 2.
    EXPECT_NEAR(a->transform()->lossyScale().x, 1, 1e-4);

    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({1, 0, 0});
    b->transform()->SetParent(p->transform(), false);
    EXPECT_EQ(b->transform()->localPosition(), Vector3(1, 0, 0));
    Vector3 bw = b->transform()->position();  // rotated 90 and scaled 2 about (10,0)
    EXPECT_NEAR(bw.x, 10, 1e-4);
    EXPECT_NEAR(bw.y, 2, 1e-4);
    // Children are numbered in the order they were attached.
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
}

TEST_F(ObjectTest, EulerAnglesReadBackInZeroTo360) {
    struct Case { float in, out; };
    // Whole turns are added or taken off until the angle lies from 0 up to but not including 360:
    // -90 + 360 = 270, and -720.5 + 1080 = 359.5.
    for (Case c : {Case{-90, 270}, Case{450, 90}, Case{360, 0}, Case{0, 0}, Case{-720.5f, 359.5f}, Case{179, 179}}) {
        GameObject* g = GameObject::Create("e");
        g->transform()->SetLocalEulerAngles({0, 0, c.in});
        EXPECT_NEAR(g->transform()->localEulerAngles().z, c.out, 1e-2) << "in=" << c.in;
        Vector3 e = g->transform()->eulerAngles();
        EXPECT_GE(e.z, 0);
        EXPECT_LT(e.z, 360);
    }
}

// The first copy stays the instance until it is destroyed, and a later one may then take the
// place. The static outlives each world, so it is a Ref that empties itself and not a bare
// pointer.
struct FirstLive : Component {
    static inline Ref<FirstLive> Instance;
    void Awake() override { RegisterFirstLive(Instance, this); }
};
// Also keeps the first copy, but a second one destroys its whole object from within Awake.
struct FirstOrRemove : Component {
    static inline Ref<FirstOrRemove> Instance;
    void Awake() override { RegisterFirstOrRemove(Instance, this); }
};
// The newest copy takes over from the one before.
struct Latest : Component {
    static inline Ref<Latest> Instance;
    void Awake() override { RegisterLatest(Instance, this); }
};

TEST_F(ObjectTest, InstanceRegistrationStyles) {
    auto* a1 = GameObject::Create("a1")->AddComponent<FirstLive>();
    GameObject::Create("a2")->AddComponent<FirstLive>();
    EXPECT_EQ(FirstLive::Instance.get(), a1);
    DestroyImmediate(a1->gameObject());
    EXPECT_FALSE(FirstLive::Instance) << "a destroyed instance counts as none";
    auto* a3 = GameObject::Create("a3")->AddComponent<FirstLive>();
    EXPECT_EQ(FirstLive::Instance.get(), a3);

    auto* b1 = GameObject::Create("b1")->AddComponent<FirstOrRemove>();
    // The returned component is not kept, as its object has already been removed.
    GameObject::Create("b2")->AddComponent<FirstOrRemove>();
    EXPECT_EQ(FirstOrRemove::Instance.get(), b1);
    EXPECT_EQ(GameObject::Find("b2"), nullptr) << "the second copy removed itself at once";

    GameObject::Create("c1")->AddComponent<Latest>();
    auto* c2 = GameObject::Create("c2")->AddComponent<Latest>();
    EXPECT_EQ(Latest::Instance.get(), c2);
}

TEST_F(ObjectTest, FindByNameAndPath) {
    GameObject* p = GameObject::Create("Root");
    GameObject* c = GameObject::Create("Child", p->transform());
    GameObject::Create("Leaf", c->transform());
    EXPECT_EQ(GameObject::Find("Root/Child/Leaf")->Path(), "Root/Child/Leaf");
    // A path given to a transform starts at its children and leaves out its own name, while
    // GameObject::Find starts at a root.
    EXPECT_EQ(p->transform()->Find("Child/Leaf")->gameObject()->name(), "Leaf");
    EXPECT_EQ(p->transform()->Find("Nope"), nullptr);
}

}  // namespace

// A scene's roots keep their order through any mix of removals (destroy, reparent, moving to the
// persistent scene), sibling moves and new roots, whether or not the list is read in between.
TEST_F(ObjectTest, RootsKeepTheirOrderThroughRemovalsAndMoves) {
    // Joins the one-letter names of the active scene's roots, so the string shows their order.
    auto names = [] {
        std::string out;
        for (GameObject* g : SceneManager::GetActiveScene().GetRootGameObjects()) out += g->name();
        return out;
    };
    std::vector<GameObject*> g;
    // Index and letter go together: g[0] is a, g[1] is b, up to g[7], which is h.
    for (char c : std::string("abcdefgh")) g.push_back(GameObject::Create(std::string(1, c)));
    Destroy(g[1]);
    Destroy(g[6]);
    g[3]->transform()->SetParent(g[0]->transform());  // no longer a root
    world.Frames(1);
    EXPECT_EQ(names(), "acefh");
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 5);
    // b, g and d are gone from the list, which moves f from place 5 to 3.
    EXPECT_EQ(g[5]->transform()->GetSiblingIndex(), 3);

    g[7]->transform()->SetAsFirstSibling();
    // Read straight after the move, with no frame between: the order is now h a c e f, so e stands
    // at 3.
    EXPECT_EQ(g[4]->transform()->GetSiblingIndex(), 3);
    GameObject::Create("i");
    // Takes c out of the active scene's roots, while the new i has joined at the end.
    DontDestroyOnLoad(g[2]);
    EXPECT_EQ(names(), "haefi");
    g[3]->transform()->SetParent(nullptr);  // back as the last root
    // The order was h a e f i d; putting e at 1 pushes a and f back by one place.
    g[4]->transform()->SetSiblingIndex(1);
    EXPECT_EQ(names(), "heafid");
    // Destroys f and a. d was once a child of a, but it has since become a root again and so
    // survives.
    for (int i : {5, 0}) Destroy(g[i]);
    world.Frames(1);
    EXPECT_EQ(names(), "heid");
    EXPECT_EQ(g[3]->transform()->GetSiblingIndex(), 3);

    // Many removals with no read in between close up on their own.
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 1000; ++i) crowd.push_back(GameObject::Create("x"));
    // Every second one goes, which leaves gaps all through the list and 500 of the crowd alive.
    for (std::size_t i = 0; i < crowd.size(); i += 2) Destroy(crowd[i]);
    // Destroy takes effect at the end of the frame, so the count is right only after this.
    world.Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 4 + 500);
    // The crowd all share one name, so only the four older roots can be checked for order.
    EXPECT_EQ(names().substr(0, 4), "heid");
}
