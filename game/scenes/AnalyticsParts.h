// The analytics pieces of the scenes: remote configuration beside the analytics component,
// the main menu's cross-promotion button, and tap events on the menu's buttons.
#pragma once

void RegisterAnalyticsParts();
