/*
 * Hands the control's content out to the host: as a transfer block in memory or in a file, or as
 * the picture's source. The size and save messages build the block with the same function, and
 * each handler runs inside GuardedHandler with its own pair of error codes and 0 as the failure
 * result. A block is complete before a byte of it is written.
 */
#include "control/block_messages.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "win/resources/files.h"
#include "win/resources/global_buffer.h"
#include "win/resources/readable_span.h"
#include "win/metafile/gdi_bits.h"
#include "control/block_writer.h"
#include "image/format_key.h"

#include <cstring>

namespace wk::qzic {

namespace {


} // namespace

// Builds the whole block just to measure it, so it costs as much as saving. The answer fits a
// later 2024 only with the same flags and an unchanged picture.
LRESULT OnBlockSize(ImageControl& control, WPARAM flags, LPARAM) {
    return GuardedHandler(control, codes::BlockSizeMemory, codes::BlockSizeFailure, LRESULT{0}, [&] {
        return static_cast<LRESULT>(BuildTransferBlock(control, static_cast<std::uint32_t>(flags), BlockTarget::Memory).size());
    });
}

LRESULT OnSaveBlock(ImageControl& control, WPARAM flags, LPARAM destination) {
    return GuardedHandler(control, codes::BlockSaveMemory, codes::BlockSaveFailure, LRESULT{0}, [&] {
        auto* target = reinterpret_cast<std::uint8_t*>(destination);
        if (!target) ThrowError(codes::NoDestination);
        const auto block = BuildTransferBlock(control, static_cast<std::uint32_t>(flags), BlockTarget::Memory);
        // Checked before the copy, so a destination that is too small gets no partial block.
        if (WritableSpan(target) < block.size()) ThrowError(codes::NoDestination);
        std::memcpy(target, block.data(), block.size());
        // The address just past the block, where the host can go on writing.
        return reinterpret_cast<LRESULT>(target + block.size());
    });
}

LRESULT OnSaveBlockFile(ImageControl& control, WPARAM file, LPARAM flags) {
    return GuardedHandler(control, codes::BlockSaveFileMemory, codes::BlockSaveFileFailure, LRESULT{0}, [&] {
        // Only the low 16 bits of the flags count here: 0x12345 is taken as 0x2345.
        const auto block =
            BuildTransferBlock(control, static_cast<std::uint32_t>(flags) & 0xFFFF, BlockTarget::File);
        WriteExact(reinterpret_cast<HANDLE>(file), block.data(), block.size(), codes::FileWrite);
        return LRESULT{1};
    });
}

// With a buffer it copies the file name; with a null buffer it returns a global memory handle to
// the source bytes and ignores the capacity.
LRESULT OnGetSource(ImageControl& control, WPARAM capacity, LPARAM buffer) {
    return GuardedHandler(control, codes::SourceMemory, codes::SourceFailure, LRESULT{0}, [&]() -> LRESULT {
        const ImageContent& image = control.image;
        auto* text = reinterpret_cast<wchar_t*>(buffer);
        if (text && capacity) {
            // A buffer shorter than its stated capacity is what a direct write would have faulted on.
            if (WritableSpan(text) < capacity * sizeof(wchar_t)) ThrowError(codes::HardwareFault);
            text[0] = L'\0';
            // The capacity must also cover the NUL: a name of 10 characters needs 11. A longer
            // name is not cut; the host gets an empty string and 0.
            if (image.fileName().empty() || image.fileName().size() >= capacity) return 0;
            std::memcpy(text, image.fileName().c_str(), (image.fileName().size() + 1) * sizeof(wchar_t));
            return static_cast<LRESULT>(image.fileName().size());
        }
        if (text) return 0;
        if (!image.fileName().empty()) {
            try {
                ByteBlock bytes;
                ReadFileByName(image.fileName().c_str(), bytes);
                GlobalBuffer out;
                out.Allocate(bytes.size(), GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE);
                std::memcpy(out.Lock(true), bytes.data(), bytes.size());
                // Detach gives up the buffer's hold, so the handle outlives this call and is the
                // host's to free.
                return reinterpret_cast<LRESULT>(out.Detach());
            } catch (const wk::exception&) {
                return 0; // a file that cannot be read gives no block and no report
            }
        }
        // Without a file name only a metafile held in memory can serve as source; for other
        // pictures the answer is 0.
        GlobalBuffer out;
        if (image.vector().vectorKey.format == FormatWmf && image.vector().wmf) WmfBitsInto(image.vector().wmf.get(), out);
        else if (image.vector().vectorKey.format == FormatEmf && image.vector().emf) EmfBitsInto(image.vector().emf.get(), out);
        else return 0;
        return reinterpret_cast<LRESULT>(out.Detach());
    });
}


} // namespace wk::qzic
