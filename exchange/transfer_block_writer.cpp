/*
 * Lays out and writes one transfer block, which carries either the encoded image or the name of
 * the file it refers to. Plan works out the exact size and the converted strings, and both the
 * measuring and the writing call go through it, so they agree on the size. Writing then stores the
 * header and appends the body at an advancing pointer. That pointer is not checked against the
 * target on the way, so each part Plan counts must be matched by one write under the same
 * condition.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "exchange/transfer_block.h"

namespace wk::qzic {

namespace {

// The 24-byte header plus a 16-bit gap field, which is written as 0, so the image bytes follow it
// directly.
constexpr std::size_t ValueOffset = 26;

// The two views borrow their characters, so a Layout must not outlive the strings of the
// TransferContent it was planned from.
struct Layout {
    std::uint64_t size = 0;
    std::string ansiName;   // by reference; empty when the name did not convert
    std::wstring_view name; // up to its first NUL
    std::wstring_view extension;
};

bool ByValue(const TransferContent& content) noexcept { return !content.encoded.empty(); }

std::wstring_view UpToNul(std::wstring_view text) noexcept { return text.substr(0, text.find(L'\0')); }

std::uint64_t StringItemSize(std::wstring_view text) noexcept { return ItemHeaderSize + 2 * (text.size() + 1); }

Layout Plan(const TransferContent& content, TransferVersion version, const CodePage& ansi) {
    Layout plan;
    plan.extension = WithoutDot(content.firstExtension);
    plan.name = UpToNul(content.fileName);
    if (ByValue(content)) {
        plan.size = ValueOffset + content.encoded.size();
    } else if (!plan.name.empty()) {
        plan.ansiName = ansi.ToAnsi(plan.name);
        // The name length field is a signed 16-bit count that readers reject when negative.
        if (plan.ansiName.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) return {};
        // The name, its NUL and one more zero byte: a name of 5 ANSI bytes gives 24 + 6 + 1 = 31.
        // A name that did not convert gives 26, and only version 220 still carries it, in its
        // UTF-16 item.
        plan.size = TransferHeaderSize + (plan.ansiName.size() + 1) + 1;
        if (version == TransferVersion::WithItems) {
            // The additional item header is the end mark that closes the list.
            plan.size += StringItemSize(plan.name) + ItemHeaderSize;
            if (!plan.extension.empty()) plan.size += StringItemSize(plan.extension);
            if (content.group) plan.size += content.group->Serialize(nullptr);
        }
    }
    // The size field is 32 bits wide.
    if (plan.size > std::numeric_limits<std::uint32_t>::max()) plan.size = 0;
    return plan;
}

void WriteHeader(const TransferContent& content, const Layout& plan, TransferVersion version,
                 const CodePage& ansi, std::uint8_t* at) {
    std::memset(at, 0, TransferHeaderSize);
    le::Store16(at + 2, static_cast<std::uint16_t>(version));
    le::Store32(at + 4, static_cast<std::uint32_t>(plan.size));
    le::Store16(at + 8, content.scaling.percentX);
    le::Store16(at + 10, content.scaling.percentY);
    le::Store16(at + 12, content.scaling.twipsWidth);
    le::Store16(at + 14, content.scaling.twipsHeight);
    const std::string extension = ansi.ToAnsi(plan.extension);
    std::memcpy(at + 20, extension.data(), std::min<std::size_t>(extension.size(), 3));
}

} // namespace

std::uint64_t MeasureTransferBlock(const TransferContent& content, TransferVersion version, const CodePage& ansi) {
    return Plan(content, version, ansi).size;
}

std::uint64_t WriteTransferBlock(const TransferContent& content, std::span<std::uint8_t> target,
                                 TransferVersion version, const CodePage& ansi) {
    const Layout plan = Plan(content, version, ansi);
    if (plan.size == 0 || target.size() < plan.size) return 0;
    // Measuring does not look at the codec, so a block with a nonzero measured size can still be
    // refused here, before any byte is written.
    if (!content.ownBytes && content.codecKeyPosition == 0) return 0;

    std::uint8_t* const start = target.data();
    WriteHeader(content, plan, version, ansi, start);
    std::uint8_t* at = start + TransferHeaderSize;
    if (ByValue(content)) {
        le::Store16(at, 0);
        std::memcpy(at + 2, content.encoded.data(), content.encoded.size());
        return plan.size;
    }

    if (plan.ansiName.empty()) {
        *at++ = 0;
    } else {
        le::Store16(start + 16, static_cast<std::uint16_t>(plan.ansiName.size()));
        std::memcpy(at, plan.ansiName.data(), plan.ansiName.size());
        at += plan.ansiName.size();
        *at++ = 0;
    }
    *at++ = 0;
    if (version == TransferVersion::WithItems) {
        at += FileNameDataItem(std::wstring(plan.name)).Serialize(at);
        if (!plan.extension.empty()) at += FileExtensionDataItem(std::wstring(plan.extension)).Serialize(at);
        if (content.group) at += content.group->Serialize(at);
        at += WriteItemHeader(at, {});
    }
    return plan.size;
}

} // namespace wk::qzic
