// Application: who we are (identifier, product name, version), the device's system language,
// opening addresses with the operating system, and quitting.
#pragma once
#include <functional>
#include <string>

namespace engine {

class Application {
public:
    // --- Identity ---
    static std::string identifier();     // reverse-domain application id
    static std::string productName();
    static std::string version();

    // --- Device ---
    // English name of the system language ("English", "Spanish", "French", ...), from the
    // locale given on the command line or else the locale environment; "English" when unknown.
    static std::string systemLanguage();
    static void SetLocale(const std::string& locale);   // e.g. "es_ES.UTF-8"; empty = environment
    static std::string LanguageNameOfLocale(const std::string& locale);
    static bool isFocused();
    static bool isPaused();
    static void SetFocused(bool f);      // platforms: also notifies the engine
    static void SetPaused(bool p);

    // --- Links ---
    // Hands an address to the opener installed by the host bridge; false (logged) when none.
    static bool OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    // --- Quitting ---
    static void Quit();                  // the main loop ends after this frame
    static void Reset();                 // tests
};

}  // namespace engine
