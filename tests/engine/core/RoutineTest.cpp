// Routines and tasks: waits, stopping, and safety when their owners go away.
#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

using namespace engine;
using namespace std::chrono_literals;
using testing_support::TestWorld;

namespace {

struct Host : Component {
    int ticks = 0;
    std::vector<std::string> log;
    // StartCoroutine runs the body up to its first co_await, so ticks counts one for the start and
    // one for each frame after it.
    Routine Ticker() {
        while (true) {
            ++ticks;
            co_await NextFrame{};
        }
    }
    // Logs the frame number on waking, which lets a test pin the exact frame in which the wait
    // ended.
    Routine Waiter(float s) {
        log.push_back("begin");
        co_await WaitForSeconds{s};
        log.push_back("after " + std::to_string(Time::frameCount()));
    }
    Routine Child() {
        co_await WaitForSeconds{0.5f};
        log.push_back("child done");
    }
    // Resumes only once Child has run to its end, so "child done" is logged before "parent done".
    Routine Parent() {
        co_await Child();
        log.push_back("parent done");
    }
};

TEST(RoutineTest, StartsAtOnceAndResumesOncePerFrame) {
    TestWorld w;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartCoroutine(h->Ticker());
    EXPECT_EQ(h->ticks, 1);
    w.Frames(3);
    EXPECT_EQ(h->ticks, 4);
}

TEST(RoutineTest, StopsWhenItsObjectIsDeactivatedOrStopped) {
    TestWorld w;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartCoroutine(h->Ticker());
    w.Frame();
    h->gameObject()->SetActive(false);
    w.Frames(3);
    // One tick at the start and one from the single frame before deactivation; the three inactive
    // frames add none.
    EXPECT_EQ(h->ticks, 2);
    h->gameObject()->SetActive(true);
    w.Frames(3);
    EXPECT_EQ(h->ticks, 2) << "a stopped routine does not come back on reactivation";

    Coroutine c = h->StartCoroutine(h->Ticker());
    w.Frame();
    h->StopCoroutine(c);
    // Read after the stop, so any later tick would show as a difference.
    int before = h->ticks;
    w.Frames(2);
    EXPECT_EQ(h->ticks, before);
}

TEST(RoutineTest, NeverResumesIntoADestroyedComponent) {
    TestWorld w;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartCoroutine(h->Waiter(0.1f));
    Destroy(h->gameObject());
    w.Frames(20);  // the sanitizer build catches any use after free
    // A count of zero shows that the routine was dropped with its object and is not still waiting.
    EXPECT_EQ(Scheduler::RunningCount(), 0);
}

TEST(RoutineTest, GameTimeRealTimeAndConditions) {
    TestWorld w(10);  // 0.1 s per frame
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartCoroutine(h->Waiter(0.5f));
    // Four frames make 0.4 s, short of the 0.5 s wait, so only "begin" is logged; the fifth
    // reaches 0.5 s and logs "after 5".
    w.Frames(4);
    EXPECT_EQ(h->log.size(), 1u);
    w.Frame();
    ASSERT_EQ(h->log.size(), 2u);
    EXPECT_EQ(h->log[1], "after 5");

    bool flag = false;
    struct Cond : Component {
        bool* flag;
        bool done = false;
        Routine Run() {
            co_await WaitUntil{[this] { return *flag; }};
            co_await WaitForSecondsRealtime{0.2f};
            done = true;
        }
    };
    auto* c = GameObject::Create("c")->AddComponent<Cond>();
    // Has to be set before Run starts, because the wait condition reads through this pointer.
    c->flag = &flag;
    c->StartCoroutine(c->Run());
    w.Frames(5);
    EXPECT_FALSE(c->done);
    flag = true;
    // The first frame sees the flag and begins the 0.2 s wait, the second brings it to 0.1 s and
    // the third ends it.
    w.Frame();
    w.Frame();
    EXPECT_FALSE(c->done);
    w.Frame();
    EXPECT_TRUE(c->done);
}

TEST(RoutineTest, AwaitingAChildRoutine) {
    TestWorld w(10);
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    h->StartCoroutine(h->Parent());
    // At 0.4 s the child is still waiting. Two more frames pass its 0.5 s, and both lines must
    // then be there.
    w.Frames(4);
    EXPECT_TRUE(h->log.empty());
    w.Frames(2);
    EXPECT_EQ(h->log, (std::vector<std::string>{"child done", "parent done"}));
}

TEST(RoutineTest, EndOfFrameRunsAfterLateUpdate) {
    TestWorld w;
    struct Order : Component {
        std::vector<std::string> seen;
        void LateUpdate() override { seen.push_back("late"); }
        bool WantsLateUpdate() const override { return true; }
        Routine Run() {
            co_await WaitForEndOfFrame{};
            seen.push_back("end");
        }
    };
    auto* o = GameObject::Create("o")->AddComponent<Order>();
    w.Frame();
    // Drops the "late" of the frame before, so the list holds only the frame in which the routine
    // waits.
    o->seen.clear();
    o->StartCoroutine(o->Run());
    w.Frame();
    EXPECT_EQ(o->seen, (std::vector<std::string>{"late", "end"}));
}

// No component owns this task, and it writes through a plain pointer, so the target has to outlive
// the delay.
Task DelayedSet(int* target, int value) {
    co_await Delay(2000ms);
    *target = value;
}

TEST(RoutineTest, TaskResumesAfterARealTimeDelay) {
    TestWorld w(10);
    int v = 0;
    DelayedSet(&v, 7);
    Time::SetTimeScale(0);  // game time stopped: the task uses real time
    // At 0.1 s a frame, 19 frames make 1.9 s of the 2 s delay; the twentieth completes it.
    w.Frames(19);
    EXPECT_EQ(v, 0);
    w.Frame();
    EXPECT_EQ(v, 7);
    // The time scale is static state, so it is put back before the test ends.
    Time::SetTimeScale(1);
}

}  // namespace
