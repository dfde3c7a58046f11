// The saved collection: any text gives a collection within its rules, or is refused whole.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "game/catalogue/PlayerData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    std::vector<PlayerData::SetAside> aside;
    auto habitats = PlayerData::FromJson(fuzz::Text(data, size), nullptr, &aside, 3);
    if (!habitats) return 0;
    for (std::size_t i = 0; i < habitats->size(); ++i) {
        const DinoHabitat& h = (*habitats)[i];
        if (h.id < 0 || h.id >= 3 || h.dinos.size() > PlayerData::kMaxDinos) std::abort();
        for (std::size_t k = 0; k < i; ++k)
            if ((*habitats)[k].id == h.id) std::abort();
    }
    // What is kept writes back and reads back the same.
    auto again = PlayerData::FromJson(PlayerData::ToJson(*habitats));
    if (!again || PlayerData::ToJson(*again) != PlayerData::ToJson(*habitats)) std::abort();
    return 0;
}
