/*
 * Gathers what the transfer formats need from a picture and a codec, without encoding or decoding
 * anything. HeadRecordOf feeds the group, and the group can then be handed to TransferContentOf.
 */
#include "image/picture_transfer.h"

namespace wk::qzic {

namespace {
// The view points into the codec's own string, so the codec must outlive it; a codec without
// extensions gives an empty view.
std::wstring_view FirstExtension(const CodecInfo& codec) noexcept {
    return codec.extensions.empty() ? std::wstring_view() : std::wstring_view(codec.extensions.front());
}
} // namespace

HeadRecord HeadRecordOf(const ImageContent& image) noexcept {
    HeadRecord head;
    head.left = image.vector.bounds.left;
    head.top = image.vector.bounds.top;
    head.right = image.vector.bounds.right;
    head.bottom = image.vector.bounds.bottom;
    head.unitsPerInch = image.vector.unitsPerInch;
    head.mapMode = image.picture.mappingMode;
    head.xExt = image.picture.xExt;
    head.yExt = image.picture.yExt;
    return head;
}

std::shared_ptr<DataTransferDataItem> BuildTransferGroup(const ImageContent& image, const std::wstring& fileName,
                                                        const CodecInfo& codec) {
    // Calls the overload that takes a head record.
    return BuildTransferGroup(HeadRecordOf(image), fileName, FirstExtension(codec));
}

TransferContent TransferContentOf(const ByteBlock& encoded, const std::wstring& fileName, const CodecInfo& codec,
                                  const DataTransferDataItem* group) noexcept {
    TransferContent content;
    content.encoded = encoded.bytes();
    content.fileName = fileName;
    content.firstExtension = FirstExtension(codec);
    content.codecPosition = codec.position;
    content.codecKeyPosition = codec.key.position;
    // A plain pointer: the caller keeps the group alive while the content is in use.
    content.group = group;
    return content;
}

} // namespace wk::qzic
