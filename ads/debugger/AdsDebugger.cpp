/*
 * Log lines travel one way and test requests the other. OnEnable subscribes to
 * AdsManager::OnLogSent, OnAdsLog stamps and colours what arrives, and DebugPrint appends it to a
 * single text area whose string is the only store of the log. The two test methods call into the
 * manager through AdsManager::Instance and do nothing when there is none.
 */
#include "ads/debugger/AdsDebugger.h"

#include "ads/manager/AdsManager.h"
#include "engine/platform/Application.h"

namespace Quorvel {

void AdsDebugger::Start() {
    engine::DontDestroyOnLoad(gameObject());
    DebugPrint(engine::Application::productName() + " " + engine::Application::version(), true);
}

void AdsDebugger::OnEnable() {
    // Removed with the disable by the component's subscriptions.
    engine::Ref<AdsDebugger> self(this);
    subscriptions.Add(AdsManager::OnLogSent, [self](const std::string& log, AdLogContext context) {
        if (AdsDebugger* d = self.get()) d->OnAdsLog(log, context);
    });
}

void AdsDebugger::DebugPrint(const std::string& text, bool eraseFirst) {
    if (eraseFirst) ClearDebug();
    engine::Text* area = m_debugTexts.get();
    if (!area) return;
    std::string all = area->text() + text + "\n";
    if (m_maxLines > 0) {
        int lines = 0;
        for (char c : all) lines += c == '\n';
        std::size_t cut = 0;
        // Each pass moves cut just past one more newline, so the oldest lines go whole. With a
        // limit of 40 and 42 newlines it runs twice and the text then begins at the third line. A
        // message with line breaks of its own counts as several lines.
        for (; lines > m_maxLines; --lines) cut = all.find('\n', cut) + 1;
        if (cut) all.erase(0, cut);
    }
    area->SetText(std::move(all));
}

void AdsDebugger::ClearDebug() {
    if (engine::Text* area = m_debugTexts.get()) area->SetText("");
}

void AdsDebugger::OnAdsLog(const std::string& log, AdLogContext context) {
    DebugPrint(GetTextColorString(AdLogContext::GENERAL) + "[" + GetTimeString(engine::Time::realtimeSinceStartupAsDouble()) +
                   "] </color>" + GetTextColorString(context) + log + "</color>",
               false);
}

std::string AdsDebugger::GetTextColorString(AdLogContext context) {
    switch (context) {
        case AdLogContext::BANNER: return "<color=#00FFFF>";
        case AdLogContext::INTERSTITIAL: return "<color=#00FF00>";
        case AdLogContext::REWARDED: return "<color=yellow>";
        case AdLogContext::REWARDED_INTERSTITIAL: return "<color=#FF7F00>";
        case AdLogContext::APP_OPEN_AD: return "<color=#FF80FF>";
        case AdLogContext::GENERAL: break;
    }
    return "<color=white>";
}

std::string AdsDebugger::GetTimeString(double timeInSeconds) {
    const long long total = timeInSeconds > 0 ? static_cast<long long>(timeInSeconds) : 0;  // seconds truncated
    // For 93784.9 the total is 93784: 26 hours wrap to 2, 1563 minutes to 3, and 4 seconds remain,
    // which gives "02:03:04". A negative time reads "00:00:00".
    const int hours = static_cast<int>((total / 3600) % 24);
    const int minutes = static_cast<int>((total / 60) % 60);
    const int seconds = static_cast<int>(total % 60);
    return TimeInt2String(hours) + ":" + TimeInt2String(minutes) + ":" + TimeInt2String(seconds);
}

std::string AdsDebugger::TimeInt2String(int value) { return (value <= 9 ? "0" : "") + std::to_string(value); }

void AdsDebugger::ForceLowMemory() {
    if (AdsManager* m = AdsManager::Instance.get()) m->OnLowMemory();
}

void AdsDebugger::ANR() {
    if (AdsManager* m = AdsManager::Instance.get()) m->ForceANR(ANRButton.get());
}

}  // namespace Quorvel
