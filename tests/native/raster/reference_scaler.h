#pragma once
// A plain transcription of the scaler's formulas, pixel by pixel, with no tables, spans or
// reuse: the yardstick the fast code must equal to the last bit.
#include "tests/native/raster/test_image.h"

namespace wk::qzic::test {

void ReferenceAreaAverage(Image& target, const Image& source);
void ReferenceBilinear(Image& target, const Image& source);
void ReferenceResample(Image& target, const Image& source);

} // namespace wk::qzic::test
