// Puppet and animator definitions.
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonData.h"
#include "fuzz/FuzzSupport.h"

// Both parsers get the same text and their results are dropped, so only a crash, hang or uncaught
// exception counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    const std::string text = fuzz::Text(data, size);
    (void)engine::SkeletonData::FromJson(text);
    (void)engine::AnimatorController::FromJson(text);
    return 0;
}
