// What holds the process's resident memory, as far as the engine can say: textures (pixel bytes
// the cache keeps), other textures (live pixels outside the cache: scratch tiles, flat colours),
// device copies (what the software renderer keeps per texture and atlas page, plain heap here),
// the frame buffer, synthesised audio, heap the allocator holds free, file-backed pages (code and
// mapped libraries) and the rest of the heap. Fonts sit in the rest.
#pragma once
#include <cstddef>
#include <cstdio>

#include "bench/ProcessMemory.h"
#include "engine/audio/Synth.h"
#include "engine/core/MemoryTrim.h"
#include "engine/render/Texture.h"

namespace bench {

struct MemoryBreakdown {
    double peak = 0, textures = 0, otherTextures = 0, device = 0, frame = 0, audio = 0, freeHeap = 0, files = 0, anon = 0;
    double rest() const { return anon - textures - otherTextures - device - frame - audio - freeHeap; }

    static double Mb(std::size_t bytes) { return double(bytes) / (1 << 20); }

    // Now, for a screen of `width` x `height` pixels; `peak` is the high-water mark so far.
    static MemoryBreakdown Sample(int width, int height) {
        const double cached = Mb(engine::TextureCache::bytes());
        return {StatusMb("VmHWM"), cached, Mb(engine::Texture::liveBytes()) - cached, Mb(engine::Texture::deviceBytes()),
                Mb(std::size_t(4) * width * height), Mb(engine::Synth::cacheBytes()), Mb(engine::AllocatorFreeBytes()),
                StatusMb("RssFile"), StatusMb("RssAnon")};
    }

    void Print(const char* scene, double peakMb) const {
        std::printf("%-12s peak %6.1f MB | now: textures %5.1f  other textures %5.1f  device copies %5.1f  frame %4.1f  "
                    "audio %4.1f  free heap %5.1f  files/code %5.1f  rest of heap %5.1f\n",
                    scene, peakMb, textures, otherTextures, device, frame, audio, freeHeap, files, rest());
    }
};

}  // namespace bench
