// Sorting layers: one ordered, named list for the whole game. Renderers on a later layer draw
// above those on an earlier one; inside a layer the order in layer decides, then distance.
#pragma once
#include <string>
#include <vector>

namespace engine {

class SortingLayers {
public:
    // Replaces the list (the game sets it once at start). "Default" is added first when the list
    // lacks it.
    static void SetLayers(const std::vector<std::string>& namesBackToFront);
    static const std::vector<std::string>& layers();
    // Position of a layer in the list (its draw order); unknown names log a warning once and
    // fall back to "Default".
    static int ValueOf(const std::string& name);
    // A layer's identifier is stable for the run and survives SetLayers with the same name.
    static int IdOf(const std::string& name);             // 0 for "Default"; unknown -> Default
    static const std::string& NameOf(int id);              // unknown ids -> "Default"
    static int ValueOfId(int id);
    static bool Exists(const std::string& name);
    static void Reset();                                    // back to just "Default" (tests)
};

}  // namespace engine
