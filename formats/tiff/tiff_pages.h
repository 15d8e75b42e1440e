#pragma once
// The pages of a TIFF file: the images of the top-level IFD chain (TIFF 6.0 section 2), less the
// reduced-resolution images (NewSubfileType bit 0, SubfileType 2) and transparency masks
// (NewSubfileType bit 2, PhotometricInterpretation 4). SubIFDs are not followed.
//
// The chain is walked once, bounded: it ends at a next offset of 0, at an IFD that does not lie
// wholly inside the file, at an IFD already visited (a loop) and after MaxChainIfds IFDs. The
// pages before such an end stay pages.
#include <cstdint>
#include <span>
#include <vector>

namespace wk::qzic::tiff {

inline constexpr std::uint32_t MaxChainIfds = 65536;

struct TiffPage {
    std::uint32_t ifdOffset;
    std::uint32_t ifdIndex; // position in the chain, counting every IFD: the imaging component's frame
};

// Empty when the header is not a TIFF header or the first IFD is unreadable. When every IFD of
// the chain is a reduced-resolution image or a mask, the first IFD is the one page.
std::vector<TiffPage> ListPages(std::span<const std::uint8_t> data, std::uint32_t maxIfds = MaxChainIfds);

} // namespace wk::qzic::tiff
