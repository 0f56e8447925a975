// The progress control's calculations, free of any widget: the fraction that a position
// represents, the filled length in pixels, the percentage text and the cut of the caption
// for a text buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace controls {

// (position - lower) / (upper - lower). Both differences are 32-bit integer differences
// (wrapping as the machine's int does), the quotient is double precision. An empty range
// (lower == upper) has no fraction.
std::optional<double> ProgressFraction(int nPosition, int nLower, int nUpper);

// Truncates toward zero. Values beyond the range of int saturate and NaN gives 0, so a
// position far above the range still shows a full bar instead of an arbitrary one.
int TruncateToInt(double value);

// trunc(f x extent): the filled part's length in pixels; 0 when there is no fraction.
int FilledLength(std::optional<double> f, int nExtent);

// "%d%%" of trunc(f x 100.0): 0.29 gives "28%" because 0.29 x 100.0 is just below 29.
std::string PercentText(double f);

// The text drawn in the bar: the caption when there is one, otherwise the percentage.
std::string ProgressText(const std::string& strCaption, double f);

// How many bytes of the UTF-8 text fit into a buffer of nBufferSize bytes together with a
// terminating null, never cutting a character in two: a lead byte whose continuation bytes
// do not fit is left out with them. 0 for a buffer size of 0.
std::size_t FittingTextLength(std::string_view text, std::size_t nBufferSize);

// a + b with the 32-bit wrap-around of the position arithmetic; stepping past INT_MAX must
// not be undefined.
int WrappingAdd(int a, int b);

} // namespace controls
