// A small particle system: sprites emitted from a point or circle, moving under gravity, with
// size and colour changing over their life. Simulated in game time in Update, drawn as one batch.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

struct ParticleSettings {
    float duration = 1;              // seconds of emission per cycle, game time
    bool looping = false;            // restart emission after each cycle
    bool playOnAwake = false;        // start when the component is enabled
    float rate = 20;                 // particles per second while emitting
    int burst = 0;                   // particles emitted at once when playing starts
    int maxParticles = 200;          // alive at once; later ones are dropped
    float lifetime = 1;              // seconds
    float lifetimeJitter = 0.2f;     // +- fraction of lifetime
    float speed = 3;                 // world units per second at birth
    float speedJitter = 0.3f;        // +- fraction of speed
    float directionDegrees = 90;     // 0 = +x, 90 = up
    float spreadDegrees = 360;       // full cone width
    float radius = 0;                // emit from a disc of this radius (world units)
    Vector2 gravity{0, -4};          // world units per second squared
    float size = 0.3f;               // world units (sprite's larger side), at birth
    float endSize = 0.1f;            // at death
    float spinDegrees = 0;           // degrees per second, random sign
    Color color{1, 1, 1, 1};         // at birth
    Color endColor{1, 1, 1, 0};      // at death
    bool worldSpace = true;          // particles stay where born when the object moves
};

class ParticleSystem : public Renderer {
public:
    ParticleSettings settings;
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }  // null draws squares
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }

    // --- Playing ---
    void Play();                 // starts (or restarts) a cycle, with its burst
    void Stop(bool clear = false);  // stops emitting; live particles finish unless cleared
    void Emit(int count);        // emits now, whether playing or not
    void Clear();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // --- Renderer ---
    Bounds bounds() const override;
    void Render(DrawList& list) override;
    bool WantsUpdate() const override { return true; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    struct Particle {
        Vector2 position, velocity;
        float age, lifetime, rotation, spin;
    };
    float Next01();
    void Spawn();
    std::shared_ptr<Sprite> sprite_;
    std::vector<Particle> particles_;
    std::uint64_t rng_ = 0x9e3779b97f4a7c15ULL;
    bool playing_ = false, emitting_ = false;
    float cycleTime_ = 0, emitCarry_ = 0;
};

}  // namespace engine
