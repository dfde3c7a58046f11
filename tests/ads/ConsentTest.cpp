// The consent step at start, the form step, and the button that reopens the form.
#include "ads/consent/ModifyConsentButton.h"
#include "tests/ads/AdsFixture.h"

namespace Quorvel::Test {
namespace {

// The completion counter subscribes before a manager is made, so it also catches a completion
// raised early in the start. The tests read it to tell a finished consent step from one that
// stopped halfway.
struct ConsentFixture : AdsFixture {
    int completed = 0;
    ConsentFixture() { AdsManager::OnConsentProcessCompleted.Add([this] { ++completed; }); }

    // A scene object carrying the button, with its visible part as a child.
    ModifyConsentButton* Button(const char* name) {
        engine::GameObject* holder = engine::GameObject::Create(name);
        engine::GameObject* visible = engine::GameObject::Create("Visible", holder->transform());
        auto* b = holder->AddComponent<ModifyConsentButton>();
        // Set right after the component is added and before a frame runs, since showing and hiding
        // the button works on this child.
        b->_buttonObject = visible;
        return b;
    }
    static bool Shown(ModifyConsentButton* b) { return b->_buttonObject->activeSelf(); }
};

TEST_F(ConsentFixture, OutsideRegulatedRegionsNoFormIsShownAndAdsStart) {
    ModifyConsentButton* button = Button("MenuConsent");
    AdsManager* m = Started([](AdsManager& a) { a.m_debugGeography = services::DebugGeography::NotEEA; });
    EXPECT_TRUE(consent->lastParameters.TagForUnderAgeOfConsent) << "child-directed by default";
    EXPECT_EQ(consent->formsShown, 0);
    EXPECT_TRUE(Logged("PrivacyOptionsRequirementStatus: NotRequired"));
    EXPECT_TRUE(Logged("Can request Ads"));
    EXPECT_FALSE(m->IsUserUnderGDPR());
    EXPECT_FALSE(Shown(button));
    // Completion is raised even though no form was shown, because it marks the end of the step and
    // not an answer from the user.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(m->GetSelectedAdNetwork(), AdNetwork::ADMOB);
}

TEST_F(ConsentFixture, InARegulatedRegionTheFormShowsOnceAndThenEveryButtonShows) {
    country = "FR";
    ModifyConsentButton* early = Button("MenuConsent");
    AdsManager* m = Started([](AdsManager& a) { a.m_debugGeography = services::DebugGeography::Disabled; });
    EXPECT_EQ(consent->formsShown, 1);
    EXPECT_TRUE(m->IsUserUnderGDPR());
    EXPECT_TRUE(m->IsConsentFormModificationEnabled());
    EXPECT_TRUE(Shown(early));
    // The early button needs the event just once. Leaving no handler behind keeps the event from
    // calling a button whose scene is gone.
    EXPECT_EQ(AdsManager::OnConsentFormModificationEnabled.HandlerCount(), 0) << "the button unsubscribed";
    ModifyConsentButton* late = Button("LaterSceneConsent");
    world.Frame();
    EXPECT_TRUE(Shown(late)) << "a button made after the event shows at once";

    // Reopening: a load error is logged and loading starts again at once.
    consent->script.loadError = services::FormError{2, "offline"};
    // Cleared so that the two loading lines counted below both belong to the reopening and not to
    // the start.
    lines.clear();
    late->ButtonClick();
    world.Frames(3);
    EXPECT_TRUE(Logged("Error loading consent form. Error code: 2. Error msg:offline"));
    // The first load meets the scripted error and the second brings the form, all from a single
    // click.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading Consent Form"), 2);
    EXPECT_TRUE(Logged("Consent form loaded. Showing form..."));
    // One form at the start plus one from the button. The failed load adds none.
    EXPECT_EQ(consent->formsShown, 2);
    EXPECT_NE(m->m_consentForm, nullptr);
    // Reopening the form does not run the completion step again, so listeners that start work on
    // completion are not called twice.
    EXPECT_EQ(completed, 1);
}

// Code 3 goes on to choose a network, while code 1 leaves the consent step unfinished for the
// whole run.
TEST_F(ConsentFixture, ErrorCodeThreeStartsAdsWithoutAFormAndOtherCodesStopSilently) {
    consent->script.updateError = services::FormError{3, "misconfigured"};
    AdsManager* m = Started();
    EXPECT_TRUE(Logged("Error 3: Publishers misconfig. Initialize Ad System"));
    EXPECT_EQ(m->GetSelectedAdNetwork(), AdNetwork::ADMOB);
    EXPECT_EQ(completed, 1) << "raised by the initialization routine";

    // The first manager goes and both records are emptied, so what follows is down to the second
    // manager alone.
    engine::DestroyImmediate(m->gameObject());
    completed = 0;
    lines.clear();
    consent->script.updateError = services::FormError{1, "internal"};
    AdsManager* silent = Make();
    // No network will be chosen here, so the test lets a fixed time pass instead of waiting for a
    // choice.
    world.Seconds(5);
    EXPECT_FALSE(silent->IsAdNetworkSelected());
    EXPECT_FALSE(silent->IsConsentProcessCompleted());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(lines.back(), "AdsInfo Retrieved") << "nothing logged after the failed update";
}

TEST_F(ConsentFixture, FailedFormStepOrNoPermissionMeansNoAdsThisRun) {
    consent->script.formError = services::FormError{5, "dismissed by the system"};
    AdsManager* m = Make();
    world.Seconds(3);
    EXPECT_TRUE(Logged("Consent gathering failed: 5. Error msg:dismissed by the system"));
    // Completed does not mean allowed: the step has ended, yet no network is selected. Code that
    // wants ads has to check the selection.
    EXPECT_TRUE(m->IsConsentProcessCompleted());
    EXPECT_FALSE(m->IsAdNetworkSelected());

    engine::DestroyImmediate(m->gameObject());
    // The form error is removed so that the refusal is the only thing that can stop the ads of the
    // second manager.
    consent->script.formError.reset();
    consent->script.canRequestAds = false;
    AdsManager* refused = Make();
    world.Seconds(3);
    EXPECT_TRUE(Logged("Cannot request Ads"));
    EXPECT_FALSE(refused->IsAdNetworkSelected());
}

}  // namespace
}  // namespace Quorvel::Test
