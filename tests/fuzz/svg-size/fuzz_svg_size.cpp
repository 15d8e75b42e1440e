// Start-tag extraction and sizing over arbitrary documents: a found tag is framed as
// "<svg " ... ">", and sizing a document equals sizing its tag.
#include <cstdlib>
#include <vector>

#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wk::qzic;
    const std::vector<std::uint8_t> copy(data, data + size);
    const std::string tag = ExtractSvgStartTag(copy);
    if (!tag.empty() && (tag.rfind("<svg ", 0) != 0 || tag.back() != '>' || tag.find('>') != tag.size() - 1))
        std::abort();
    const SvgSize document = MeasureSvgDocument(copy);
    const SvgSize direct = MeasureSvgStartTag(tag);
    if (document.width != direct.width || document.height != direct.height) std::abort();
    // The attribute values alone, as if each were a whole tag.
    MeasureSvgStartTag(std::string_view(reinterpret_cast<const char*>(copy.data()), copy.size()));
    return 0;
}
