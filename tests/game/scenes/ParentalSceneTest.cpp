// The parental area as the main menu builds it, driven through its buttons: the year gate and
// its bounds, the back key, reopening, the safe area, and every link waiting for the gate.
#include "game/scenes/ParentalScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/RemoteButton.h"
#include "game/parental/ParentalController.h"
#include "game/parental/ParentalGate.h"
#include "game/scenes/AnalyticsParts.h"
#include "game/scenes/ShellScenes.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;

// Drives the parental panel through the real menu scene: taps and keys go in by object name
// through Run, world time is advanced by hand, and the checks read the controller's state and the
// list of addresses. The parts are registered before the scene loads because its build uses them.
class ParentalSceneTest : public testing_support::SceneTest {
protected:
    std::vector<std::string> opened;  // every address handed to the host

    void SetUp() override {
        SceneTest::SetUp();
        RegisterAnalyticsParts();
        RegisterShellScenes();
        RegisterParentalParts();
        // Stands in for the host: the address is recorded instead of opened, and true reports it
        // as handled.
        Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        Load(1, 1.5);
        ASSERT_NE(Controller(), nullptr);
    }

    // The controller sits on the panel itself, which is inactive while closed, so the search has
    // to include inactive objects.
    static ParentalController* Controller() { return GameObject::FindObjectOfType<ParentalController>(true); }
    static bool PanelOpen() { return Controller()->gameObject()->activeSelf(); }
    // activeSelf says nothing about parents, so the panel is checked as well as the part inside
    // it.
    static bool MenuShown() { return PanelOpen() && Controller()->info->activeSelf(); }
    static bool PadShown() { return PanelOpen() && Controller()->numeros->activeSelf(); }
    static std::string Typed() { return Controller()->solution->text(); }

    // One tap per digit: "198" taps GateDigit1, GateDigit9 and GateDigit8. The pad must be
    // showing.
    void Type(const std::string& digits) {
        for (char d : digits) Run(std::string("tap-object GateDigit") + d);
    }
    // Goes in by the door button with an age of 30, well inside the bounds, then waits for the
    // menu to replace the pad.
    void PassTheGate() {
        Run("tap-object ParentalButton");
        Type(std::to_string(ParentalController::CurrentYear() - 30));
        world.Seconds(0.3);
        ASSERT_TRUE(MenuShown());
    }
    void Back() { Run("key escape"); }
};

TEST_F(ParentalSceneTest, TheFourthDigitDecidesAtAndJustPastEachAgeBound) {
    const int year = ParentalController::CurrentYear();
    struct Case {
        int age;
        bool opensMenu;
    };
    // Only the difference in years counts, and both bounds are included. In 2025, 2007 (18) and
    // 1926 (99) pass, while 2008 (17) and 1925 (100) are refused.
    for (Case c : {Case{18, true}, Case{17, false}, Case{99, true}, Case{100, false}, Case{30, true}, Case{2, false}}) {
        SCOPED_TRACE("age " + std::to_string(c.age));
        Run("tap-object ParentalButton");
        ASSERT_TRUE(PadShown());
        Type(std::to_string(year - c.age));
        world.Seconds(0.3);
        EXPECT_EQ(MenuShown(), c.opensMenu);
        // A refused year closes the whole panel, so no pad is left for another try.
        EXPECT_EQ(PanelOpen(), c.opensMenu);
        // Each round has to end with the panel closed, because the next one starts at the door
        // button.
        if (PanelOpen()) {
            Back();
            world.Seconds(0.3);
        }
        ASSERT_FALSE(PanelOpen());
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(ParentalSceneTest, OneToThreeDigitsLeaveThePadWaiting) {
    Run("tap-object ParentalButton");
    Type("198");
    // Far longer than the 0.3 s the other tests allow for a decision, so a late one would show.
    world.Seconds(1.0);
    EXPECT_TRUE(PadShown());
    EXPECT_FALSE(Controller()->info->activeSelf());
    EXPECT_EQ(Typed(), "198");
}

TEST_F(ParentalSceneTest, TheBackKeyClosesTheOpenPartAfterItsCloseAnimation) {
    // The pad.
    Run("tap-object ParentalButton");
    // A half-typed year must not stop the back key.
    Type("19");
    Back();
    world.Seconds(0.1);
    EXPECT_TRUE(PanelOpen()) << "the close animation plays first";
    world.Seconds(0.15);
    EXPECT_FALSE(PanelOpen());

    // The parents' menu.
    PassTheGate();
    Back();
    world.Seconds(0.25);
    EXPECT_FALSE(PanelOpen());
    // Closing also drops the passed state, so an earlier pass does not carry over.
    EXPECT_FALSE(Controller()->isAdult);
}

TEST_F(ParentalSceneTest, ReopeningAfterPassingAsksForTheYearAgain) {
    PassTheGate();
    Run("tap-object CloseInfo");
    world.Seconds(0.3);
    ASSERT_FALSE(PanelOpen());

    Run("tap-object ParentalButton");
    world.Seconds(0.3);
    EXPECT_TRUE(PadShown());
    EXPECT_FALSE(Controller()->info->activeSelf());
    EXPECT_EQ(Typed(), "");
    EXPECT_FLOAT_EQ(Controller()->numeros->transform()->localScale().x, 1.0f) << "the pad is back from its close";
}

TEST_F(ParentalSceneTest, ASafeAreaChangeRefitsThePanelWithinAFrame) {
    Run("tap-object ParentalButton");
    auto* rect = Controller()->GetComponent<RectTransform>();
    EXPECT_EQ(rect->anchorMin(), Vector2(0, 0));
    EXPECT_EQ(rect->anchorMax(), Vector2(1, 1));

    // Insets are in pixels and anchors are fractions of the 1920x1080 screen, with y measured from
    // the bottom: 96/1920 and 54/1080 both give 0.05, and the right edge is 1 - 192/1920 = 0.9.
    // Unequal sides would reveal a left-right swap.
    Screen::SetSafeAreaInsets({.left = 96, .top = 0, .right = 192, .bottom = 54});
    world.Frame();
    EXPECT_NEAR(rect->anchorMin().x, 96.0f / 1920, 1e-5);
    EXPECT_NEAR(rect->anchorMin().y, 54.0f / 1080, 1e-5);
    EXPECT_NEAR(rect->anchorMax().x, 1 - 192.0f / 1920, 1e-5);
    EXPECT_NEAR(rect->anchorMax().y, 1.0f, 1e-5);
    // The insets are set on Screen, not on this fixture, so they are put back by hand.
    Screen::SetSafeAreaInsets({});
}

TEST_F(ParentalSceneTest, TheParentsMenuOpensItsAddressesThroughTheHost) {
    PassTheGate();
    Run("tap-object RateApp");
    Run("tap-object MoreGames");
    Run("tap-object OpenPrivacy");
    Run("tap-object OpenTiktok");
    const PublisherLinks links = PublisherLinks::Load();
    // The comparison covers order too, so the expected addresses follow the order of the taps.
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=" + Application::identifier(),
                                                "market://search?q=pub:Plinket", links.privacy, links.tiktok}));
    // Without this, an empty address on both sides would still compare equal.
    EXPECT_FALSE(links.privacy.empty());
}

TEST_F(ParentalSceneTest, NoLinkOpensWithoutAPassedGate) {
    ParentalController* c = Controller();
    c->RateApp();  // a stray call: the panel is closed
    Run("tap-object ParentalButton");
    // Now the panel is active but no year has been accepted: an open panel alone must not let a
    // link through.
    c->OpenLumidore();  // the pad is showing
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(ParentalGate::Open({})) << "a gate request without a link is refused";
}

TEST_F(ParentalSceneTest, TheCrossPromotionTapOpensNothingUntilTheGateIsPassed) {
    auto* promo = GameObject::Find("CrossPromoButton")->GetComponent<RemoteButton>();
    // Set by hand, so the test knows the exact address to expect.
    promo->link = "https://promo.example/next-game";
    const int year = ParentalController::CurrentYear();

    Run("tap-object CrossPromoButton");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(PadShown());
    Type(std::to_string(year - 6));  // a child
    world.Seconds(0.3);
    // The refusal must close the panel without opening the promotion's link.
    EXPECT_FALSE(PanelOpen());
    EXPECT_TRUE(opened.empty());

    Run("tap-object CrossPromoButton");
    Type(std::to_string(year - 40));
    // Checked before any time passes: the link opens on the fourth digit, without waiting for the
    // close animation.
    EXPECT_EQ(opened, std::vector<std::string>{"https://promo.example/next-game"});
    world.Seconds(0.3);
    EXPECT_FALSE(PanelOpen()) << "the link opened; the parents' menu is not shown";

    // The next door tap is the parents' own, not the promotion's.
    Run("tap-object ParentalButton");
    Type(std::to_string(year - 40));
    world.Seconds(0.3);
    EXPECT_TRUE(MenuShown());
    // Still one address: the promotion's link was used up by its own pass and is not opened again
    // by this one.
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
