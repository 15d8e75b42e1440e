#include "formats/tiff/tiff_parser.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {
namespace {

enum Type : std::uint16_t {
    kByte = 1, kShort = 3, kLong = 4, kRational = 5, kSignedByte = 6, kSignedShort = 8, kSignedLong = 9, kIfd = 13,
};

// Bytes per value of the integer types; 0 for the others.
constexpr std::uint64_t IntegerSize(std::uint16_t type) {
    switch (type) {
    case kByte: case kSignedByte: return 1;
    case kShort: case kSignedShort: return 2;
    case kLong: case kSignedLong: case kIfd: return 4;
    default: return 0;
    }
}

enum Tag : std::uint16_t {
    kNewSubfileType = 254, kSubfileType = 255, kImageWidth = 256, kImageLength = 257,
    kBitsPerSample = 258, kCompression = 259, kPhotometric = 262, kFillOrder = 266,
    kStripOffsets = 273, kOrientation = 274, kSamplesPerPixel = 277, kRowsPerStrip = 278,
    kStripByteCounts = 279, kXResolution = 282, kYResolution = 283, kPlanarConfig = 284,
    kGrayResponseUnit = 290, kGrayResponseCurve = 291, kT4Options = 292, kResolutionUnit = 296,
    kPredictor = 317, kColorMap = 320, kTileWidth = 322, kInkSet = 332, kSampleFormat = 339,
    kStripRowCounts = 559,
};

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // first SHORT of a short pair, else the 32-bit field
    std::uint32_t second; // second SHORT of a short pair
    std::uint32_t first;  // the first value by the entry's type, for the single-valued tags
    std::uint64_t position;
};

// A default-constructed location has no entries, so parsing it ends in Validate with Malformed for
// lack of strip offsets. An unreadable first IFD is reported that way, without a separate check.
struct IfdLocation {
    std::uint64_t firstEntry = 0;
    std::uint16_t entries = 0;
    std::uint32_t next = 0;
    bool readable = false;
};

IfdLocation LocateIfd(const TiffBytes& bytes, std::uint32_t offset) {
    IfdLocation ifd;
    // An offset below 8 would point into the file header. This also covers 0, which ends an IFD
    // chain.
    if (offset < 8) return ifd;
    const auto count = bytes.U16(offset);
    // The whole entry table is checked here, which lets ReadEntry dereference its reads unchecked.
    // With offset 8 and 3 entries, the table runs from 10 to 45 and the next-IFD offset sits at
    // 46.
    if (!count || !bytes.Has(std::uint64_t{offset} + 2, std::uint64_t{*count} * 12)) return ifd;
    ifd.firstEntry = std::uint64_t{offset} + 2;
    ifd.entries = *count;
    // Data that stops right after the entries is accepted; the missing link then counts as the end
    // of the chain.
    ifd.next = bytes.U32(ifd.firstEntry + std::uint64_t{*count} * 12).value_or(0);
    ifd.readable = true;
    return ifd;
}

// The entry's first value read by its declared type and count (TIFF 6.0 section 2): values of
// up to 4 bytes in all sit in the entry, longer ones at the offset it holds. A first value
// outside the file reads as 0, and so does one of a type that holds no integer.
std::uint32_t FirstValue(const TiffBytes& bytes, std::uint64_t position, std::uint16_t type, std::uint32_t count) {
    const std::uint64_t size = IntegerSize(type);
    if (size == 0) return 0;
    const std::uint64_t at = size * count <= 4 ? position + 8 : *bytes.U32(position + 8);
    switch (size) {
    case 1: return bytes.Has(at, 1) ? bytes.all()[at] : 0;
    case 2: return bytes.U16(at).value_or(0);
    default: return bytes.U32(at).value_or(0);
    }
}

Entry ReadEntry(const TiffBytes& bytes, std::uint64_t position) {
    // LocateIfd has checked that the whole entry lies inside the data.
    Entry e{};
    e.position = position;
    e.tag = *bytes.U16(position);
    e.type = *bytes.U16(position + 2);
    e.count = *bytes.U32(position + 4);
    if (e.type == kShort && e.count <= 2) {
        e.value = *bytes.U16(position + 8);
        e.second = *bytes.U16(position + 10);
    } else {
        e.value = *bytes.U32(position + 8);
    }
    e.first = FirstValue(bytes, position, e.type, e.count);
    return e;
}

// SHORT or LONG values widened to 32 bits; nullopt for a wrong type, no values, or data
// outside the file.
std::optional<std::vector<std::uint32_t>> ReadArray(const TiffBytes& bytes, const Entry& e) {
    if ((e.type != kShort && e.type != kLong) || e.count == 0) return std::nullopt;
    // A single value, SHORT or LONG, and a pair of SHORTs fit in the entry itself. Two LONGs need
    // 8 bytes and so are read through the offset.
    if (e.count == 1) return std::vector<std::uint32_t>{e.value};
    if (e.count == 2 && e.type == kShort) return std::vector<std::uint32_t>{e.value, e.second};
    const std::uint64_t itemSize = e.type == kShort ? 2 : 4;
    // The range is checked before the vector is allocated, so a corrupt count cannot request
    // memory out of proportion to the data.
    if (!bytes.Has(e.value, itemSize * e.count)) return std::nullopt;
    std::vector<std::uint32_t> items(e.count);
    std::uint64_t at = e.value;
    for (auto& item : items) {
        item = itemSize == 2 ? std::uint32_t{*bytes.U16(at)} : *bytes.U32(at);
        at += itemSize;
    }
    return items;
}

// A rational takes 8 bytes and is therefore found through the offset. A zero denominator passes
// here and is rejected in Validate.
std::optional<std::array<std::uint32_t, 2>> ReadRational(const TiffBytes& bytes, const Entry& e) {
    const auto num = bytes.U32(e.value);
    const auto den = bytes.U32(std::uint64_t{e.value} + 4);
    if (!num || !den) return std::nullopt;
    return std::array<std::uint32_t, 2>{*num, *den};
}

constexpr std::uint32_t Code(Result r) { return static_cast<std::uint32_t>(r); }

// One pass over an IFD's entries. Errors are recorded, not thrown (except for tiles), so that a
// failing reduced-resolution image or mask can be skipped in favour of the next IFD.
class IfdParser {
public:
    IfdParser(const TiffBytes& bytes, TiffImage& image) : bytes_(bytes), image_(image) {}

    // Returns 0 or the recorded error code. After an error the pass normally goes on, because a
    // later entry may still mark the image as a subfile, which lets SelectImage move to the next
    // IFD. It stops early once that mark is set or Photometric has been handled.
    std::uint32_t Parse(const IfdLocation& ifd) {
        for (std::uint32_t i = 0; i < ifd.entries; ++i) {
            const Entry e = ReadEntry(bytes_, ifd.firstEntry + std::uint64_t{i} * 12);
            Handle(e);
            if (recorded_ != 0 && (image_.subfile || e.tag == kPhotometric)) return recorded_;
        }
        if (recorded_ != 0) return recorded_;
        return Validate();
    }

private:
    // The first error is kept unless a later one asks to replace it. A bad Compression followed by
    // too few samples for RGB thus ends as Malformed, not Unsupported.
    void Record(Result r, bool replace = false) {
        if (recorded_ == 0 || replace) recorded_ = Code(r);
    }

    void Handle(const Entry& e) {
        const std::uint32_t v = e.first;
        // A single-valued field of a type that holds no integer has no value: it counts as
        // absent, as libtiff takes it.
        if (IntegerSize(e.type) == 0 && !TakesAnyType(e.tag)) return;
        switch (e.tag) {
        case kNewSubfileType:
            if ((v & 2) == 0 && (v & 5) != 0) image_.subfile = true;
            break;
        case kSubfileType:
            if (v == 2) image_.subfile = true;
            break;
        case kImageWidth: image_.width = v; break;
        case kImageLength:
            image_.height = v;
            image_.heightEntry = e.position;
            break;
        case kBitsPerSample: BitsPerSample(e); break;
        case kCompression:
            image_.compression = v;
            if (v != 1 && v != 2 && v != 3 && v != 4 && v != 5 && v != 32773) Record(Result::Unsupported);
            break;
        case kPhotometric: Photometric(v); break;
        case kFillOrder: image_.fillOrder = v; break;
        case kStripOffsets: Array(e, image_.stripOffsets); break;
        case kOrientation:
            image_.orientation = v;
            if (v != 1) Record(Result::Malformed);
            break;
        case kSamplesPerPixel:
            image_.samplesPerPixel = v;
            if (image_.uniformBits != 0) image_.bitsPerPixel = v * static_cast<std::uint32_t>(image_.uniformBits);
            break;
        case kRowsPerStrip: image_.rowsPerStrip = v; break;
        case kStripByteCounts: Array(e, image_.stripByteCounts); break;
        case kXResolution: Resolution(e, image_.xResolution); break;
        case kYResolution: Resolution(e, image_.yResolution); break;
        case kPlanarConfig:
            if (v != 1) Record(Result::Malformed);
            break;
        case kGrayResponseUnit: image_.grayResponseUnit = static_cast<std::int32_t>(v); break;
        case kGrayResponseCurve: Array(e, image_.grayResponseCurve); break;
        case kT4Options:
            image_.t4Options = v & 7;
            image_.t4Entry = e.position;
            break;
        case kResolutionUnit: image_.resolutionUnit = v; break;
        case kPredictor:
            image_.predictor = v;
            if (v != 1 && v != 2) Record(Result::Unsupported);
            break;
        case kColorMap:
            if (Array(e, image_.colorMap)) image_.colorMapEntries = e.count / 3;
            break;
        case kTileWidth: Fail(Result::Malformed);
        case kInkSet:
            image_.inkSet = v;
            if (image_.photometric == 5 && v != 1) Reinterpret();
            break;
        case kSampleFormat: SampleFormat(e); break;
        case kStripRowCounts: Array(e, image_.stripRowCounts); break;
        default: break; // T6Options, NumberOfInks, ExtraSamples and the rest do not matter here
        }
    }

    // The arrays check their own types (SHORT or LONG), the resolutions theirs (RATIONAL).
    static bool TakesAnyType(std::uint16_t tag) {
        switch (tag) {
        case kBitsPerSample: case kStripOffsets: case kStripByteCounts: case kXResolution: case kYResolution:
        case kGrayResponseCurve: case kColorMap: case kTileWidth: case kSampleFormat: case kStripRowCounts:
            return true;
        default: return false;
        }
    }

    // On failure the target keeps its former contents and Malformed is recorded, unless an earlier
    // error already stands.
    bool Array(const Entry& e, std::vector<std::uint32_t>& target) {
        auto items = ReadArray(bytes_, e);
        if (!items) {
            Record(Result::Malformed);
            return false;
        }
        target = std::move(*items);
        return true;
    }

    void BitsPerSample(const Entry& e) {
        // The number of values serves as the sample count until a SamplesPerPixel entry overrides
        // it.
        image_.samplesPerPixel = e.count;
        // Once an error is recorded this IFD can no longer succeed, so a longer list is not worth
        // reading.
        if (e.count == 1 || recorded_ == 0) {
            auto items = ReadArray(bytes_, e);
            if (!items) return Record(Result::Malformed, true);
            const auto sum = std::accumulate(items->begin(), items->end(), std::uint32_t{0});
            image_.bitsPerPixel = sum;
            // Equal depths collapse into uniformBits: 8, 8, 8 gives 8 with 24 bits per pixel.
            // Mixed depths such as 5, 6, 5 give uniformBits 0, 16 bits per pixel and the list
            // itself, which SampleBits then consults.
            if (std::all_of(items->begin(), items->end(), [&](std::uint32_t b) { return b == items->front(); })) {
                image_.uniformBits = static_cast<std::int32_t>(items->front());
                image_.bitsPerSample.clear();
            } else {
                image_.uniformBits = 0;
                image_.bitsPerSample = std::move(*items);
            }
            if (sum == 0) Record(Result::Malformed, true);
        }
    }

    void Photometric(std::uint32_t v) {
        image_.photometric = v;
        const std::uint32_t samples = image_.samplesPerPixel;
        switch (v) {
        case 0: case 1: case 3:
            if (samples == 0) Record(Result::Malformed, true);
            break;
        case 2:
            if (samples < 3) Record(Result::Malformed, true);
            break;
        case 4: image_.subfile = true; break;
        case 5: break;
        // YCbCr and the CIE L*a*b* encodings: their samples are no RGB, and the imaging
        // component converts them.
        case 6: case 8: case 9: case 10: Record(Result::Malformed, true); break;
        default: Reinterpret(); break;
        }
    }

    // An unknown colour model is shown from its first samples: RGB with three or more, else grey.
    void Reinterpret() { image_.photometric = image_.samplesPerPixel >= 3 ? 2 : 0; }

    void Resolution(const Entry& e, std::uint32_t (&target)[2]) {
        // A resolution of another type is ignored, leaving the default of 300/1.
        if (e.type != kRational) return;
        const auto r = ReadRational(bytes_, e);
        if (!r) return Record(Result::Malformed);
        target[0] = (*r)[0];
        target[1] = (*r)[1];
    }

    void SampleFormat(const Entry& e) {
        const auto items = ReadArray(bytes_, e);
        if (!items) return Record(Result::Malformed, true);
        if (std::any_of(items->begin(), items->end(), [](std::uint32_t f) { return f != 1; }))
            Record(Result::Unsupported, true);
    }

    std::uint32_t Validate() {
        TiffImage& im = image_;
        KeepSampleDepths(im);
        // A pixel of no bits (SamplesPerPixel 0) gives rows of no bytes, which no strip can fill.
        if (im.stripOffsets.empty() || im.width == 0 || im.bitsPerPixel == 0 || im.xResolution[1] == 0 ||
            im.yResolution[1] == 0)
            return Code(Result::Malformed);
        const std::uint32_t samples = im.samplesPerPixel;
        switch (im.photometric) {
        case 0: case 1: case 3:
            im.model = PixelModel::GreyOrPalette;
            im.extraSamples = samples > 1 ? samples - 1 : 0;
            break;
        case 2:
            im.model = PixelModel::Rgb;
            im.extraSamples = samples > 3 ? samples - 3 : 0;
            break;
        case 5:
            if (samples < 4) return Code(Result::Malformed);
            im.model = PixelModel::Cmyk;
            im.extraSamples = samples - 4;
            break;
        default:
            im.model = PixelModel::None;
            im.extraSamples = 0;
            break;
        }
        if (im.extraSamples > 0) {
            if (im.uniformBits != 0) {
                im.extraBitsPerPixel = static_cast<std::uint32_t>(im.uniformBits) * im.extraSamples;
            } else {
                // SamplesPerPixel may claim more samples than BitsPerSample listed.
                const std::size_t n = std::min<std::size_t>(im.extraSamples, im.bitsPerSample.size());
                im.extraBitsPerPixel = std::accumulate(im.bitsPerSample.end() - static_cast<std::ptrdiff_t>(n),
                                                       im.bitsPerSample.end(), std::uint32_t{0});
            }
        }
        if (im.height == 0) {
            if (im.heightEntry == 0 || !im.IsFax()) return Code(Result::Malformed);
            im.discoverHeight = true;
        }
        return 0;
    }

    // BitsPerSample may list more values than SamplesPerPixel: only the first ones describe
    // samples, as libtiff reads them.
    static void KeepSampleDepths(TiffImage& im) {
        auto& depths = im.bitsPerSample;
        if (depths.empty() || im.samplesPerPixel == 0 || depths.size() <= im.samplesPerPixel) return;
        depths.resize(im.samplesPerPixel);
        im.bitsPerPixel = std::accumulate(depths.begin(), depths.end(), std::uint32_t{0});
        if (std::all_of(depths.begin(), depths.end(), [&](std::uint32_t b) { return b == depths.front(); })) {
            im.uniformBits = static_cast<std::int32_t>(depths.front());
            depths.clear();
        }
    }

    const TiffBytes& bytes_;
    TiffImage& image_;
    std::uint32_t recorded_ = 0;
};

std::uint32_t Dpi(const std::uint32_t (&resolution)[2], std::uint32_t unit) {
    std::uint32_t dpi = 0;
    // Unit 3 counts pixels per centimetre: 118/1 becomes 118 * 254 / 100 = 299 DPI.
    if (unit == 3) {
        // Centimetres: 2.54 cm per inch. The product can wrap to 0 in 32 bits; that counts as no value.
        const std::uint32_t divisor = resolution[1] * 100u;
        dpi = divisor != 0 ? resolution[0] * 254u / divisor : 0;
    } else {
        dpi = resolution[0] / resolution[1];
    }
    // A resolution below one pixel per inch rounds down to 0 and gets the 96 DPI default.
    return dpi != 0 ? dpi : 96;
}

void Finish(TiffImage& im) {
    // A lone strip holds the whole image whatever RowsPerStrip says. With a height still to be
    // discovered, the result here is 0.
    if (im.rowsPerStrip == kRowsPerStripAbsent || im.rowsPerStrip == 0 || im.stripOffsets.size() == 1)
        im.rowsPerStrip = im.height;
    im.xDpi = Dpi(im.xResolution, im.resolutionUnit);
    im.yDpi = Dpi(im.yResolution, im.resolutionUnit);
}

} // namespace

TiffHeader ReadHeader(std::span<const std::uint8_t> data) {
    if (data.size() <= 8) Fail(Result::Malformed);
    TiffHeader header{};
    if (data[0] == 'I' && data[1] == 'I') header.bigEndian = false;
    else if (data[0] == 'M' && data[1] == 'M') header.bigEndian = true;
    else Fail(Result::NotTiff);
    const auto at = [&](std::size_t i) { return std::uint32_t{data[i]}; };
    // Magic and offset are assembled by hand because the byte order has only just been learned
    // from the first two bytes.
    const std::uint32_t magic = header.bigEndian ? at(2) << 8 | at(3) : at(3) << 8 | at(2);
    header.firstIfd = header.bigEndian ? at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7)
                                       : at(7) << 24 | at(6) << 16 | at(5) << 8 | at(4);
    if (magic != 42 || header.firstIfd < 8) Fail(Result::NotTiff);
    return header;
}

TiffImage SelectImage(const TiffBytes& bytes, std::uint32_t firstIfd) {
    // Holds the offsets of IFDs already tried. It ends a chain that links back to itself.
    std::unordered_set<std::uint32_t> visited{firstIfd};
    IfdLocation ifd = LocateIfd(bytes, firstIfd);
    for (;;) {
        TiffImage image;
        // A new TiffImage is used on each round, so fields of a failed IFD do not leak into the
        // next.
        std::uint32_t error = IfdParser(bytes, image).Parse(ifd);
        // A mask can parse without error but is no picture. Its subfile flag is set, so the search
        // moves on.
        if (error == 0 && image.photometric == 4) error = Code(Result::Malformed);
        if (error == 0) {
            Finish(image);
            return image;
        }
        if (!image.subfile) ThrowError(error);
        // A failing reduced-resolution image or mask gives way to the next IFD. A chain that
        // loops back counts as having no next IFD.
        const IfdLocation next = LocateIfd(bytes, ifd.next);
        if (!next.readable || !visited.insert(ifd.next).second) ThrowError(error);
        ifd = next;
    }
}

void PatchEntryAsLong(TiffBytes& bytes, std::uint64_t entryOffset, std::uint16_t expectedTag, std::uint32_t value) {
    if (entryOffset == 0 || !bytes.Has(entryOffset, 12)) return;
    if (bytes.U16(entryOffset) != expectedTag) return;
    // The type becomes LONG so that the full 32-bit value is read back. Left as SHORT in a
    // big-endian file, a height of 2200 (00 00 08 98) would be read as 0.
    bytes.Store16(entryOffset + 2, 4);
    bytes.Store32(entryOffset + 8, value);
}

} // namespace wk::qzic::tiff
