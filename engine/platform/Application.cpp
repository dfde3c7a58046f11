#include "engine/platform/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/HostBridge.h"

namespace engine {
namespace {
std::function<bool(const std::string&)> g_opener;
std::string g_locale;
bool g_focused = true, g_paused = false;
}  // namespace

std::string Application::identifier() { return DM_APP_ID; }
std::string Application::productName() { return DM_PRODUCT_NAME; }
std::string Application::version() { return DM_VERSION; }

void Application::SetLocale(const std::string& locale) {
    g_locale = locale;
    HostBridge::SetLocaleOverride(locale);
}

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

bool Application::isFocused() { return g_focused; }
bool Application::isPaused() { return g_paused; }

void Application::SetFocused(bool f) {
    if (f == g_focused) return;
    g_focused = f;
    Engine::NotifyFocus(f);
}

void Application::SetPaused(bool p) {
    if (p == g_paused) return;
    g_paused = p;
    Engine::NotifyPause(p);
}

bool Application::OpenURL(const std::string& url) {
    if (!g_opener) {
        Log::Warning("OpenURL('" + url + "') ignored: no URL opener is installed (Application::SetUrlOpener)");
        return false;
    }
    return g_opener(url);
}

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) { g_opener = std::move(opener); }

void Application::Quit() { Engine::RequestQuit(); }

void Application::Reset() {
    g_locale.clear();
    g_focused = true;
    g_paused = false;
}

}  // namespace engine
