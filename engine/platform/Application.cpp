/*
 * Keeps the application's focus, pause, locale and link-opener state in the current engine context
 * and passes changes on to the rest of the engine. Focus and pause setters store the new value and
 * then notify Engine, but only on a real change. Locale and quit requests go through to HostBridge
 * and Engine, and links go to whichever opener has been installed.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Context.h"
#include "engine/platform/HostBridge.h"

namespace engine {
namespace {
struct AppState {
    std::function<bool(const std::string&)> opener;
    std::string locale;
    bool focused = true, paused = false;
};
// Looked up afresh on each call, so these functions follow whichever context is current.
AppState& A() { return Context::Current().Get<AppState>(); }
}  // namespace

std::string Application::identifier() { return DM_APP_ID; }
std::string Application::productName() { return DM_PRODUCT_NAME; }
std::string Application::version() { return DM_VERSION; }

void Application::SetLocale(const std::string& locale) {
    A().locale = locale;
    HostBridge::SetLocaleOverride(locale);
}

// Takes the leading letters in lower case and looks them up: "es_ES.UTF-8" stops at the
// underscore, gives "es" and returns "Spanish". An empty code, "C" and "POSIX" count as English; a
// code outside the table returns "Unknown".
std::string Application::LanguageNameOfLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> names[] = {
        {"en", "English"},   {"es", "Spanish"},  {"fr", "French"},    {"pt", "Portuguese"}, {"it", "Italian"},
        {"de", "German"},    {"nl", "Dutch"},    {"ru", "Russian"},   {"pl", "Polish"},     {"tr", "Turkish"},
        {"ja", "Japanese"},  {"zh", "Chinese"},  {"ko", "Korean"},    {"ar", "Arabic"},     {"sv", "Swedish"},
        {"da", "Danish"},    {"fi", "Finnish"},  {"nb", "Norwegian"}, {"no", "Norwegian"},  {"cs", "Czech"},
        {"el", "Greek"},     {"hu", "Hungarian"}, {"ro", "Romanian"}, {"uk", "Ukrainian"},  {"ca", "Catalan"},
        {"eu", "Basque"},    {"he", "Hebrew"},   {"id", "Indonesian"}, {"th", "Thai"},      {"vi", "Vietnamese"},
    };
    for (auto& [c, n] : names)
        if (code == c) return n;
    return code.empty() || code == "c" || code == "posix" ? "English" : "Unknown";
}

// One reading of the locale for the whole game: the host bridge's.
std::string Application::systemLanguage() { return HostBridge::systemLanguage(); }

bool Application::isFocused() { return A().focused; }
bool Application::isPaused() { return A().paused; }

void Application::SetFocused(bool f) {
    // A repeated value sends no notification. The field is written before the engine is told, so a
    // handler that asks isFocused() reads the new value.
    if (f == A().focused) return;
    A().focused = f;
    Engine::NotifyFocus(f);
}

void Application::SetPaused(bool p) {
    if (p == A().paused) return;
    A().paused = p;
    Engine::NotifyPause(p);
}

bool Application::OpenURL(const std::string& url) {
    if (!A().opener) {
        Log::Warning("OpenURL('" + url + "') ignored: no URL opener is installed (Application::SetUrlOpener)");
        return false;
    }
    return A().opener(url);
}

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) { A().opener = std::move(opener); }

void Application::Quit() { Engine::RequestQuit(); }

// Writes the fields directly, so no focus or pause notification goes out; the installed opener
// stays.
void Application::Reset() {
    A().locale.clear();
    A().focused = true;
    A().paused = false;
}

}  // namespace engine
