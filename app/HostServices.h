// Start-up and shutdown of what the host provides around the engine: the log file, audio,
// locale, URL opening and low-memory notices.
#pragma once
#include <string>

namespace app {

void StartHostServices(bool headless, const std::string& locale);
void StopHostServices();

}  // namespace app
