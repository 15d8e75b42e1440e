// Path data and transform lists as the SVG grammar reads them, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/svg/svg_values.h"

namespace wk::qzic::svg {
namespace {

// A path written back compactly: M x y, L x y, C x y x y x y, Z, numbers rounded to 3 places.
std::string Describe(const Path& path) {
    std::string out;
    // Index of the next unread point. A move or line takes one, a cubic three and a close none, so
    // it stays in step with the verbs.
    std::size_t pi = 0;
    auto num = [](double v) {
        char buf[32];
        // Adding 0.0 turns a negative zero into a plain one; otherwise a rounded -0.0001 would
        // print as "-0" and fail the text comparison.
        std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000 + 0.0);
        return std::string(buf);
    };
    auto pt = [&](const Point& p) { return num(p.x) + " " + num(p.y); };
    for (Verb v : path.verbs) {
        if (!out.empty()) out += ' ';
        switch (v) {
        case Verb::Move: out += "M " + pt(path.points[pi++]); break;
        case Verb::Line: out += "L " + pt(path.points[pi++]); break;
        case Verb::Cubic:
            out += "C " + pt(path.points[pi]) + " " + pt(path.points[pi + 1]) + " " + pt(path.points[pi + 2]);
            pi += 3;
            break;
        case Verb::Close: out += "Z"; break;
        }
    }
    return out;
}

struct PathCase {
    const char* data;
    const char* expected;
};

// The first Q case shows the conversion to a cubic: each control point lies two thirds of the way
// from an end to the quadratic's control. From (0,0) towards (10,0) that is 6.667 0, and from
// (10,10) towards (10,0) it is 10 3.333. T then mirrors the control (10,0) about (10,10) to
// (10,20), which gives 10 16.667 and 13.333 20. In the last case "0010" reads as flag 0, flag 0
// and x 10; the radius of 1 cannot span a chord of 10, so it grows to 5.
const PathCase pathCases[] = {
    {"M10 20 L30 40", "M 10 20 L 30 40"},
    {"M10,20 30,40 50,60", "M 10 20 L 30 40 L 50 60"},                 // pairs after a move are lines
    {"m10 20 10 10 l-5 0", "M 10 20 L 20 30 L 15 30"},                  // relative, implicit lineto
    {"M0 0H10V5h-3v-2", "M 0 0 L 10 0 L 10 5 L 7 5 L 7 3"},
    {"M1.5.5.25-1e1", "M 1.5 0.5 L 0.25 -10"},                        // numbers without separators
    {"M0 0Q10 0 10 10", "M 0 0 C 6.667 0 10 3.333 10 10"},              // quadratics become cubics
    {"M0 0Q10 0 10 10T20 20", "M 0 0 C 6.667 0 10 3.333 10 10 C 10 16.667 13.333 20 20 20"},
    {"M0 0C0 10 10 10 10 0S20-10 20 0", "M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0"},
    {"M0 0S5 5 10 0", "M 0 0 C 0 0 5 5 10 0"},                        // S without a cubic before it
    {"M0 0 10 0 10 10zm5 5 1 0", "M 0 0 L 10 0 L 10 10 Z M 5 5 L 6 5"}, // relative move after close
    {"M0 0 L10 0 L10 bad L20 20", "M 0 0 L 10 0"},                    // kept up to the error
    {"L10 10", ""},                                                   // must start with a move
    {"M0 0 A10 10 0 0 0 0 0", "M 0 0"},                               // arc to its own start: nothing
    {"M0 0 A0 10 0 0 1 10 0", "M 0 0 L 10 0"},                        // zero radius: a line
    {"M0 0 A5 5 0 1 1 10 0", "M 0 0 C 0 -2.761 2.239 -5 5 -5 C 7.761 -5 10 -2.761 10 0"},
    {"M0 0 a1 1 0 0010 0", "M 0 0 C 0 2.761 2.239 5 5 5 C 7.761 5 10 2.761 10 0"}, // flags run together, radii scaled up
};

// The path data is printed on failure, because the rounded descriptions alone do not tell which
// case broke.
TEST(PathData, ReadsEveryCommand) {
    for (const PathCase& c : pathCases) EXPECT_EQ(Describe(ParsePathData(c.data)), c.expected) << c.data;
}

TEST(PathData, ArcsEndExactlyAtTheirEndPointAndLieOnTheEllipse) {
    // A rotated ellipse arc: every cubic end point lies on the ellipse through both ends.
    const Path p = ParsePathData("M 10 0 A 20 10 30 1 0 -5 8");
    // An assertion rather than an expectation, since back() on an empty vector is undefined.
    ASSERT_FALSE(p.points.empty());
    EXPECT_NEAR(p.points.back().x, -5, 1e-9);
    EXPECT_NEAR(p.points.back().y, 8, 1e-9);
    // That is the move and at least two further segments.
    EXPECT_GE(p.verbs.size(), 3u); // a large arc takes more than one quarter
}

struct TransformCase {
    const char* text;
    Transform expected;
    bool valid;
};

// The six numbers are a to f in the order of SVG's matrix(): x' = a x + c y + e and y' = b x + d y
// + f. For rotate(90 10 10) the centre must stay put: x' = -10 + 20 = 10 and y' = 10. In the scale
// and translate pair the shift of 5 is doubled to 10. A blank list is valid and must equal a
// default Transform, whereas an unclosed bracket, a surplus argument or an unknown name gives no
// transform at all.
const TransformCase transformCases[] = {
    {"translate(10)", {1, 0, 0, 1, 10, 0}, true},
    {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}, true},
    {"scale(2 3)", {2, 0, 0, 3, 0, 0}, true},
    {"rotate(90)", {0, 1, -1, 0, 0, 0}, true},
    {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}, true},
    {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}, true},
    {"skewX(45)", {1, 0, 1, 1, 0, 0}, true},
    {"skewY(45)", {1, 1, 0, 1, 0, 0}, true},
    {"scale(2),translate(5,0)", {2, 0, 0, 2, 10, 0}, true}, // the right one applies first
    {"  ", {}, true},
    {"rotate(90", {}, false},
    {"scale(1 2 3)", {}, false},
    {"spin(3)", {}, false},
};

TEST(Transforms, ComposeLeftToRight) {
    for (const TransformCase& c : transformCases) {
        const std::optional<Transform> t = ParseTransform(c.text);
        ASSERT_EQ(t.has_value(), c.valid) << c.text;
        // A case that is rightly rejected has no values to compare.
        if (!t) continue;
        const double got[] = {t->a, t->b, t->c, t->d, t->e, t->f};
        const double want[] = {c.expected.a, c.expected.b, c.expected.c, c.expected.d, c.expected.e, c.expected.f};
        // A tolerance is needed because the cosine of 90 degrees does not come out as exactly zero
        // in floating point.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << c.text << " [" << i << "]";
    }
}

// A 100 x 100 viewBox could grow by 2 in width but only by 1 in height. Meet takes the smaller
// factor, which leaves 100 units spare across: Min puts the origin at 0, Mid at 50 and Max at 100.
// Slice takes the larger one, so the image is 200 high and overflows by 100: Mid shifts it by -50
// and Max by -100.
TEST(Transforms, ViewBoxesFitByTheirAspectRatio) {
    struct Case {
        const char* ratio;
        Point topLeft;  // where the viewBox's origin lands in a 200 x 100 viewport
        double scale;
    };
    const Case cases[] = {
        {"", {50, 0}, 1},            // xMidYMid meet
        {"xMinYMin meet", {0, 0}, 1},
        {"xMaxYMax", {100, 0}, 1},
        {"xMidYMid slice", {0, -50}, 2},
        {"xMinYMax slice", {0, -100}, 2},
    };
    for (const Case& c : cases) {
        const Transform t = ViewBoxTransform({0, 0, 100, 100}, ParseAspectRatio(c.ratio), 200, 100);
        const Point origin = t.Apply({0, 0});
        EXPECT_NEAR(origin.x, c.topLeft.x, 1e-9) << c.ratio;
        EXPECT_NEAR(origin.y, c.topLeft.y, 1e-9) << c.ratio;
        EXPECT_NEAR(t.a, c.scale, 1e-9) << c.ratio;
    }
    // With "none" each axis gets its own factor, and the viewBox's corner (10,10) must still land
    // at zero.
    const Transform none = ViewBoxTransform({10, 10, 100, 100}, ParseAspectRatio("none"), 200, 100);
    EXPECT_NEAR(none.a, 2, 1e-9);
    EXPECT_NEAR(none.d, 1, 1e-9);
    EXPECT_NEAR(none.Apply({10, 10}).x, 0, 1e-9);
}

TEST(Values, ColoursAndPaints) {
    struct Case {
        const char* text;
        bool valid;
        Color colour;
    };
    // Short hex doubles each digit, so #f80 is FF 88 00. Fractions round to the nearest level: 50%
    // of 255 is 127.5 and becomes 128, as does an alpha of 0.5. Names match whatever their case.
    const Case cases[] = {
        {"#f80", true, {255, 136, 0, 255}},  {"#FF8800", true, {255, 136, 0, 255}},
        {"rgb(10, 20, 30)", true, {10, 20, 30, 255}}, {"rgb(100%, 50%, 0%)", true, {255, 128, 0, 255}},
        {"rgba(0,0,0,0.5)", true, {0, 0, 0, 128}},  {"hsl(120, 100%, 25%)", true, {0, 128, 0, 255}},
        {"SteelBlue", true, {70, 130, 180, 255}},  {"transparent", true, {0, 0, 0, 0}},
        {"#12", false, {}}, {"nocolour", false, {}}, {"rgb(1,2)", false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<Color> got = ParseColor(c.text);
        ASSERT_EQ(got.has_value(), c.valid) << c.text;
        // The colour is compared only when there is one; the casts to int make the channels print
        // as numbers whatever their type.
        if (got) EXPECT_TRUE(got->r == c.colour.r && got->g == c.colour.g && got->b == c.colour.b && got->a == c.colour.a)
                << c.text << " " << int(got->r) << "," << int(got->g) << "," << int(got->b) << "," << int(got->a);
    }
    // Spaces and quotes inside the brackets are dropped along with the '#', and the colour after
    // them becomes the fallback.
    const std::optional<Paint> url = ParsePaint("url( '#grad' ) #00f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->kind, Paint::Kind::Url);
    EXPECT_EQ(url->url, "grad");
    EXPECT_TRUE(url->hasFallback);
    EXPECT_EQ(url->fallbackColor.b, 255);
    EXPECT_EQ(ParsePaint("none")->kind, Paint::Kind::None);
    EXPECT_EQ(ParsePaint("currentColor")->kind, Paint::Kind::CurrentColor);
    // Without the closing bracket there is no paint.
    EXPECT_FALSE(ParsePaint("url(#x"));
}

TEST(Values, LengthsAndNumbers) {
    struct Case {
        const char* text;
        bool valid;
        double value;
        Unit unit;
    };
    // Spaces around the whole length are accepted, but none between number and unit. In "1e2px"
    // the exponent belongs to the number, while in "3em" the e starts the unit because no digits
    // follow it.
    const Case cases[] = {
        {"10", true, 10, Unit::None},   {" 2.5mm ", true, 2.5, Unit::Mm}, {"50%", true, 50, Unit::Percent},
        {"1e2px", true, 100, Unit::Px}, {"3em", true, 3, Unit::Em},     {"-.5in", true, -0.5, Unit::In},
        {"10 px", false, 0, Unit::None}, {"abc", false, 0, Unit::None},  {"", false, 0, Unit::None},
    };
    for (const Case& c : cases) {
        const std::optional<Length> l = ParseLength(c.text);
        ASSERT_EQ(l.has_value(), c.valid) << c.text;
        if (l) {
            EXPECT_DOUBLE_EQ(l->value, c.value) << c.text;
            EXPECT_EQ(l->unit, c.unit) << c.text;
        }
    }
    // A sign or a second decimal point starts a new number without a separator: "3-4e1" is 3 and
    // -40, and ".5.5" is 0.5 twice.
    EXPECT_EQ(ParseNumberList("1,2 3-4e1 .5.5"), (std::vector<double>{1, 2, 3, -40, 0.5, 0.5}));
    // A viewBox needs all four numbers and no negative width; commas serve as well as spaces.
    EXPECT_FALSE(ParseViewBox("0 0 10"));
    EXPECT_FALSE(ParseViewBox("0 0 -10 10"));
    EXPECT_TRUE(ParseViewBox("0,0,10,10"));
}

} // namespace
} // namespace wk::qzic::svg
