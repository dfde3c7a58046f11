// Downloaded pictures: decoded within their caps or refused, never more work than the cap.
#include "engine/render/ImageDecode.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    // A smaller pixel cap than the game's keeps each run short; the checks are the same.
    (void)engine::ImageDecode::Capped(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", nullptr,
                                      1u << 20);
    return 0;
}
