// The rating prompt and the review flow as the main menu builds them, driven through the menu's
// buttons: when the prompt shows, what its buttons keep, where each ending of the store's flow
// leads (the store page only behind the parental gate) and the one runner of the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/storage/Preferences.h"
#include "game/parental/ParentalController.h"
#include "game/rate/RateController.h"
#include "game/rate/RateNativo.h"
#include "game/scenes/ParentalScene.h"
#include "game/scenes/RateScene.h"
#include "game/scenes/ShellScenes.h"
#include "services/review/LocalReviewService.h"
#include "tests/support/game/SceneTest.h"

namespace {

using namespace engine;
using services::ReviewErrorCode;
using services::ReviewScript;

// Runs the real menu scenes with three outer parts replaced: the store's review service, the
// opening of addresses and the preferences file. Tests act through Run commands and look at the
// scene, the recorded addresses and the stored keys.
class RateTest : public testing_support::SceneTest {
protected:
    // Shared with ReviewServices, so a test can script the store's answers and count its calls
    // while the game uses it.
    std::shared_ptr<services::LocalReviewService> review = std::make_shared<services::LocalReviewService>();
    std::vector<std::string> opened;  // every address handed to the host
    std::string prefsFile;

    void SetUp() override {
        // The base comes first, and TearDown takes things down in the opposite order.
        SceneTest::SetUp();
        services::ReviewServices::Install(review);
        RegisterShellScenes();
        RegisterParentalParts();
        RegisterRateParts();
        // Addresses are recorded here instead of being handed to the platform, which lets a test
        // check that nothing was opened.
        Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        prefsFile = world.userDir() + "/prefs.bin";
        Preferences::Open(prefsFile);
    }
    void TearDown() override {
        services::ReviewServices::Reset();
        SceneTest::TearDown();
    }

    // Calling it again stands for the next start of the game: the menu is built anew while the
    // preferences and the review service stay.
    void StartMenu() { Load(1, 1.0); }
    // What a later run would read: the file on disk, not the values in memory.
    int StoredInt(const char* key, int absent = -1) {
        // The default of -1 tells a key that was never written from one holding 0 or 1.
        Preferences::Close();
        Preferences::Open(prefsFile);
        return Preferences::GetInt(key, absent);
    }
    // The search includes inactive objects, so activeInHierarchy decides, and that is also false
    // when a parent is switched off. A scene without the prompt counts as not shown.
    static bool PromptShown() {
        auto* f = GameObject::FindObjectOfType<RateFunctions>(true);
        return f && f->gameObject()->activeInHierarchy();
    }
    static bool GateShown() {
        auto* c = GameObject::FindObjectOfType<ParentalController>(true);
        return c && c->gameObject()->activeInHierarchy();
    }
    // Put together the same way for every test, so the expected address follows the loaded base
    // and the application's identifier.
    static std::string StoreUrl() { return RateNativo::LoadRateUrl() + Application::identifier(); }
    // Taps the digits of the birth year for this age, so the gate has to be open already. If the
    // current year were 2030, an age of 40 would tap 1, 9, 9, 0. The year comes from the
    // controller, so test and gate agree on it.
    void TypeYear(int age) {
        for (char d : std::to_string(ParentalController::CurrentYear() - age)) Run(std::string("tap-object GateDigit") + d);
    }
};

TEST_F(RateTest, AFreshInstallArmsThePromptOnTheFirstStartAndShowsItFromTheNext) {
    StartMenu();
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(StoredInt(RateController::PP_RateTriedShow), 1) << "written to disk at once";
    // The first start leaves the key that stops the prompt unwritten, so the next one can show it.
    EXPECT_EQ(StoredInt(RateController::PP_NoShow), -1);

    StartMenu();
    EXPECT_TRUE(PromptShown());
    StartMenu();
    EXPECT_TRUE(PromptShown()) << "every start, not only the second";
}

TEST_F(RateTest, CloseAndBackBringThePromptBackWhileRateAndNeverAgainStopItForGood) {
    struct Case {
        const char* action;
        bool shownAtNextStart;
    };
    for (Case c : {Case{"tap-object RateClose", true}, Case{"key escape", true}, Case{"tap 100 540", true},
                   Case{"tap-object RateNever", false}, Case{"tap-object RateButton", false}}) {
        SCOPED_TRACE(c.action);
        // Every round begins like a second start: nothing stored except the key that arms the
        // prompt. Otherwise the choice from one round would hide the prompt in the next.
        Preferences::DeleteAll();
        Preferences::SetInt(RateController::PP_RateTriedShow, 1);
        Preferences::Save();
        StartMenu();
        ASSERT_TRUE(PromptShown());
        Run(c.action);
        EXPECT_FALSE(PromptShown());
        EXPECT_EQ(StoredInt(RateController::PP_NoShow), c.shownAtNextStart ? -1 : 1);
        // Long enough for the flow behind the rate button to pass its quarter second before the
        // menu is loaded again.
        world.Seconds(0.5);
        StartMenu();
        EXPECT_EQ(PromptShown(), c.shownAtNextStart);
    }
    EXPECT_EQ(review->requests(), 1) << "only the rate button asks the store";
    // The rate round opens nothing either, since no year was typed at the gate.
    EXPECT_TRUE(opened.empty());
}

TEST_F(RateTest, AFailingStepOffersTheStorePageAtOnceAndOnlyPastTheGate) {
    // A first start only arms the prompt, so it does not cover the menu's rate button.
    StartMenu();
    // One script for each step that can fail, the request and then the launch. Both have to lead
    // to the gate without the wait that follows a launch that worked.
    for (ReviewScript script : {ReviewScript{.requestError = ReviewErrorCode::NetworkError},
                                ReviewScript{.launchError = ReviewErrorCode::Internal}}) {
        SCOPED_TRACE(script.requestError != ReviewErrorCode::None ? "request fails" : "launch fails");
        opened.clear();
        review->SetScript(script);
        Run("tap-object MainMenuRateButton");
        world.Frames(4);  // well inside the quarter second a dialog would be given
        ASSERT_TRUE(GateShown());
        EXPECT_TRUE(opened.empty());
        TypeYear(5);
        world.Seconds(0.5);
        EXPECT_FALSE(GateShown());
        EXPECT_TRUE(opened.empty()) << "a child's year opens nothing";

        // The same script is still set, so the flow fails again, which shows that a refused year
        // does not block a later try.
        Run("tap-object MainMenuRateButton");
        world.Frames(4);
        TypeYear(40);
        // Comparing the whole list also rules out an address that was opened twice.
        EXPECT_EQ(opened, std::vector<std::string>{StoreUrl()});
        world.Seconds(0.5);
    }
}

TEST_F(RateTest, WhenTheStoreShowsNoDialogTheStorePageFollowsAQuarterSecondLater) {
    StartMenu();
    Run("tap-object MainMenuRateButton");
    // 0.2 seconds is just short of the quarter second and 0.4 is past it, so the two checks
    // enclose the moment the gate appears.
    world.Seconds(0.2);
    EXPECT_FALSE(GateShown());
    world.Seconds(0.2);
    EXPECT_TRUE(GateShown());
    EXPECT_EQ(review->launches(), 1);
    TypeYear(40);
    EXPECT_EQ(opened, std::vector<std::string>{StoreUrl()});
}

TEST_F(RateTest, ADialogThatTakesTheFocusOpensNoStorePageAfterwards) {
    review->SetScript({.dialogTakesFocus = true});
    StartMenu();
    Run("tap-object MainMenuRateButton");
    // Four times the quarter second after which the gate would otherwise have come up.
    world.Seconds(1.0);
    EXPECT_EQ(review->dialogsShown(), 1);
    EXPECT_TRUE(Application::isFocused()) << "the game has its focus back";
    EXPECT_FALSE(GateShown());
    EXPECT_TRUE(opened.empty());
}

TEST_F(RateTest, ASecondRunnerRemovesItselfAndTheFirstServesEveryMenu) {
    StartMenu();
    RateNativo* first = RateNativo::Instance.get();
    ASSERT_NE(first, nullptr);
    StartMenu();
    // The second menu builds a runner too, so both the instance and the number of runners are
    // checked, inactive ones included.
    EXPECT_EQ(RateNativo::Instance.get(), first);
    EXPECT_EQ(GameObject::FindObjectsOfType<RateNativo>(true).size(), 1u);

    // The second start shows the prompt, which is closed before the menu's own button is used.
    Run("tap-object RateClose");
    Run("tap-object MainMenuRateButton");
    world.Seconds(0.5);
    EXPECT_TRUE(GateShown()) << "the first runner's flow reaches this menu's gate";
}

TEST_F(RateTest, TheMenuButtonLeavesThePromptsKeysUntouched) {
    StartMenu();  // arms the prompt
    Run("tap-object MainMenuRateButton");
    world.Seconds(0.5);
    EXPECT_EQ(review->requests(), 1);
    // The prompt's own rate button would have written PP_NoShow. The menu's button runs the same
    // store flow but leaves the prompt armed for the next start.
    EXPECT_EQ(Preferences::GetInt(RateController::PP_RateTriedShow, -1), 1);
    EXPECT_FALSE(Preferences::HasKey(RateController::PP_NoShow));
}

}  // namespace
