#include "game/shell/DoTweenInit.h"

void DoTweenInit::Start() {}
