/*
 * Blends one premultiplied pixel onto another and looks up blend modes by keyword. BlendPixel
 * divides the alpha out of both pixels and passes the plain colours either to per-channel formulas
 * or to formulas that carry luminosity and saturation across the three channels. It then
 * composites the result source-over and returns it premultiplied. The formulas take the backdrop
 * first and the source second, and nothing is kept between calls.
 */
#include "formats/svg/blend_modes.h"

#include <string_view>

namespace wk::qzic::svg {

namespace {

// Overlay is hard light with the two colours exchanged, so their order matters here. For backdrop
// 0.25 and source 0.75 it calls HardLight with 0.75 and 0.25, which gives 0.75 × 2 × 0.25 = 0.375.
double Separable(BlendMode mode, double cb, double cs) {
    switch (mode) {
    case BlendMode::Normal: return cs;
    case BlendMode::Multiply: return cb * cs;
    case BlendMode::Screen: return cb + cs - cb * cs;
    case BlendMode::Overlay: return Separable(BlendMode::HardLight, cs, cb);
    case BlendMode::Darken: return std::min(cb, cs);
    case BlendMode::Lighten: return std::max(cb, cs);
    case BlendMode::ColorDodge:
        // Tested before the source, so a black backdrop stays black even under a full source; the
        // next test keeps 1 - cs from being a zero divisor.
        if (cb == 0) return 0;
        if (cs >= 1) return 1;
        return std::min(1.0, cb / (1 - cs));
    case BlendMode::ColorBurn:
        if (cb >= 1) return 1;
        if (cs <= 0) return 0;
        return 1 - std::min(1.0, (1 - cb) / cs);
    case BlendMode::HardLight:
        return cs <= 0.5 ? cb * 2 * cs : Separable(BlendMode::Screen, cb, 2 * cs - 1);
    case BlendMode::SoftLight: {
        if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The two curves meet at cb = 0.25, where both give 0.5.
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference: return std::fabs(cb - cs);
    case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
    }
}

using Rgb = std::array<double, 3>;

double Lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// Pulls the channels towards the luminosity until they fit 0 to 1, which leaves the luminosity
// unchanged. The extremes are measured before the loop so that all channels shrink by one factor:
// {1.2, 0.5, 0.5} has luminosity 0.71 and becomes about {1, 0.586, 0.586}.
Rgb ClipColor(Rgb c) {
    const double l = Lum(c);
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0 && l - n > 1e-12) v = l + (v - l) * l / (l - n);
        if (x > 1 && x - l > 1e-12) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Rgb SetLum(const Rgb& c, double l) {
    const double d = l - Lum(c);
    return ClipColor({c[0] + d, c[1] + d, c[2] + d});
}

double Sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Stretches the channels so that the smallest becomes 0 and the largest s. A grey has no spread to
// stretch and gives black, which also avoids dividing by zero.
Rgb SetSat(const Rgb& c, double s) {
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    Rgb r{};
    if (mx > mn)
        for (int k = 0; k < 3; ++k) r[k] = (c[k] - mn) * s / (mx - mn);
    return r;
}

Rgb NonSeparable(BlendMode mode, const Rgb& cb, const Rgb& cs) {
    switch (mode) {
    case BlendMode::Hue: return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
    case BlendMode::Saturation: return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
    case BlendMode::Color: return SetLum(cs, Lum(cb));
    default: return SetLum(cb, Lum(cs)); // luminosity
    }
}

} // namespace

Rgba BlendPixel(BlendMode mode, const Rgba& source, const Rgba& backdrop) noexcept {
    const double as = source[3], ab = backdrop[3];
    // Past this point the source alpha is positive and can be divided by.
    if (as <= 0) return backdrop;
    const Rgb cs{source[0] / as, source[1] / as, source[2] / as};
    const Rgb cb = ab > 0 ? Rgb{backdrop[0] / ab, backdrop[1] / ab, backdrop[2] / ab} : Rgb{0, 0, 0};
    Rgb blended{};
    // Depends on the enum's order: Hue and the modes after it must be the non-separable ones.
    if (mode >= BlendMode::Hue) {
        blended = NonSeparable(mode, cb, cs);
    } else {
        for (int k = 0; k < 3; ++k) blended[k] = Separable(mode, cb[k], cs[k]);
    }
    Rgba out;
    for (int k = 0; k < 3; ++k) {
        // Blending counts only as far as the backdrop is opaque; over a transparent one the source
        // colour shows unchanged.
        const double mixed = (1 - ab) * cs[k] + ab * std::clamp(blended[k], 0.0, 1.0);
        out[k] = as * mixed + backdrop[k] * (1 - as);
    }
    out[3] = as + ab * (1 - as);
    return out;
}

// The comparison is exact, so capitals or surrounding spaces make a keyword unknown.
std::optional<BlendMode> ParseBlendMode(std::string_view text) noexcept {
    static constexpr std::pair<std::string_view, BlendMode> names[] = {
        {"normal", BlendMode::Normal},         {"multiply", BlendMode::Multiply},      {"screen", BlendMode::Screen},
        {"overlay", BlendMode::Overlay},       {"darken", BlendMode::Darken},          {"lighten", BlendMode::Lighten},
        {"color-dodge", BlendMode::ColorDodge}, {"color-burn", BlendMode::ColorBurn},  {"hard-light", BlendMode::HardLight},
        {"soft-light", BlendMode::SoftLight},  {"difference", BlendMode::Difference},  {"exclusion", BlendMode::Exclusion},
        {"hue", BlendMode::Hue},               {"saturation", BlendMode::Saturation},  {"color", BlendMode::Color},
        {"luminosity", BlendMode::Luminosity}};
    for (const auto& [name, mode] : names)
        if (text == name) return mode;
    return std::nullopt;
}

} // namespace wk::qzic::svg
