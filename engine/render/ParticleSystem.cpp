/*
 * Simulates and draws short-lived sprites. Play and Emit add particles through Spawn, Update ages
 * and moves them, drops the dead and emits new ones, and bounds and Render read what is left.
 * emitting_ says that a cycle is still producing, while playing_ also stays true until the last
 * live particle dies. Positions are stored in world space or relative to the object, as
 * settings.worldSpace says, and both readers add the object's position in the second case.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

// The lowest bit is forced on because the shifts and xors in Next01 would turn a zero state into
// zero for ever.
void ParticleSystem::Awake() {
    // Each system draws from its own stream so particles never shift the game's random numbers
    // beyond this one draw.
    rng_ = Random::NextU64() | 1;
}

void ParticleSystem::OnEnable() {
    if (settings.playOnAwake && !playing_) Play();
}

// Advances the xorshift state and scales its top 24 bits, which a float holds exactly, to 0
// through 1, both ends included.
float ParticleSystem::Next01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    return static_cast<float>((rng_ >> 40) & 0xFFFFFF) / float(0xFFFFFF);
}

void ParticleSystem::Play() {
    playing_ = emitting_ = true;
    cycleTime_ = 0;
    emitCarry_ = 0;
    Emit(settings.burst);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) Clear();
    playing_ = !particles_.empty();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
    if (count > 0 && !particles_.empty()) playing_ = true;
}

void ParticleSystem::Spawn() {
    if (static_cast<int>(particles_.size()) >= std::max(0, settings.maxParticles)) return;
    const ParticleSettings& s = settings;
    Particle p{};
    // The spread is split evenly about the direction: 90 with a spread of 60 gives 60 to 120
    // degrees.
    float ang = (s.directionDegrees + (Next01() - 0.5f) * s.spreadDegrees) * kDeg2Rad;
    float speed = s.speed * (1 + (Next01() * 2 - 1) * s.speedJitter);
    p.velocity = {std::cos(ang) * speed, std::sin(ang) * speed};
    // The square root spreads births evenly over the disc's area. With radius 2, a draw of 0.25
    // gives r = 1, the circle holding a quarter of the area.
    float r = s.radius * std::sqrt(Next01()), ra = Next01() * 2 * kPi;
    Vector2 offset{std::cos(ra) * r, std::sin(ra) * r};
    p.position = s.worldSpace ? Vector2(transform()->position()) + offset : offset;
    // The floor keeps Render's age / lifetime from dividing by zero when settings or jitter bring
    // the lifetime down to nothing.
    p.lifetime = std::max(0.01f, s.lifetime * (1 + (Next01() * 2 - 1) * s.lifetimeJitter));
    p.rotation = Next01() * 360;
    p.spin = s.spinDegrees * (Next01() < 0.5f ? -1.0f : 1.0f);
    particles_.push_back(p);
}

void ParticleSystem::Update() {
    const float dt = Time::deltaTime();
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += settings.gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (emitting_) {
        cycleTime_ += dt;
        float active = dt;
        // With duration 1, a step of 0.3 from 0.9 reaches 1.2. A looping system carries 0.2 into
        // the next cycle and fires one burst, however many cycles the step spanned; otherwise only
        // the 0.1 before the end counts as emission time.
        if (cycleTime_ >= settings.duration) {
            if (settings.looping) {
                cycleTime_ = std::fmod(cycleTime_, std::max(0.001f, settings.duration));
                Emit(settings.burst);
            } else {
                active = std::max(0.0f, dt - (cycleTime_ - settings.duration));
                emitting_ = false;
            }
        }
        // Fractions of a particle carry over between frames: at rate 20 and dt 0.016 each frame
        // adds 0.32, so the fourth reaches 1.28, spawns one and keeps 0.28.
        emitCarry_ += settings.rate * active;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= float(n);
        for (int i = 0; i < n; ++i) Spawn();
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Bounds ParticleSystem::bounds() const {
    Vector3 origin = transform()->position();
    if (particles_.empty()) return {origin, {0, 0, 0}};
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    const Vector2 base = settings.worldSpace ? Vector2{} : Vector2(origin);
    for (auto& p : particles_) {
        Vector2 q = p.position + base;
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // A corner lies at most about 0.71 of the size from the centre at any rotation, so padding by
    // the full larger size covers every quad.
    float pad = std::max(settings.size, settings.endSize);
    Vector3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, origin.z};
    return {c, {(hi.x - lo.x) / 2 + pad, (hi.y - lo.y) / 2 + pad, 0}};
}

void ParticleSystem::Render(DrawList& list) {
    if (particles_.empty()) return;
    auto tex = sprite_ ? sprite_->texture() : nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float aspect = 1;
    if (sprite_) {
        sprite_->uv(u0, v0, u1, v1);
        Vector2 sz = sprite_->size();
        aspect = sz.y > 0 ? sz.x / sz.y : 1;
        sprite_->RequestScreenScale(list.pixelsPerUnit() * std::max(settings.size, settings.endSize) /
                                    std::max(0.001f, std::max(sz.x, sz.y)));
    }
    const Vector2 base = settings.worldSpace ? Vector2{} : Vector2(transform()->position());
    for (auto& p : particles_) {
        float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        float size = Lerp(settings.size, settings.endSize, t);
        Color c = Color::Lerp(settings.color, settings.endColor, t);
        // size is the longer side: at size 0.3, an aspect of 2 gives half extents 0.15 by 0.075,
        // and an aspect of 0.5 gives 0.075 by 0.15.
        float hw = (aspect >= 1 ? size : size * aspect) / 2, hh = (aspect >= 1 ? size / aspect : size) / 2;
        float cs = std::cos(p.rotation * kDeg2Rad), sn = std::sin(p.rotation * kDeg2Rad);
        Vector2 ctr = p.position + base;
        auto at = [&](float x, float y) { return Vector2{ctr.x + x * cs - y * sn, ctr.y + x * sn + y * cs}; };
        Vector2 q[4] = {at(-hw, -hh), at(hw, -hh), at(hw, hh), at(-hw, hh)};
        list.Quad(tex.get(), q, u0, v0, u1, v1, c);
    }
}

}  // namespace engine
