#pragma once
// The bridge from a control's picture and save result to the portable transfer formats.
#include <memory>
#include <string>

#include "exchange/transfer_block.h"
#include "image/codec_info.h"
#include "image/image_content.h"

namespace wk::qzic {

// The head record of the picture: bounds, units per inch and metafile picture; the record size
// stays 0, so heads the control builds are not applied when they come back.
HeadRecord HeadRecordOf(const ImageContent& image) noexcept;

// Head, file name and the codec's first extension without its dot.
std::shared_ptr<DataTransferDataItem> BuildTransferGroup(const ImageContent& image, const std::wstring& fileName,
                                                        const CodecInfo& codec);

// What a TransferBlock is written from: the encoded bytes (by value) or the file name (by
// reference), described by `codec`, or the picture's own bytes, which need no codec; `group`
// may be null.
TransferContent TransferContentOf(const ByteBlock& encoded, const std::wstring& fileName, const CodecInfo& codec,
                                  bool ownBytes, const DataTransferDataItem* group) noexcept;

} // namespace wk::qzic
