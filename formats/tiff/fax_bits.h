#pragma once
// The CCITT bit reader: the strip's bits in fill order, MSB first within a 64-bit window.
// Peeking past the end yields zero bits; callers compare code lengths with Available().
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "formats/tiff/fax_codes.h"

namespace wk::qzic::tiff::fax {

// Every member is forced inline: the decoder keeps a BitReader in registers, which works only
// while its address never reaches out-of-line code.
#define QZIC_BITS_INLINE [[gnu::always_inline]] inline

class BitReader {
public:
    QZIC_BITS_INLINE void Reset(std::span<const std::uint8_t> bytes, bool lsbFirst) {
        p_ = bytes.data();
        end_ = p_ + bytes.size();
        reversed_ = lsbFirst;
        acc_ = 0;
        bits_ = 0;
        left_ = 8 * static_cast<std::uint64_t>(bytes.size());
    }

    QZIC_BITS_INLINE std::uint32_t Peek(unsigned n) {
        if (bits_ < n) Fill();
        return static_cast<std::uint32_t>(acc_ >> (64 - n));
    }
    // n must not exceed Available().
    QZIC_BITS_INLINE void Skip(unsigned n) {
        if (bits_ < n) Fill();
        acc_ = n < 64 ? acc_ << n : 0;
        bits_ -= n;
        left_ -= n;
    }
    std::uint64_t Available() const { return left_; }

    // -1 at the end of the data.
    QZIC_BITS_INLINE int ReadBit() {
        if (left_ == 0) return -1;
        const int bit = static_cast<int>(Peek(1));
        Skip(1);
        return bit;
    }

    // Consumes n bits if all of them are 1 bits; otherwise returns false having consumed some of
    // them, so callers try it on a copy of the reader.
    QZIC_BITS_INLINE bool SkipOnes(std::uint64_t n) {
        if (n > left_) return false;
        while (n > 0) {
            Fill(); // bits_ > 0 now: at least n bits are left
            const unsigned take = n < bits_ ? static_cast<unsigned>(n) : bits_;
            if (static_cast<unsigned>(std::countl_one(acc_)) < take) return false;
            Skip(take);
            n -= take;
        }
        return true;
    }

    // The window always holds whole bytes minus what was consumed of the first one.
    bool AtByteBoundary() const { return left_ % 8 == 0; }
    QZIC_BITS_INLINE void AlignToByte() { Skip(static_cast<unsigned>(left_ % 8)); }

    // Consumes zero bits up to and including the next 1 bit; false if the data ends first.
    QZIC_BITS_INLINE bool SkipPastNextOne() {
        for (;;) {
            Fill();
            if (bits_ == 0) return false;
            if (acc_ == 0) {
                left_ -= bits_;
                bits_ = 0;
                continue;
            }
            Skip(static_cast<unsigned>(std::countl_zero(acc_)) + 1);
            return true;
        }
    }

private:
    QZIC_BITS_INLINE void Fill() {
        if (!reversed_ && end_ - p_ >= 8) {
            // Eight bytes at once; only the whole bytes that fit the window are consumed.
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            acc_ |= word >> bits_;
            const unsigned take = (63 - bits_) / 8;
            p_ += take;
            bits_ += 8 * take;
            acc_ &= bits_ >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> bits_);
            return;
        }
        while (bits_ <= 56 && p_ < end_) {
            const std::uint8_t b = reversed_ ? kReversedBits[*p_] : *p_;
            ++p_;
            acc_ |= std::uint64_t{b} << (56 - bits_);
            bits_ += 8;
        }
    }

    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool reversed_ = false;
    std::uint64_t acc_ = 0; // unread bits, MSB aligned; bits below bits_ are zero
    unsigned bits_ = 0;     // valid bits in acc_
    std::uint64_t left_ = 0; // unread bits of the strip, acc_ included
};

#undef QZIC_BITS_INLINE

} // namespace wk::qzic::tiff::fax
