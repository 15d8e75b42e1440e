/*
 * Merges the fixed format rows with the codecs that the Windows Imaging Component enumerates, and
 * finds which codec reads or writes a picture. A list holds the built-in rows first, then the
 * visible installed codecs, then the hidden ones; positions are index plus one and are given out
 * only when the order is final. The lookups ask the built-in table first and build a list only
 * when it has no answer, because a build enumerates the machine's components again. A build that
 * cannot finish leaves an empty list, which the searches treat as nothing found.
 */
#include "image/codec_lists.h"
#include "image/image_fields.h"

#include "image/image_content.h"
#include "image/format_table.h"
#include "image/image_content.h"
#include "image/wic_session.h"

#include <algorithm>
#include <string>

namespace wk::qzic {

namespace {

// Decides which component type is enumerated, which interface is queried, and how strict Place is
// about missing names.
enum class CodecKind { Decoder, Encoder };

// IWICBitmapCodecInfo's string getters: ask for the length, then fetch.
template <typename Getter>
std::wstring ReadString(Getter getter) {
    UINT length = 0;
    // A failed call and an absent text both end as an empty string, so Place sees a codec without
    // a readable name as nameless.
    if (FAILED(getter(0, nullptr, &length)) || length == 0) return {};
    // The buffer has at least 256 characters, and the text is then cut at its first null. A
    // reported length of 5 for ".bmp", terminator included, gives 256 characters that shrink to 4.
    std::wstring text(std::max<UINT>(length, 256), L'\0');
    if (FAILED(getter(static_cast<UINT>(text.size()), text.data(), &length))) return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// Reads one installed codec; false when it cannot tell who it is.
bool ReadCodec(IWICBitmapCodecInfo* codec, CodecKind kind, bool withMime, CodecInfo& entry) {
    // Place matches on these three ids, so a codec that cannot supply them all is rejected.
    // Missing strings are tolerated.
    if (FAILED(codec->GetCLSID(&entry.classId)) || FAILED(codec->GetContainerFormat(&entry.container)) ||
        FAILED(codec->GetVendorGUID(&entry.vendor)))
        return false;
    entry.name = ReadString([&](UINT n, WCHAR* b, UINT* a) { return codec->GetFriendlyName(n, b, a); });
    entry.extensions =
        SplitList(ReadString([&](UINT n, WCHAR* b, UINT* a) { return codec->GetFileExtensions(n, b, a); }), true);
    if (withMime) {
        const std::wstring mime = ReadString([&](UINT n, WCHAR* b, UINT* a) { return codec->GetMimeTypes(n, b, a); });
        if (!mime.empty()) entry.mimeTypes = SplitList(mime, false);
    }
    // Decoders are not asked and keep lossless at 0; an encoder whose query fails keeps 0 too.
    if (kind == CodecKind::Encoder) {
        BOOL lossless = FALSE;
        if (SUCCEEDED(codec->DoesSupportLossless(&lossless)) && lossless) entry.lossless = 1;
    }
    return true;
}

// Places one installed codec into the list, after the built-in rows and the visible codecs
// found before it.
void Place(CodecList& list, CodecInfo entry, CodecKind kind, std::size_t& insertAt) {
    // The same class id means the same codec. A table row is only marked as installed and keeps
    // its own name and extensions; its MIME types are replaced only when the codec supplied some,
    // so a build without MIME types does not erase them. A class seen twice adds nothing.
    for (CodecInfo& existing : list) {
        if (existing.classId != entry.classId) continue;
        if (existing.origin == CodecOrigin::Table) {
            existing.origin = CodecOrigin::TableAndInstalled;
            if (!entry.mimeTypes.empty()) existing.mimeTypes = std::move(entry.mimeTypes);
        }
        return;
    }
    // A decoder is hidden only when both name and extensions are missing, an encoder when either
    // is. A codec with a name but no extensions is thus visible as a decoder and hidden as an
    // encoder.
    const bool nameless = kind == CodecKind::Decoder ? entry.name.empty() && entry.extensions.empty()
                                                     : entry.name.empty() || entry.extensions.empty();
    if (nameless) {
        entry.origin = CodecOrigin::Hidden;
        entry.key.position = 0;
    }
    const auto sameContainer = [&](const CodecInfo& e) { return e.container == entry.container; };
    // A codec for a container already in the list takes over that format's key, so another
    // vendor's decoder for a built-in format still counts as that format.
    if (const auto first = std::find_if(list.begin(), list.end(), sameContainer); first != list.end()) {
        entry.key = first->key;
        const auto twin = std::find_if(list.begin(), list.end(),
                                       [&](const CodecInfo& e) { return sameContainer(e) && e.vendor == entry.vendor; });
        // Same container and same vendor is treated as a duplicate and hidden. The position comes
        // from this twin, which need not be the first entry with the container.
        if (twin != list.end()) {
            entry.origin = CodecOrigin::Hidden;
            entry.key.position = twin->key.position;
            list.push_back(std::move(entry));
            return;
        }
    }
    // Hidden entries go to the very end, so insertAt keeps pointing just behind the visible ones.
    // With 10 rows, a visible codec lands at index 10 and insertAt becomes 11; after a hidden one
    // is appended, the next visible codec still goes to 11, in front of it.
    if (entry.origin == CodecOrigin::Hidden) {
        list.push_back(std::move(entry));
    } else {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        ++insertAt;
    }
}

// Enumerates the installed codecs of one kind into a list that already holds the built-in rows.
bool AddInstalledCodecs(CodecList& list, CodecKind kind, bool withMime) {
    // Declared before the interface pointers, so it is destroyed after them.
    WicSession wic;
    if (!wic.factory()) return false;
    ComPtr<IEnumUnknown> components;
    const DWORD type = kind == CodecKind::Decoder ? WICDecoder : WICEncoder;
    // The refresh option makes the component factory read the registry again, so codecs installed
    // meanwhile are found.
    if (FAILED(wic.factory()->CreateComponentEnumerator(type, WICComponentEnumerateRefresh, components.put())) ||
        !components)
        return false;
    std::size_t insertAt = list.size();
    for (;;) {
        ComPtr<IUnknown> component;
        ULONG fetched = 0;
        // S_FALSE marks the end. An error also stops the loop, and the codecs placed so far are
        // kept.
        if (components->Next(1, component.put(), &fetched) != S_OK) break;
        ComPtr<IWICBitmapCodecInfo> codec;
        const HRESULT hr = kind == CodecKind::Decoder
                               ? component->QueryInterface(IID_IWICBitmapDecoderInfo, codec.put_void())
                               : component->QueryInterface(IID_IWICBitmapEncoderInfo, codec.put_void());
        // One unusable component is skipped and does not fail the whole list.
        if (FAILED(hr)) continue;
        CodecInfo entry;
        if (!ReadCodec(codec.get(), kind, withMime, entry)) continue;
        Place(list, std::move(entry), kind, insertAt);
    }
    return true;
}

// Hidden entries keep their place and position, so this can be smaller than list.size(); it is no
// upper bound for positions.
std::uint32_t VisibleCount(const CodecList& list) {
    return static_cast<std::uint32_t>(std::count_if(list.begin(), list.end(), [](const CodecInfo& e) { return e.Visible(); }));
}

std::uint32_t Fail(CodecList& list) noexcept {
    list.clear();
    return 0;
}

} // namespace

std::uint32_t BuildDecoderList(CodecList& list, bool withMime) noexcept {
    try {
        list.clear();
        for (std::uint32_t n = 1; n <= BuiltInFormatCount; ++n) list.push_back(DecoderDescriptor(n));
        if (!AddInstalledCodecs(list, CodecKind::Decoder, withMime)) return Fail(list);
        // Numbering has to wait until here because Place inserts in the middle. Entries that are
        // still without a format get FormatCodecOnly and their position: one at index 12 becomes
        // {FormatCodecOnly, 13}. Two such codecs sharing a container each get their own key, since
        // the second copied an empty one.
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].position = static_cast<std::uint32_t>(i + 1);
            if (list[i].key.format == NoFormat) list[i].key = {FormatCodecOnly, list[i].position};
        }
        return VisibleCount(list);
    } catch (...) {
        return Fail(list);
    }
}

std::uint32_t BuildEncoderList(CodecList& list, bool withMime, bool withSvg) noexcept {
    try {
        list.clear();
        for (std::uint32_t a = 1; a <= ExportFormatCount; ++a) {
            CodecInfo row;
            if (!EncoderDescriptor(a, false, row)) return Fail(list);
            list.push_back(std::move(row));
        }
        if (!AddInstalledCodecs(list, CodecKind::Encoder, withMime)) return Fail(list);
        // The SVG row goes directly behind the export rows and before numbering, so it has
        // position ExportFormatCount + 1 and pushes each installed codec back by one. Positions
        // from lists built with and without SVG therefore differ.
        if (withSvg) list.insert(list.begin() + ExportFormatCount, SvgEncoderDescriptor(0));
        for (std::size_t i = 0; i < list.size(); ++i) list[i].position = static_cast<std::uint32_t>(i + 1);
        return VisibleCount(list);
    } catch (...) {
        return Fail(list);
    }
}

FormatKey DecoderByContainer(const GUID& container, CodecInfo& out) {
    if (const std::uint32_t n = FormatOfContainer(container)) {
        out = DecoderDescriptor(n);
        return FormatKey::BuiltIn(n);
    }
    CodecList list;
    BuildDecoderList(list, true);
    // Hidden entries are searched too, but come last, so a visible codec for the container wins.
    for (const CodecInfo& entry : list) {
        if (entry.container == container) {
            out = entry;
            return entry.key;
        }
    }
    out.Clear();
    return {};
}

FormatKey DecoderOfDecoder(IWICBitmapDecoder* decoder, CodecInfo& out) {
    ComPtr<IWICBitmapDecoderInfo> info;
    GUID classId{};
    // The class id is tried first because several decoders can share one container. The container
    // decides only when the class cannot be read or is not listed.
    if (SUCCEEDED(decoder->GetDecoderInfo(info.put())) && info && SUCCEEDED(info->GetCLSID(&classId))) {
        if (const std::uint32_t n = FormatOfDecoderClass(classId)) {
            out = DecoderDescriptor(n);
            return FormatKey::BuiltIn(n);
        }
        CodecList list;
        BuildDecoderList(list, true);
        for (const CodecInfo& entry : list) {
            if (entry.classId == classId) {
                out = entry;
                return entry.key;
            }
        }
    }
    GUID container{};
    if (SUCCEEDED(decoder->GetContainerFormat(&container))) return DecoderByContainer(container, out);
    out.Clear();
    return {};
}

bool EncoderForDecoder(const CodecInfo& decoder, CodecInfo& out) {
    if (IsBuiltInFormat(decoder.key.format)) {
        const std::uint32_t exportNumber = ExportNumberOf(decoder.key.format);
        // A built-in format without an export number ends the search here; installed encoders are
        // not consulted for it.
        if (exportNumber == NoExportNumber) return false;
        if (EncoderDescriptor(exportNumber, false, out)) return true;
    }
    CodecList list;
    BuildEncoderList(list, true, true);
    const CodecInfo* sameContainer = nullptr;
    // An encoder from the decoder's vendor wins at once; otherwise the first one with the same
    // container is used. `out` is not written when neither exists.
    for (const CodecInfo& entry : list) {
        if (entry.container != decoder.container) continue;
        if (entry.vendor == decoder.vendor) {
            out = entry;
            return true;
        }
        if (!sameContainer) sameContainer = &entry;
    }
    if (!sameContainer) return false;
    out = *sameContainer;
    return true;
}

void SelectImageFormat(ImageContent& image, FormatKey key) {
    CodecInfo& current = Fields(image).currentCodec;
    if (key.format == NoFormat && key.position == 0) {
        SetImageFormat(image, {});
        return;
    }
    // A bare position within the built-in range equals the format number, because the decoder list
    // starts with those rows in order. No format with position 3 therefore selects format 3.
    if (key.format == NoFormat && IsBuiltInFormat(key.position)) key = FormatKey::BuiltIn(key.position);
    if (IsBuiltInFormat(key.format)) {
        current = DecoderDescriptor(key.format);
        SetImageFormat(image, FormatKey::BuiltIn(key.format));
        return;
    }
    // When the build fails or nothing matches, the codec stays cleared and the empty key is what
    // the image gets.
    current.Clear();
    CodecList list;
    FormatKey resolved{};
    if (BuildDecoderList(list, true) != 0) {
        const std::uint32_t n = key.format, p = key.position;
        if (n != NoFormat) {
            if (p != 0 && p <= list.size() && list[p - 1].key == key) {
                current = list[p - 1];
                resolved = key;
            } else {
                // The first entry with the format is taken and the key receives that entry's own
                // position. FormatCodecOnly must match on position as well, since many codecs
                // share it.
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const FormatKey k = list[i].key;
                    if (k.format == n && (n != FormatCodecOnly || k.position == p)) {
                        current = list[i];
                        resolved = {n, static_cast<std::uint32_t>(i + 1)};
                        current.key = resolved;
                        break;
                    }
                }
            }
        } else if (p <= list.size()) {
            // p is at least 1 here, because an entirely empty key returned at the top.
            current = list[p - 1];
            resolved = current.key;
        }
    }
    SetImageFormat(image, resolved);
}

std::uint32_t FilterPositions(ImageContent& image) {
    if (!HoldsImage(image) || Fields(image).imageKey.IsNone()) return 0;
    const CodecInfo& current = Fields(image).currentCodec;
    const std::uint32_t low = current.position & 0xFFFF;
    std::uint32_t high;
    if (current.key.format == FormatSvg) {
        high = FormatSvg;
    } else {
        CodecInfo encoder;
        // Without a matching encoder a save falls back to PNG, whose export number is also its
        // position because the export rows lead the list.
        high = EncoderForDecoder(current, encoder) ? encoder.position : ExportNumberOf(FormatPng);
    }
    // Decoder position 5 and encoder position 3 give 0x00030005.
    return low | (high & 0xFFFF) << 16;
}

} // namespace wk::qzic
