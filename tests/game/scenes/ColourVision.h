// Colour-vision deficiency simulation (Machado, Oliveira and Fernandes 2009, full severity, in
// linear RGB) and the CIEDE2000 colour difference, for checking that colours a child must tell
// apart stay apart for children with protanopia, deuteranopia or tritanopia.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace colour_vision {

// Turns an sRGB colour into what a viewer with a given deficiency would see, and measures how far
// apart two such colours look. A colour is linearised, multiplied by the viewer's matrix and
// clamped. From there it either goes back to sRGB for pictures or on to Lab, where two results can
// be compared. Both colours of a comparison should be taken through the same Vision, or the
// difference mixes two viewers. The functions keep no state beyond the constant matrices.
enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };
using Matrix = std::array<std::array<double, 3>, 3>;

// Each row sums to 1 within rounding, so greys and white pass through every matrix practically
// unchanged.
inline const Matrix& MatrixOf(Vision v) {
    static const Matrix identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    static const Matrix protan{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
    static const Matrix deutan{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
    static const Matrix tritan{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    switch (v) {
        case Vision::Protanopia: return protan;
        case Vision::Deuteranopia: return deutan;
        case Vision::Tritanopia: return tritan;
        default: return identity;
    }
}

inline double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
inline double ToSrgb(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Linear RGB as seen with `v`, clamped to the displayable range.
inline std::array<double, 3> SeenLinear(engine::Color c, Vision v) {
    const std::array<double, 3> lin{ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
    const Matrix& m = MatrixOf(v);
    std::array<double, 3> out{};
    // Negative and above-one coefficients push saturated colours out of range: pure green under
    // protanopia gives red 1.052583 and blue -0.048116, which become 1 and 0.
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0, 1.0);
    return out;
}

// The colour as seen with `v`, back in sRGB (for pictures of what such a child sees).
inline engine::Color Seen(engine::Color c, Vision v) {
    auto l = SeenLinear(c, v);
    return {static_cast<float>(ToSrgb(l[0])), static_cast<float>(ToSrgb(l[1])), static_cast<float>(ToSrgb(l[2])), c.a};
}

struct Lab { double L, a, b; };

inline Lab LabOfLinear(const std::array<double, 3>& l) {
    const double X = 0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2];
    const double Y = 0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2];
    const double Z = 0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2];
    // The linear branch replaces the cube root near black, where its slope would grow without
    // bound. Dividing X and Z by the white point makes white come out as L 100 with a and b about
    // 0.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline Lab LabSeen(engine::Color c, Vision v) { return LabOfLinear(SeenLinear(c, v)); }

inline double Ciede2000(Lab x, Lab y) {
    constexpr double kPi = 3.14159265358979323846;
    auto rad = [](double d) { return d * kPi / 180; };
    auto deg = [](double r) { return r * 180 / kPi; };
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b), cBar = (c1 + c2) / 2;
    // Stretches the a axis for dull colours: g is 0.5 at zero chroma and falls towards 0 as the
    // mean chroma grows.
    const double g = 0.5 * (1 - std::sqrt(std::pow(cBar, 7) / (std::pow(cBar, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
    auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    const double dL = y.L - x.L, dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the hue circle: hues 350 and 10 give -340, which becomes 20.
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lBar = (x.L + y.L) / 2, cBarP = (c1p + c2p) / 2;
    // A grey has no hue and counts as 0, so when either colour is grey the plain sum is the other
    // one's hue. Otherwise the mean must lie on the shorter arc: 350 and 10 average to 0, not 180.
    double hBar = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180) hBar = (h1 + h2) / 2;
        else hBar = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hBar - 30)) + 0.24 * std::cos(rad(2 * hBar)) +
                     0.32 * std::cos(rad(3 * hBar + 6)) - 0.20 * std::cos(rad(4 * hBar - 63));
    // Peaks at 30 degrees for a mean hue of 275 and fades quickly either side, so the rt cross
    // term matters mainly among blues.
    const double dTheta = 30 * std::exp(-std::pow((hBar - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cBarP, 7) / (std::pow(cBarP, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lBar - 50, 2) / std::sqrt(20 + std::pow(lBar - 50, 2));
    const double sc = 1 + 0.045 * cBarP, sh = 1 + 0.015 * cBarP * t;
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

}  // namespace colour_vision
