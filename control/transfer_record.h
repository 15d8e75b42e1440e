#pragma once
// The last prepared result of a save request, kept so that a copy-out can hand it over.
#include "win/resources/global_buffer.h"
#include "exchange/data_items.h"
#include "image/codec_info.h"
#include "image/picture_transfer.h"

#include <memory>
#include <string>

namespace wk::qzic {

struct TransferRecord {
    CodecInfo codec;       // the save codec the result was made with
    bool ownBytes = false; // the result is the picture's own bytes, which need no codec
    std::wstring fileName; // by reference: the file the block names
    ByteBlock encoded;     // embedded: the encoded picture
    std::shared_ptr<DataTransferDataItem> group; // the data-transfer group, when asked for

    void Reset() {
        codec.Clear();
        ownBytes = false;
        fileName.clear();
        encoded.Clear();
        group.reset();
    }
};

// What a TransferBlock of the prepared result is written from.
inline TransferContent ContentOf(const TransferRecord& record) noexcept {
    return TransferContentOf(record.encoded, record.fileName, record.codec, record.ownBytes, record.group.get());
}

} // namespace wk::qzic
