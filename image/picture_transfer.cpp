/*
 * Copies a picture's fields and a codec's description into the records that transfer data is built
 * from. The group builder starts from the head record made here, and it and the content builder
 * take the extension through one helper, so a codec that lists none gives an empty extension on
 * both paths.
 */
#include "image/picture_transfer.h"
#include "image/image_fields.h"

namespace wk::qzic {

namespace {
// The view refers to the codec's own text instead of copying it, so it must not be used after that
// text has gone.
std::wstring_view FirstExtension(const CodecInfo& codec) noexcept {
    return codec.extensions.empty() ? std::wstring_view() : std::wstring_view(codec.extensions.front());
}
} // namespace

HeadRecord HeadRecordOf(const ImageContent& image) noexcept {
    HeadRecord head;
    head.left = Fields(image).vector.bounds.left;
    head.top = Fields(image).vector.bounds.top;
    head.right = Fields(image).vector.bounds.right;
    head.bottom = Fields(image).vector.bounds.bottom;
    head.unitsPerInch = Fields(image).vector.unitsPerInch;
    head.mapMode = Fields(image).picture.mappingMode;
    head.xExt = Fields(image).picture.xExt;
    head.yExt = Fields(image).picture.yExt;
    return head;
}

std::shared_ptr<DataTransferDataItem> BuildTransferGroup(const ImageContent& image, const std::wstring& fileName,
                                                        const CodecInfo& codec) {
    return BuildTransferGroup(HeadRecordOf(image), fileName, FirstExtension(codec));
}

TransferContent TransferContentOf(const ByteBlock& encoded, const std::wstring& fileName, const CodecInfo& codec,
                                  bool ownBytes, const DataTransferDataItem* group) noexcept {
    TransferContent content;
    content.encoded = encoded.bytes();
    content.fileName = fileName;
    content.firstExtension = FirstExtension(codec);
    content.ownBytes = ownBytes;
    content.codecKeyPosition = codec.key.position;
    content.group = group;
    return content;
}

} // namespace wk::qzic
