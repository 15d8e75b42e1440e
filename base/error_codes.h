/*
 * One macro list is expanded twice: into a named constant per entry, which can be passed to
 * ThrowError, and into a row per entry that keeps name, value and meaning together as data. Both
 * come from the same entry, so a constant and its row cannot drift apart, and a new code takes one
 * new line at its place in the list. Each expansion defines a small macro, hands it to the list
 * and undefines it at once. The order of the finished table is then checked while compiling, so
 * the check costs nothing at run time.
 */
#pragma once
// Every error code the library raises, each once: its name, its value and what it means. A code is
// four bytes, most significant first: category (0x01 memory, 0x02 access, 0x03 failure, 0x04 file
// system, 0x06 clipboard, 0x0A argument, 0x0B not supported, 0x0C damaged data), module (0x03,
// this library), area (the operation) and location. GetICErrorCode hands the host the lower three.
// docs/error-codes.md documents the same codes (scripts/check-error-codes compares the two), and
// scripts/check-layers fails on a code written as a number anywhere but here and in the tests.
#include <cstddef>
#include <cstdint>

// X(name, code, meaning), sorted by code.
#define QZIC_ERROR_CODES(X) \
    X(RenderMemory, 0x01030103, "out of memory while rendering a delayed clipboard format") \
    X(CopyMemory, 0x01030105, "out of memory while copying") \
    X(PasteMemory, 0x01030107, "out of memory while pasting") \
    X(LoadFileMemory, 0x01030301, "out of memory while loading a transfer block from a file handle (2026)") \
    X(BlockSaveFileMemory, 0x01030303, "out of memory while saving a transfer block to a file handle (2029)") \
    X(BlockSizeMemory, 0x01030305, "out of memory while measuring a transfer block (2025)") \
    X(BlockSaveMemory, 0x01030308, "out of memory while saving a transfer block into a caller's buffer (2024)") \
    X(BlockLoadMemory, 0x0103030B, "out of memory while loading a transfer block from memory (2027)") \
    X(GraphicsObject, 0x01030804, "a device context, bitmap or metafile context could not be created; thrown bare, it reaches the host as the running operation's failure code") \
    X(DrawMemory, 0x01030901, "out of memory while drawing for the host (1224, 2028)") \
    X(RecordMemory, 0x01030903, "out of memory in message 1628, which only selects its result and never reports") \
    X(LoadRequestMemory, 0x01030906, "out of memory while loading a picture (1626)") \
    X(SaveRequestMemory, 0x01030909, "out of memory while saving a picture (1627)") \
    X(SizeQueryMemory, 0x0103090B, "out of memory while computing the display size (1129)") \
    X(SetStyleMemory, 0x0103090D, "out of memory while withdrawing clipboard offers or redrawing for a new style (1128); the style stays") \
    X(ZoomMemory, 0x0103090F, "out of memory while zooming (2030)") \
    X(KeyMemory, 0x01030911, "out of memory while handling a key (WM_KEYDOWN)") \
    X(MoveMemory, 0x01030913, "out of memory while following a move (WM_MOVE)") \
    X(ScaleQueryMemory, 0x01030915, "out of memory while computing the scale (1131)") \
    X(FilterPosMemory, 0x01030917, "out of memory while looking up the filter positions (1134)") \
    X(GetObjectMemory, 0x01030919, "out of memory while answering WM_GETOBJECT") \
    X(SelectPageMemory, 0x0103091B, "out of memory while showing another page (2142)") \
    X(DecodeMemory, 0x01031001, "the imaging component answered E_OUTOFMEMORY while decoding") \
    X(WicDibSection, 0x0103100E, "the 24-bit DIB section for the decoded pixels could not be created (out of memory)") \
    X(EncodeMemory, 0x01031101, "the imaging component answered E_OUTOFMEMORY while encoding") \
    X(WndProcMemory, 0x01031300, "out of memory in a message without a handler of its own, or while creating the control") \
    X(PaintMemory, 0x01031302, "out of memory while painting") \
    X(SourceMemory, 0x01031304, "out of memory while handing out the picture's source (1624)") \
    X(FrameMemory, 0x01031306, "out of memory while drawing a frame (2033)") \
    X(DecodeAccessDenied, 0x02031003, "the imaging component answered E_ACCESSDENIED while decoding") \
    X(EncodeAccessDenied, 0x02031103, "the imaging component answered E_ACCESSDENIED while encoding") \
    X(NoImageData, 0x03030007, "the source holds no image data (null handle, size 0, a named file that does not exist)") \
    X(UnknownFormat, 0x03030008, "the data is not a picture in a format the control can read") \
    X(HardwareFault, 0x03030010, "a hardware fault (access violation, division by zero, stack overflow) was caught while the control worked") \
    X(RenderFailure, 0x03030104, "rendering a delayed clipboard format failed") \
    X(CopyFailure, 0x03030106, "copying failed") \
    X(PasteFailure, 0x03030108, "pasting failed") \
    X(LoadFileFailure, 0x03030302, "loading a transfer block from a file handle failed (2026)") \
    X(BlockSaveFileFailure, 0x03030304, "saving a transfer block to a file handle failed (2029)") \
    X(BlockSizeFailure, 0x03030306, "the size of a transfer block could not be computed (2025)") \
    X(BlockSaveFailure, 0x03030309, "saving a transfer block into a caller's buffer failed (2024)") \
    X(BlockLoadFailure, 0x0303030C, "loading a transfer block from memory failed (2027)") \
    X(UnknownVectorFormat, 0x03030401, "the picture was taken for a vector format that no loader handles") \
    X(PlaceableWmfUnusable, 0x03030402, "a placeable WMF could not be turned into a metafile") \
    X(PlainWmfUnusable, 0x03030403, "a WMF without placeable header could not be turned into a metafile") \
    X(NoEncoder, 0x03030500, "the encoder for the requested format cannot be prepared (also: qzsvggen.dll, which writes SVG, is missing)") \
    X(NoPreparedReference, 0x03030501, "a copy-out of a reference found no matching prepared reference (prepare again with the same format settings)") \
    X(NoPreparedBytes, 0x03030502, "a copy-out of an embedded picture found no matching prepared bytes (prepare again with the same format settings)") \
    X(NoBitmap, 0x03030504, "the bitmap to record into the device context cannot be decoded") \
    X(BlankPictureFailed, 0x03030505, "the placeholder picture for an empty control cannot be created") \
    X(NothingVisible, 0x03030507, "the clip rectangle leaves nothing of the target rectangle visible") \
    X(KeptEncodingResized, 0x03030508, "a cropped or displayed-size save was asked of a raster picture kept in its own encoding") \
    X(EmfBitsSize, 0x03030600, "the size of an EMF's bits could not be read") \
    X(EmfBitsCopy, 0x03030601, "an EMF's bits could not be copied") \
    X(EmptyFileName, 0x03030802, "the file to write has an empty name") \
    X(DrawFailure, 0x03030902, "drawing for the host failed (1224, 2028)") \
    X(RecordFailure, 0x03030904, "message 1628 failed; it only selects its result and never reports") \
    X(LoadRequestFailure, 0x03030907, "loading a picture failed (1626)") \
    X(SaveRequestFailure, 0x0303090A, "saving a picture failed (1627)") \
    X(SizeQueryFailure, 0x0303090C, "the display size could not be computed (1129)") \
    X(SetStyleFailure, 0x0303090E, "withdrawing clipboard offers or redrawing for a new style failed (1128); the style stays") \
    X(ZoomFailure, 0x03030910, "the window could not be moved or resized for a new zoom (2030)") \
    X(KeyFailure, 0x03030912, "the key command failed (WM_KEYDOWN)") \
    X(MoveFailure, 0x03030914, "following a move failed (WM_MOVE)") \
    X(ScaleQueryFailure, 0x03030916, "the scale could not be computed (1131)") \
    X(FilterPosFailure, 0x03030918, "the filter positions could not be found (1134)") \
    X(GetObjectFailure, 0x0303091A, "the accessibility object could not be made or handed out (WM_GETOBJECT)") \
    X(SelectPageFailure, 0x0303091C, "the page could not be shown (2142); the page shown before stays") \
    X(NothingLoaded, 0x03030C00, "the deferred load loaded nothing (a result, never raised)") \
    X(NoFileName, 0x03030C01, "the control has no file name to load from") \
    X(NoPixelMemory, 0x03030F01, "a bitmap to record has no pixel memory") \
    X(WicNoBytes, 0x03031004, "there are no bytes to decode") \
    X(WicFactory, 0x03031005, "the imaging factory could not be created (COM or the imaging component is missing)") \
    X(WicStream, 0x03031006, "the imaging stream could not be created") \
    X(WicStreamInit, 0x03031007, "the imaging stream could not be initialised from memory") \
    X(WicDecoder, 0x03031008, "no decoder could be created for the picture") \
    X(WicDecoderInit, 0x03031009, "the decoder could not be initialised") \
    X(WicFrameCount, 0x0303100A, "the frame count could not be read") \
    X(WicFrame, 0x0303100B, "frame 0 could not be read") \
    X(WicFrameProperties, 0x0303100C, "the frame's size, resolution or pixel format could not be read") \
    X(WicPixelFormatChanged, 0x0303100D, "the decoder reports another pixel format than at load time") \
    X(WicCopyPixels, 0x0303100F, "the pixels could not be copied out of the frame") \
    X(WicConverter, 0x03031010, "the format converter could not be created") \
    X(WicCannotConvert, 0x03031011, "the frame's pixel format cannot be converted to 24bppBGR") \
    X(WicConverterInit, 0x03031012, "the format converter could not be initialised") \
    X(WicConvertedPixels, 0x03031013, "the converted pixels could not be copied") \
    X(EncodeStream, 0x03031104, "the global-memory stream could not be created") \
    X(EncodeFactory, 0x03031105, "the imaging factory could not be created") \
    X(EncodeBitmap, 0x03031106, "no imaging bitmap could be made from the picture's bitmap") \
    X(EncodeSize, 0x03031107, "the bitmap's size could not be read, or the bitmap is empty") \
    X(EncodeWicStream, 0x03031108, "the imaging stream could not be created") \
    X(EncodeWicStreamInit, 0x03031109, "the imaging stream could not be initialised over the memory stream") \
    X(EncodeCreate, 0x0303110A, "no encoder could be created for the format") \
    X(EncodeInit, 0x0303110B, "the encoder could not be initialised") \
    X(EncodeFrame, 0x0303110C, "the frame to encode could not be created") \
    X(EncodeOptions, 0x0303110D, "the encoder options could not be written, or the frame not initialised") \
    X(EncodeFrameFormat, 0x0303110E, "the frame's size, pixel format or resolution could not be set") \
    X(EncodePixels, 0x0303110F, "the pixels could not be written") \
    X(EncodeFrameCommit, 0x03031110, "the frame could not be committed") \
    X(EncodeCommit, 0x03031111, "the encoder could not be committed") \
    X(EncodeStreamCommit, 0x03031112, "the memory stream could not be committed") \
    X(EncodeStreamSize, 0x03031113, "the encoded size could not be read, or nothing was written") \
    X(EncodeStreamMemory, 0x03031114, "the encoded bytes could not be taken from the stream") \
    X(WmfBitsSize, 0x03031200, "the size of a WMF's bits could not be read") \
    X(WmfBitsCopy, 0x03031201, "a WMF's bits could not be copied") \
    X(WndProcFailure, 0x03031301, "a message without a handler of its own failed") \
    X(PaintFailure, 0x03031303, "painting failed (also: a device context or bitmap could not be created)") \
    X(SourceFailure, 0x03031305, "the picture's source could not be handed out (1624)") \
    X(FrameFailure, 0x03031307, "drawing a frame failed (2033)") \
    X(FileOpenRead, 0x04030001, "the file could not be opened for reading") \
    X(FileCreate, 0x04030002, "the file could not be created") \
    X(FileRead, 0x04030003, "reading failed or the file ended early") \
    X(FileWrite, 0x04030004, "writing failed or wrote fewer bytes than asked") \
    X(FilePosition, 0x04030005, "the file position could not be read or set") \
    X(FileSize, 0x04030006, "the file size could not be read, or the file is empty") \
    X(FolderCreate, 0x04030803, "the folder of the file to write could not be created") \
    X(ClipboardOpenFailure, 0x06030100, "the clipboard could not be opened") \
    X(NoClipboardData, 0x06030101, "the clipboard returned no data for the format chosen for the paste") \
    X(UnusableData, 0x06030102, "the data of the chosen clipboard format cannot be used (for example a CF_DIB of 16 bytes or less)") \
    X(NoDestination, 0x0A030307, "message 2024 names no destination buffer") \
    X(NoBlock, 0x0A03030A, "message 2027 names no readable transfer block") \
    X(BufferTooSmall, 0x0A030503, "the host buffer is smaller than the prepared result") \
    X(NoMetafileTarget, 0x0A030506, "the device-context destination has no valid target rectangle, or the device context is not a metafile device context") \
    X(AllPagesResized, 0x0A030509, "a save of every page was asked to crop, scale or lower the resolution, which it does not do") \
    X(DrawArgumentMissing, 0x0A030900, "no device context or no rectangle was given") \
    X(LoadBadRequest, 0x0A030905, "the load request is missing, shorter than 72 bytes, or its memory form has no data pointer") \
    X(SaveRequestBadRecord, 0x0A030908, "the save request is missing or shorter than 72 bytes") \
    X(PageOutOfRange, 0x0A03091D, "the page asked for is not one of the picture's pages (2142): an index at or past the page count") \
    X(DecodeBadArgument, 0x0A031000, "the imaging component answered E_INVALIDARG while decoding") \
    X(EncodeBadArgument, 0x0A031100, "the imaging component answered E_INVALIDARG while encoding") \
    X(DecodeNotImplemented, 0x0B031002, "the imaging component answered E_NOTIMPL while decoding") \
    X(EncodeNotImplemented, 0x0B031102, "the imaging component answered E_NOTIMPL while encoding") \
    X(NotSupported, 0x0B031400, "the message is reserved and has no function") \
    X(DamagedImage, 0x0C030009, "the imaging component found the picture damaged (WINCODEC_ERR_BADIMAGE, WINCODEC_ERR_BADHEADER)") \
    X(BadVersion, 0x0C03030D, "the transfer block's version is neither 120 nor 220") \
    X(BadHeader, 0x0C03030E, "the transfer block is shorter than its header, or its name length or gap is negative") \
    X(NameTooLong, 0x0C03030F, "the transfer block's name area is longer than the block") \
    X(ItemTooLarge, 0x0C030310, "an item of the transfer block is larger than the rest of the block")

namespace wk::qzic {

namespace codes {
// Turns FileRead, 0x04030003 and its text into a constant codes::FileRead of that value. The text
// is dropped, but the parameter must stay because the list passes three arguments to whatever
// macro it is given. inline lets every source file that includes the header share one definition,
// and constexpr lets the constant serve as a case label or in a static_assert.
#define QZIC_ERROR_CODE_CONSTANT(name, code, meaning) inline constexpr std::uint32_t name = code;
// No semicolon follows because the macro ends each declaration itself. A name used twice in the
// list stops the build here as a redefinition, while a value used twice under two names passes
// here and is caught by the assertion below. Commas inside a meaning do no harm, since they stand
// in a string literal and do not split the arguments. In the list itself a // comment would
// swallow all entries after it, because the backslashes join the lines before comments are
// removed.
QZIC_ERROR_CODES(QZIC_ERROR_CODE_CONSTANT)
#undef QZIC_ERROR_CODE_CONSTANT
} // namespace codes

// A plain aggregate without constructors, so that a braced triple from the list initialises it at
// compile time. The members must keep the order name, code, meaning, because the row macro fills
// them by position. Both pointers refer to string literals, which live as long as the program, so
// a row can be copied freely and nothing is ever released.
struct ErrorCodeRow {
    // The identifier as the list spells it, made by the # operator and without its namespace: the
    // row of codes::FileRead holds "FileRead". Renaming an entry therefore changes this text along
    // with the constant.
    const char* name;
    // The full four bytes, category included. A number cut to its lower three bytes does not equal
    // this field: for FileRead the field is 0x04030003 and the cut number 0x030003, so a search by
    // the short form has to mask the field with 0xFFFFFF first.
    std::uint32_t code;
    // The third argument of the entry, unchanged. Some meanings carry message numbers or advice in
    // brackets, so this is text for a reader and not something to parse.
    const char* meaning;
};

// The array takes its length from the rows, so no count has to be kept in step with the list. Each
// expanded row ends in a comma, and the one left after the last row is allowed in a braced list.
// The braces also guard the width: a literal with a digit too many, above 0xFFFFFFFF, is a
// narrowing error here, whereas the = of the constants would accept it and cut it. A new entry
// shifts the index of every row behind it, so a row should be identified by its code and not by
// its position.
inline constexpr ErrorCodeRow ErrorCodeTable[] = {
#define QZIC_ERROR_CODE_ROW(name, code, meaning) {#name, code, meaning},
    QZIC_ERROR_CODES(QZIC_ERROR_CODE_ROW)
#undef QZIC_ERROR_CODE_ROW
};

// Each code once: the table is sorted by code without repeats.
constexpr bool ErrorCodesSortedAndUnique() noexcept {
    // Starts at 1 because each row is compared with the one before it; dividing the two sizes
    // gives the number of rows. Neighbours are enough, since rising from each row to the next
    // means rising over the whole table, and >= rejects equal codes as well as falling ones. The
    // category is the top byte and decides first: FrameMemory, 0x01031306, may stand before
    // DecodeAccessDenied, 0x02031003, although its lower bytes are larger.
    for (std::size_t i = 1; i < sizeof ErrorCodeTable / sizeof ErrorCodeTable[0]; ++i)
        if (ErrorCodeTable[i - 1].code >= ErrorCodeTable[i].code) return false;
    // Reached only when every step rose strictly, so no two rows hold the same code, however far
    // apart they stand. A table of one row would also end here, as the loop would not run.
    return true;
}
// Evaluated in every source file that includes the header, so a misplaced entry stops the build
// and not a running program. A new code 0x04030007 belongs between FileSize, 0x04030006, and
// FolderCreate, 0x04030803; put after ItemTooLarge, 0x0C030310, it would be smaller than its
// predecessor and fail. The comparison takes whole values, so two codes that differ only in their
// category byte count as different. The message does not name the entry; look at the lines changed
// last.
static_assert(ErrorCodesSortedAndUnique(), "error codes out of order or repeated");

} // namespace wk::qzic
