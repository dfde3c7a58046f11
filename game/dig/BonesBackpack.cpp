/*
 * Logs a bone's landing and passes it to boneInBackPack's listeners.
 */
#include "game/dig/BonesBackpack.h"

void BonesBackpack::BoneInBackPack() {
    Debug::Log("inBackpack");
    boneInBackPack.Raise();
}
