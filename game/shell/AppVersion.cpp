#include "game/shell/AppVersion.h"

void AppVersion::Start() {}
