// Raw copy (Compression 1) and PackBits (Compression 32773, TIFF 6.0 section 9).
#include <algorithm>
#include <cstring>

#include "formats/tiff/decompressor.h"

namespace wk::qzic::tiff {
namespace {

class RawCopy final : public Decompressor {
public:
    // Strips are laid end to end, whatever their byte counts.
    void Strip(const StripInput& input, RawRows& raw) override {
        const std::uint64_t room = raw.held() - std::min(raw.rowStart, raw.held());
        const std::uint64_t n = std::min<std::uint64_t>(input.bytes.size(), room);
        std::memcpy(raw.At(raw.rowStart), input.bytes.data(), n);
        raw.rowStart += n;
        raw.writePos = raw.rowStart;
    }
};

class PackBits final : public Decompressor {
public:
    void Strip(const StripInput& input, RawRows& raw) override {
        const std::uint8_t* in = input.bytes.data();
        const std::size_t size = input.bytes.size();
        const std::uint64_t rowBytes = raw.rowBytes();
        std::uint32_t rowsLeft = input.rows;
        std::uint64_t rowSpace = rowBytes;
        // A row that would not fit the buffer ends the strip; no well-formed file gets there.
        auto rowFits = [&] {
            return raw.rowStart >= raw.base() && raw.rowStart <= raw.held() && rowBytes <= raw.held() - raw.rowStart;
        };
        auto finishRow = [&] {
            raw.rowStart += rowBytes;
            raw.writePos = raw.rowStart;
            ++raw.rowsDecoded;
            rowSpace = rowBytes;
            return --rowsLeft == 0;
        };
        std::size_t pos = 0;
        while (pos + 1 < size) {
            if (!rowFits()) return;
            const auto header = static_cast<std::int8_t>(in[pos++]);
            if (header == -128) continue;
            const bool literal = header >= 0;
            const std::uint64_t length = literal ? std::min<std::uint64_t>(header + 1, size - pos)
                                                 : static_cast<std::uint64_t>(1 - header);
            const std::uint64_t n = std::min(length, rowSpace);
            if (literal) std::memcpy(raw.At(raw.writePos), in + pos, n);
            else std::memset(raw.At(raw.writePos), in[pos], n);
            pos += literal ? length : 1;
            if (length < rowSpace) {
                raw.writePos += n;
                rowSpace -= n;
            } else if (finishRow()) {
                return; // the rest of a literal or run that crossed the row end is dropped
            }
        }
        if (rowSpace < rowBytes) finishRow();
    }
};

} // namespace

std::unique_ptr<Decompressor> MakeRawCopy() { return std::make_unique<RawCopy>(); }
std::unique_ptr<Decompressor> MakePackBitsDecompressor() { return std::make_unique<PackBits>(); }

} // namespace wk::qzic::tiff
