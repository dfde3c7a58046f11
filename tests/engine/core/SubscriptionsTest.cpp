// Scoped subscriptions: what a component signs up for goes when it is disabled or destroyed, and
// an event owner that went first is not touched.
#include "engine/core/Subscriptions.h"

#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Hub : Component {
    Event<int> said;
};

struct Listener : Component {
    Ref<Hub> hub;
    int heard = 0;
    void OnEnable() override {
        if (hub) subscriptions.Add(hub.get(), &Hub::said, [this](int n) { heard += n; });
    }
};

}  // namespace

TEST(SubscriptionsTest, DisablingOrDestroyingTheComponentDropsItsHandlers) {
    TestWorld w;
    Hub* hub = GameObject::Create("Hub")->AddComponent<Hub>();
    GameObject* g = GameObject::Create("Listener");
    g->SetActive(false);
    Listener* l = g->AddComponent<Listener>();
    l->hub = hub;
    g->SetActive(true);
    hub->said.Raise(1);
    EXPECT_EQ(l->heard, 1);

    l->SetEnabled(false);
    hub->said.Raise(10);
    EXPECT_EQ(l->heard, 1);
    EXPECT_FALSE(hub->said.HasHandlers());

    l->SetEnabled(true);  // signs up again, once
    hub->said.Raise(2);
    EXPECT_EQ(l->heard, 3);
    EXPECT_EQ(hub->said.HandlerCount(), 1);

    DestroyImmediate(g);
    EXPECT_FALSE(hub->said.HasHandlers());
}

TEST(SubscriptionsTest, AnOwnerDestroyedFirstIsSkippedAndAStaticEventIsCleared) {
    TestWorld w;
    GameObject* hubObject = GameObject::Create("Hub");
    Hub* hub = hubObject->AddComponent<Hub>();
    Event<> forever;
    int calls = 0;
    {
        Subscriptions s;
        s.Add(hub, &Hub::said, [](int) {});
        s.Add(forever, [&calls] { ++calls; });
        s.Add([&calls] { calls += 100; });
        EXPECT_EQ(s.size(), 3);
        DestroyImmediate(hubObject);  // the removal must not reach the freed hub
        forever.Raise();
    }
    EXPECT_EQ(calls, 101);
    EXPECT_FALSE(forever.HasHandlers());
}
