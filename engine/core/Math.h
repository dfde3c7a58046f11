// Value types for 2D/3D maths: vectors, quaternions, colours, affine matrices, rectangles.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
// The standard trigonometric functions work in radians: multiply by this on the way in and by
// kRad2Deg on the way out. 90 degrees becomes about 1.5708.
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// A plain value type that starts at zero; operators return new values except the compound
// assignments, which change the vector in place.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Exact comparison per component, with no tolerance, so results that differ by rounding are
    // unequal.
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Skips the square root; enough for comparing lengths, provided the other side is squared too.
    float sqrMagnitude() const { return x * x + y * y; }
    // Lengths up to 1e-6 give the zero vector instead of dividing by almost nothing; (3, 4) has
    // length 5 and gives (0.6, 0.8).
    Vector2 normalized() const { float m = magnitude(); return m > 1e-6f ? *this / m : Vector2{}; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // t is not clamped, so values outside 0 to 1 carry on past a or b.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // This and the conversion below are implicit, so the two vector types mix freely; going to
    // Vector2 silently drops z, and coming back sets it to 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr operator Vector2() const { return {x, y}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Same cutoff as Vector2: a near-zero vector gives zero, so the result is not guaranteed to
    // have length 1.
    Vector3 normalized() const { float m = magnitude(); return m > 1e-6f ? *this / m : Vector3{}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    // Multiplies component by component; it is not a dot product.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};

// Angles are in degrees everywhere in the engine's public API.
float Repeat(float t, float length);        // t wrapped into [0, length)
float NormalizeAngle(float degrees);        // into [0, 360)
float DeltaAngle(float from, float to);     // shortest signed difference in (-180, 180]
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Extrapolates when t is outside 0 to 1: Lerp(10, 20, 1.5) is 25. Pass Clamp01(t) to stay between
// the ends.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends return 0 rather than dividing by zero. A descending range works too: InverseLerp(10,
// 0, 2.5) is -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

// Starts as the identity rotation. The rotation maths assumes unit length, which nothing here
// enforces.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);  // applied z, then x, then y
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion identity() { return {}; }
    Vector3 eulerAngles() const;  // each component in [0, 360)
    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;  // rotates v
    // The conjugate, which equals the inverse only at unit length.
    Quaternion inverse() const { return {-x, -y, -z, w}; }
    // Compares components, not rotations: q and its negation turn a vector the same way yet
    // compare unequal.
    bool operator==(const Quaternion&) const = default;
};

// Channels run from 0 to 1 by convention but are not clamped. The default is opaque white, which
// leaves a colour unchanged when multiplied with it.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Blends alpha like the other channels and leaves t unclamped.
    static Color Lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    static Color FromHex(std::uint32_t rgb, float alpha = 1);  // 0xRRGGBB
    static bool TryParseHtml(const char* text, Color& out);      // "#RRGGBB", "#RRGGBBAA" or a name
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Stored as the minimum corner plus a size, so moving x or y shifts the whole rectangle; width and
// height are expected not to be negative.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // All four edges count as inside, so a point on the shared edge of two touching rectangles is
    // in both.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// World-space axis-aligned box (a renderer's bounds).
struct Bounds {
    // Extents are half the size: a span from 2 to 6 has centre 4 and extent 2.
    Vector3 center, extents;
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2; }
    // Tests x and y only; the depth of p has no effect.
    bool Contains(Vector3 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
               p.y <= center.y + extents.y;
    }
};

// Declared ahead because the function below takes a reference to it before its definition.
struct Matrix4x4;
// The world box around a local rectangle [mn, mx] (z = 0) carried by a transform's matrix.
Bounds BoundsOfLocalRect(const Matrix4x4& localToWorld, Vector2 mn, Vector2 mx);

// Column-major affine 4x4 matrix.
struct Matrix4x4 {
    // Starts as identity. Each group of four is one column, so m[4] is the top of the second
    // column and m[12] to m[14] hold the translation.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s);
    Matrix4x4 operator*(const Matrix4x4& o) const;
    // Applies the translation, unlike MultiplyVector. There is no divide by w, so the bottom row
    // must be 0, 0, 0, 1.
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 inverse() const;  // general affine inverse
    Vector3 translation() const { return {m[12], m[13], m[14]}; }
};

}  // namespace engine
