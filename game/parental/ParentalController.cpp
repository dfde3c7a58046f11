/*
 * Asks for a year of birth digit by digit and, on a passing one, either runs the caller's callback
 * and closes or shows the menu of links. Open activates the panel, PutChar feeds CheckSolution,
 * and a close plays its animation and then deactivates the object after a short wait. Deactivation
 * is where the state resets: OnDisable drops the pass, the closing flag and the callback, so the
 * next opening asks again. While isClosing_ is set, taps add no digits and a repeated close starts
 * no second wait.
 */
#include "game/parental/ParentalController.h"

#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

// --- Publisher's addresses ---

PublisherLinks PublisherLinks::Load(const std::string& relativePath) {
    PublisherLinks links;
    const std::optional<std::string> text = Resources::ReadFile(relativePath);
    if (!text) {
        Debug::LogWarning("PublisherLinks: content/" + relativePath + " is missing; the parents' menu offers only the store links");
        return links;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
    // object and so ends in the warning below.
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        Debug::LogWarning("PublisherLinks: content/" + relativePath + " is not a JSON object; the parents' menu offers only the store links");
        return links;
    }
    // A missing key is passed over silently and a value that is not a text is logged; both keep
    // the default. An empty text does replace it, so an empty "more_games" leaves that link
    // without an address.
    auto read = [&j, &relativePath](const char* key, std::string& into) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (it->is_string()) into = it->get<std::string>();
        else Debug::LogWarning("PublisherLinks: \"" + std::string(key) + "\" in content/" + relativePath + " must be a text");
    };
    read("more_games", links.moreGames);
    read("twitter", links.twitter);
    read("facebook", links.facebook);
    read("instagram", links.instagram);
    read("tiktok", links.tiktok);
    read("website", links.website);
    read("privacy", links.privacy);
    return links;
}

// Copies every address, empty ones included, so a later change to `links` has no effect until this
// is called again.
void ParentalController::UseLinks(const PublisherLinks& links) {
    URL_MORE_Android = links.moreGames;
    URL_TWITTER = links.twitter;
    URL_FACEBOOK = links.facebook;
    URL_INSTAGRAM = links.instagram;
    URL_TIKTOK = links.tiktok;
    URL_LUMIDORE = links.website;
    URL_PRIVACY = links.privacy;
}

// --- Opening ---

void ParentalController::Open(std::function<void()> onPassed) {
    if (gameObject()->activeSelf() && !isClosing_) {  // already asking: the same year answers the new request
        onPassed_ = std::move(onPassed);
        return;
    }
    if (isClosing_) gameObject()->SetActive(false);  // a close in progress ends now; the panel opens afresh
    gameObject()->SetActive(true);                   // OnEnable shows the pad
    // Stored last, because deactivating the panel above runs OnDisable, which would wipe it.
    onPassed_ = std::move(onPassed);
}

void ParentalController::OnEnable() {
    // PutChar appends to this text, so digits left from an earlier opening would be counted into
    // the new year.
    if (Text* t = solution.get()) t->SetText("");
    if (VerticalLayoutGroup* group = hlg.get())
        if (auto* r = group->GetComponent<RectTransform>()) r->SetAnchoredPosition({0, 0});
    // The close animation leaves its part shrunk; each opening starts from the open pose.
    if (Animator* a = _animNumeros.get()) a->Play("open");
    if (Animator* a = _animInfo.get()) a->Play("open");
    // OnDisable has cleared isAdult by the time the panel is reopened, so the pad shows and a menu
    // left active by the last close is hidden.
    if (numeros) numeros->SetActive(!isAdult);
    if (info) info->SetActive(isAdult);
    StartLayoutRefresh();
}

void ParentalController::Start() {
    if (VerticalLayoutGroup* group = hlg.get())
        if (auto* r = group->GetComponent<RectTransform>()) r->SetAnchoredPosition({0, 0});
}

void ParentalController::OnDisable() {
    isAdult = false;
    isClosing_ = false;
    onPassed_ = {};
}

void ParentalController::Update() {
    if (Input::backKeyDown()) CloseFromBackground();
}

// The layout group lays its buttons out afresh once the panel's size has settled.
void ParentalController::StartLayoutRefresh() { StartCoroutine(RefreshLayout()); }

// Switches the group off for a frame and on again to have it arrange its children anew. The
// reference is read afresh after each wait, since the group may be gone by then.
Routine ParentalController::RefreshLayout() {
    co_await WaitForEndOfFrame{};
    if (VerticalLayoutGroup* group = hlg.get()) group->SetEnabled(false);
    co_await WaitForEndOfFrame{};
    if (VerticalLayoutGroup* group = hlg.get()) group->SetEnabled(true);
}

// --- The gate ---

int ParentalController::CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 125 stands for 2025.
    return local.tm_year + 1900;
}

void ParentalController::PutChar(int i) {
    // Once the fourth digit has decided, more taps on the closing pad change nothing.
    if (isAdult || isClosing_) return;
    Text* t = solution.get();
    if (!t) {
        Debug::LogWarning("ParentalController: no solution text is wired; the gate cannot be used");
        return;
    }
    t->SetText(t->text() + std::to_string(i));
    CheckSolution();
}

// Runs after each digit and judges the year alone. With the default ages, in 2025, 1990 gives 35
// and passes, while 2010 gives 15 and closes the pad. 199 gives 1826, which is out of range but
// only three characters long, so the pad waits for another digit. Birthdays are not considered:
// 2007 counts as 18 from the first of January.
void ParentalController::CheckSolution() {
    std::string s;
    if (Text* t = solution.get())
        for (char c : t->text())
            if (c != ' ') s += c;
    if (s.find('_') != std::string::npos) return;  // the entry is not complete
    long long n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // An empty entry, an overflow or a number followed by other characters is no year, whatever n
    // holds.
    const bool number = !s.empty() && ec == std::errc() && end == s.data() + s.size();
    const long long age = static_cast<long long>(CurrentYear()) - n;
    if (number && age >= ages.minAge && age <= ages.maxAge) {
        isAdult = true;
        if (Animator* a = _animNumeros.get()) a->SetTrigger("CloseTrigger");
        if (onPassed_) {
            // Asked for one link from elsewhere: it opens, and the panel goes.
            auto passed = std::move(onPassed_);
            // The callback is moved out before it runs, so one request runs it at most once and
            // the member is already empty during the call.
            onPassed_ = {};
            passed();
            // The pad's close was triggered above, so only the delayed deactivation is left to
            // start.
            isClosing_ = true;
            StartCoroutine(DisableAfterClose());
            return;
        }
        if (info) info->SetActive(true);
        StartLayoutRefresh();
    } else if (s.size() > 3) {
        CloseNumeros();
    }
}

// --- Closing ---

void ParentalController::CloseNumeros() {
    if (Animator* a = _animNumeros.get()) a->SetTrigger("CloseTrigger");
    if (isClosing_) return;
    isClosing_ = true;
    StartCoroutine(DisableAfterClose());
}

void ParentalController::CloseInfo() {
    if (Animator* a = _animInfo.get()) a->SetTrigger("CloseTrigger");
    if (isClosing_) return;
    isClosing_ = true;
    StartCoroutine(DisableAfterClose());
}

void ParentalController::CloseFromBackground() {
    // After a pass the pad may still be active beneath the menu, as CheckSolution does not
    // deactivate it, so the menu is tested first.
    if (info && info->activeSelf()) CloseInfo();
    else CloseNumeros();
}

// Deactivating at once would cut the close animation off.
Routine ParentalController::DisableAfterClose() {
    co_await WaitForSeconds{kCloseSeconds};
    Disable();
}

void ParentalController::Disable() { gameObject()->SetActive(false); }

// --- The parents' menu ---

void ParentalController::OpenLink(const std::string& url, const char* what) {
    // Links leave the app only for an adult who has just passed the gate.
    if (!isAdult) {
        Debug::LogWarning(std::string("ParentalController: ") + what + " ignored — the gate has not been passed");
        return;
    }
    if (url.empty()) {
        Debug::LogWarning(std::string("ParentalController: no address for ") + what + " — set it in content/services/publisher.json");
        return;
    }
    Application::OpenURL(url);
}

// Built from the app's own identifier, so it does not depend on the publisher's file.
void ParentalController::RateApp() { OpenLink("market://details?id=" + Application::identifier(), "RateApp"); }
void ParentalController::MoreGames() { OpenLink(URL_MORE_Android, "MoreGames"); }
void ParentalController::OpenTwitter() { OpenLink(URL_TWITTER, "OpenTwitter"); }
void ParentalController::OpenFacebook() { OpenLink(URL_FACEBOOK, "OpenFacebook"); }
void ParentalController::OpenInstagram() { OpenLink(URL_INSTAGRAM, "OpenInstagram"); }
void ParentalController::OpenTiktok() { OpenLink(URL_TIKTOK, "OpenTiktok"); }
void ParentalController::OpenLumidore() { OpenLink(URL_LUMIDORE, "OpenLumidore"); }
void ParentalController::OpenPrivacy() { OpenLink(URL_PRIVACY, "OpenPrivacy"); }
