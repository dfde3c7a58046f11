// The ads manager among the persistent services: its own object (the host's stall reports are
// addressed to it by name), its scene settings from content/services/ads.json, and its seams
// to the game's analytics.
#pragma once

void RegisterAdsParts();
// The ads debug overlay over the game and the ads test scene behind its button; call before
// the scenes are registered. Off unless the app is started with --ads-debug.
void EnableAdsDebug(bool on);
