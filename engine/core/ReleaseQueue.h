#pragma once
// What a scene change lets go of (its rasters, its puppets' atlases) is handed back over the
// frames after it, a little each frame, instead of all in the frame that builds the next
// scene: returning tens of megabytes to the system costs milliseconds, and that frame is
// already the longest. Main thread only.
#include <cstddef>
#include <memory>

namespace engine {

// How a cache's trim lets go of what it drops.
enum class Release { Now, OverNextFrames };

class ReleaseQueue {
public:
    // Takes a last hold on something; it goes in a later frame's Step (or at Flush).
    static void Later(std::shared_ptr<const void> last);
    // Lets go of queued things until `budgetMs` have passed, at least one a call (end of frame).
    static void Step(double budgetMs);
    static void Flush();   // all of it now (low memory, shutting down)
    static std::size_t pending();
};

}  // namespace engine
