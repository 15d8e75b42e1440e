#include <algorithm>
#include <cstring>
#include <limits>

#include "exchange/data_items.h"
#include "exchange/ic_format_block.h"

namespace wk::qzic {

namespace {
// The kind-3 item holds exactly four UTF-16 units: three characters of the extension and a NUL.
constexpr std::size_t ExtensionUnits = 3;
} // namespace

std::vector<std::uint8_t> WriteICFormatBlock(const ICFormatContent& content, const CodePage& ansi) {
    const std::wstring name(content.fileName.substr(0, content.fileName.find(L'\0')));
    std::string ansiName = name.empty() ? std::string() : ansi.ToAnsi(name);
    // The name byte count is read back as a signed 16-bit value; a name that does not fit
    // travels in its UTF-16 item alone.
    if (ansiName.size() + 1 > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) ansiName.clear();
    const std::size_t nameBytes = ansiName.empty() ? 0 : ansiName.size() + 1;
    const std::size_t nameArea = nameBytes ? nameBytes + 1 : 0;

    std::wstring extension;
    for (char c : content.defaultExtension.substr(0, ExtensionUnits)) extension.push_back(static_cast<unsigned char>(c));
    extension.resize(ExtensionUnits, L'\0');

    std::vector<const ICDataItem*> items;
    const FileNameDataItem nameItem(name);
    const FileExtensionDataItem extensionItem(extension);
    if (!name.empty()) items.push_back(&nameItem);
    if (!content.defaultExtension.empty()) items.push_back(&extensionItem);

    std::size_t size = ICFormatHeaderSize + nameArea + ItemHeaderSize;
    for (const ICDataItem* item : items) size += item->Serialize(nullptr);

    std::vector<std::uint8_t> block(size, 0);
    std::uint8_t* at = block.data();
    le::Store32(at, ICFormatMagic);
    le::Store32(at + 4, ICFormatHeaderSize);
    le::Store32(at + 8, static_cast<std::uint32_t>(content.scaleA));
    le::Store32(at + 12, static_cast<std::uint32_t>(content.scaleB));
    le::Store32(at + 16, static_cast<std::uint32_t>(content.scaling));
    le::Store16(at + 20, static_cast<std::uint16_t>(nameBytes));
    // Empty containers may hold no pointer, which memcpy must never see, even for 0 bytes.
    if (!content.defaultExtension.empty())
        std::memcpy(at + 22, content.defaultExtension.data(), std::min(content.defaultExtension.size(), ExtensionUnits));
    le::Store32(at + 26, static_cast<std::uint32_t>(size - ICFormatHeaderSize));
    at += ICFormatHeaderSize;
    if (!ansiName.empty()) std::memcpy(at, ansiName.data(), ansiName.size());
    at += nameArea;
    for (const ICDataItem* item : items) at += item->Serialize(at);
    return block; // the end mark is the zero-filled tail
}

} // namespace wk::qzic
