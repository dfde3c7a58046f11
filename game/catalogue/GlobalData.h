// Game-wide enumerations shared by the catalogue and the minigames.
#pragma once

class GlobalData {
public:
    // What a species eats; the feeding scene compares a food's type with it.
    enum class DinoDiet : int { Meat = 0, Fish = 1, Plants = 2 };
};

using DinoDiet = GlobalData::DinoDiet;
