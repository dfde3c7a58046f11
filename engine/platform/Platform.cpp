#include "engine/platform/Platform.h"

namespace engine {
namespace {
Platform* g_current = nullptr;
}
Platform* Platform::current() { return g_current; }
void Platform::SetCurrent(Platform* p) { g_current = p; }
}  // namespace engine
