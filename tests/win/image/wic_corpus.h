#pragma once
// The generated test pictures (make_corpus.py) and a control that holds one of them, driven
// through the decoding functions as the loading pipeline drives them.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "tests/win/support/control_fixture.h"
#include "image/image_fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {

std::vector<std::uint8_t> CorpusFile(const std::string& name);

struct Bgr {
    std::uint8_t blue, green, red;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};
std::ostream& operator<<(std::ostream& out, const Bgr& c);

class PictureTest : public ControlTest {
protected:
    void SetUp() override;
    ImageControl& control() { return *ControlOf(window); }
    RasterPart& raster() { return Fields(control().image).raster; }
    // The file's bytes as the control's encoded bytes, with the format the loader would detect
    // (0: left to the imaging component), and its frame properties read.
    void Load(const std::string& name, std::uint32_t format);
    // A pixel of the decoded bitmap.
    Bgr Pixel(std::int32_t x, std::int32_t y);

    HWND window = nullptr;
};

} // namespace wk::qzic::test
