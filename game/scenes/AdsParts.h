// The ads manager among the persistent services: its own object (the host's stall reports are
// addressed to it by name), its scene settings from content/services/ads.json, and its seams
// to the game's analytics.
#pragma once

void RegisterAdsParts();
