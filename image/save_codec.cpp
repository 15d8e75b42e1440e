#include "image/save_codec.h"
#include "image/image_fields.h"

#include "image/image_content.h"
#include "image/codec_lists.h"
#include "image/format_table.h"

namespace wk::qzic {

std::uint32_t SelectSaveCodec(ImageContent& image, std::uint32_t position) {
    CodecInfo& save = Fields(image).saveCodec;
    if (position == 0) {
        save.Clear();
        return 0;
    }
    if (position <= ExportFormatCount) return EncoderDescriptor(position, false, save) ? position : 0;
    CodecList list;
    BuildEncoderList(list, true, true);
    if (list.size() < position) {
        save.Clear();
        return 0;
    }
    save = list[position - 1];
    if (save.key.format == NoFormat) {
        // An encoder whose format no decoder row names yet takes the key of the decoder that
        // reads its container, so that a load of the saved file finds the same format again.
        CodecInfo decoder;
        save.key = DecoderByContainer(save.container, decoder);
    }
    return position;
}

void KeepOwnEncoding(ImageContent& image, const CodecInfo& codec) {
    CodecInfo& save = Fields(image).saveCodec;
    save = codec;
    save.position = 0;
}

} // namespace wk::qzic
