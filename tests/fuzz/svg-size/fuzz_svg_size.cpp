// Start-tag extraction and sizing over arbitrary documents: a found tag is framed as
// "<svg " ... ">", sizing a document equals sizing its tag, and the attribute reader agrees
// with plain searches.
#include <cstdlib>
#include <vector>

#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/native/svg/attribute_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic;
    const std::vector<std::uint8_t> copy(data, data + size);
    const std::string tag = ExtractSvgStartTag(copy);
    if (!tag.empty() && (tag.rfind("<svg ", 0) != 0 || tag.back() != '>' || tag.find('>') != tag.size() - 1))
        std::abort();
    const SvgSize document = MeasureSvgDocument(copy);
    const SvgSize direct = MeasureSvgStartTag(tag);
    if (document.width != direct.width || document.height != direct.height) std::abort();
    // The raw bytes as a tag: sized without fault, and every lookup as the plain search finds it.
    const std::string_view raw(reinterpret_cast<const char*>(copy.data()), copy.size());
    MeasureSvgStartTag(raw);
    if (raw.size() <= 256 && !test::ReaderAgreesWithReference(raw)) std::abort();
    return 0;
}
