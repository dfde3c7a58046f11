/*
 * Wraps angles, converts and combines rotations, parses colours, and builds, applies and inverts
 * affine matrices. Euler turns degrees into quaternions and eulerAngles turns them back, passing
 * its results through NormalizeAngle and so Repeat. The matrix functions share one layout, with
 * column c, row r at m[c * 4 + r] and the translation in m[12] to m[14]. Nothing here keeps
 * changing state between calls.
 */
#include "engine/core/Math.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine {

// Floor rounds towards minus infinity, so negative input wraps upwards: Repeat(-30, 360) is -30 +
// 360 = 330. The length must be above zero.
float Repeat(float t, float length) {
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length: a tiny negative t such as -1e-9 plus 360 is 360 in
    // float, which must read as 0.
    if (r >= length) r -= length;
    if (r < 0) r = 0;
    return r;
}

float NormalizeAngle(float degrees) { return Repeat(degrees, 360.0f); }

float DeltaAngle(float from, float to) {
    float d = Repeat(to - from, 360.0f);
    // The wrapped difference is in [0, 360), and its upper half is shorter the other way round:
    // from 10 to 350 gives 340, hence -20. Exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Rotation order: z first, then x, then y (q = qy * qx * qz).
    float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
    // A quaternion holds the sine and cosine of half the angle, so 90 degrees about z gives z and
    // w of about 0.707.
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler() for the y * x * z order.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // Within about a quarter degree of x = 90 or -90, y and z turn about the same axis and can't
    // be told apart. All of the turn goes to y (y - z at 90, y + z at -90) and z reads 0.
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::asin(sinX);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    } else {
        // asin only yields -90 to 90, so other x angles come back as an equal rotation written
        // differently: Euler(120, 0, 0) reads as (60, 180, 180).
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }
    auto fix = [](float deg) {
        float a = NormalizeAngle(deg);
        // Snap values within float noise of a whole turn so 360 reads as 0.
        if (a > 359.9999f) a = 0;
        return a;
    };
    return {fix(ex * kRad2Deg), fix(ey * kRad2Deg), fix(ez * kRad2Deg)};
}

// The right-hand rotation applies first: (a * b) * v equals a * (b * v). The order matters, and
// the result is not renormalised.
Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    auto cross = [](Vector3 a, Vector3 b) {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // Holds for unit quaternions only. For 90 degrees about z and v = (1, 0, 0), t is (0, 1.414,
    // 0); t * w adds (0, 1, 0) and the last cross product adds (-1, 0, 0), leaving (0, 1, 0).
    Vector3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
}

// Bits above the low 24 are masked away. 0xFFA500 becomes (1, 0.647, 0).
Color Color::FromHex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// On failure, including null text, out is left untouched.
bool Color::TryParseHtml(const char* text, Color& out) {
    if (!text) return false;
    std::string s(text);
    if (!s.empty() && s[0] == '#') {
        std::string hex = s.substr(1);
        if (hex.size() != 6 && hex.size() != 8 && hex.size() != 3) return false;
        // Checking the digits first keeps stoul from throwing or accepting a sign or prefix. The
        // cast matters because isxdigit is undefined for negative char values.
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // Short form doubles each digit, "f80" to "ff8800", and then follows the six-digit path.
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        unsigned long v = std::stoul(hex, nullptr, 16);
        if (hex.size() == 6) {
            out = FromHex(static_cast<std::uint32_t>(v));
        } else {
            // With eight digits the lowest byte is alpha, so the colour is shifted down past it;
            // an alpha of 80 gives 128 / 255, about 0.5.
            out = FromHex(static_cast<std::uint32_t>(v >> 8), static_cast<float>(v & 0xFF) / 255.0f);
        }
        return true;
    }
    struct Named { const char* name; std::uint32_t rgb; };
    static const Named names[] = {{"red", 0xFF0000},    {"green", 0x008000}, {"blue", 0x0000FF},
                                  {"white", 0xFFFFFF},  {"black", 0x000000}, {"yellow", 0xFFFF00},
                                  {"orange", 0xFFA500}, {"purple", 0x800080}, {"grey", 0x808080},
                                  {"gray", 0x808080},   {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF},
                                  {"brown", 0xA52A2A},  {"lime", 0x00FF00},  {"navy", 0x000080},
                                  {"teal", 0x008080},   {"silver", 0xC0C0C0}};
    // Names match exactly and in lower case: "Red" is refused.
    for (auto& n : names)
        if (s == n.name) {
            out = FromHex(n.rgb);
            return true;
        }
    return false;
}

// Scales first, then rotates, then translates. Each of the first three columns is a rotated axis
// times its scale, which relies on q having unit length.
Matrix4x4 Matrix4x4::TRS(Vector3 t, const Quaternion& q, Vector3 s) {
    Matrix4x4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

// The right-hand matrix applies first, so a parent's matrix goes on the left of its child's.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = v;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves the translation out, for directions and offsets; scale still applies.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Bounds BoundsOfLocalRect(const Matrix4x4& m, Vector2 mn, Vector2 mx) {
    // All four corners are needed because rotation can make any of them an extreme: the square
    // from (-1, -1) to (1, 1) turned 45 degrees about z gets x and y extents of about 1.414.
    Vector3 c[4] = {m.MultiplyPoint({mn.x, mn.y, 0}), m.MultiplyPoint({mx.x, mn.y, 0}), m.MultiplyPoint({mx.x, mx.y, 0}),
                    m.MultiplyPoint({mn.x, mx.y, 0})};
    Vector3 lo = c[0], hi = c[0];
    for (auto& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Matrix4x4 Matrix4x4::inverse() const {
    // Invert the 3x3 part, then the translation.
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    Matrix4x4 r;
    // The determinant carries the product of the three scales, so a uniform scale of 0.00005
    // (1.25e-13) already counts as degenerate. The 3x3 part of the result then stays identity.
    if (std::fabs(det) < 1e-12f) {
        // Degenerate (a zero scale): fall back to inverting the translation only.
        r.m[12] = -m[12];
        r.m[13] = -m[13];
        r.m[14] = -m[14];
        return r;
    }
    float inv = 1.0f / det;
    // The cofactors go in transposed, divided by the determinant.
    r.m[0] = A * inv;
    r.m[1] = B * inv;
    r.m[2] = C * inv;
    r.m[4] = -(b * i - c * h) * inv;
    r.m[5] = (a * i - c * g) * inv;
    r.m[6] = -(a * h - b * g) * inv;
    r.m[8] = (b * f - c * e) * inv;
    r.m[9] = -(a * f - c * d) * inv;
    r.m[10] = (a * e - b * d) * inv;
    // Undoing p' = M * p + t gives p = inv(M) * p' - inv(M) * t, so the offset must pass through
    // the inverted 3x3 part before it is negated.
    Vector3 t = r.MultiplyVector({m[12], m[13], m[14]});
    r.m[12] = -t.x;
    r.m[13] = -t.y;
    r.m[14] = -t.z;
    return r;
}

}  // namespace engine
