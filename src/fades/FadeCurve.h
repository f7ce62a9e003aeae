#pragma once
// How a quantity glides from one value to another: lightness evenly for the eye (CIE L*),
// colour temperature evenly in mired (the eye's scale for white light), the colour
// channels, ACV and the x/y point (a straight line in the colour triangle) linearly.
namespace fade_curve {

enum class Scale { Linear, Lightness, Mired };

// The scale a quantity (LuventoType) glides on.
Scale ScaleOf(int type);
// The value `progress` (0..1) of the way from `from` to `to`; exactly `to` at 1.
double ValueAt(Scale scale, double from, double to, double progress);
// The inverse: how far along the way (0..1) the glide reaches `value`.
double ProgressAt(Scale scale, double from, double to, double value);

// CIE 1976 lightness L* (0..100) of a relative luminance in percent, and back.
double LStarOfPercent(double percent);
double PercentOfLStar(double lStar);

}  // namespace fade_curve
