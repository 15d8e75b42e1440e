/*
 * Finds quoted attribute values in a tag's text and remembers, per name, which stretch earlier
 * searches covered. Find and the quote searches of NextOf both answer from that record where they
 * can, so repeated lookups do not scan the same text again.
 */
#include "formats/svg/svg_size.h"

namespace wk::qzic {

std::size_t SvgAttributeReader::NextOf::From(std::size_t from) noexcept {
    // No character of the set lies between from_ and found_, so a start in that range has the same
    // answer. With found_ at npos this covers the rest of the text.
    if (from_ != std::string_view::npos && from >= from_ && from <= found_) return found_;
    from_ = from;
    found_ = text_.find_first_of(set_, from);
    return found_;
}

std::optional<SvgAttribute> SvgAttributeReader::Find(std::size_t position, std::string_view name) {
    if (name.empty()) return std::nullopt;
    Lookup* lookup = nullptr;
    for (Lookup& known : lookups_)
        if (known.name == name) lookup = &known;
    if (!lookup) lookup = &lookups_.emplace_back(tag_, name);
    if (lookup->done && position >= lookup->from && position <= lookup->stop) return lookup->result;

    // Every position passed here repeats the name's first character, so a lookup from any of
    // them ends where this one does.
    std::size_t at = position;
    while (at < tag_.size() && tag_.compare(at, name.size(), name) != 0 && tag_[at] == name.front()) ++at;

    std::optional<SvgAttribute> result;
    if (at < tag_.size() && tag_.compare(at, name.size(), name) == 0) {
        const std::size_t open = lookup->anyQuote.From(at + name.size());
        if (open != std::string_view::npos) {
            // A value runs to the kind of quote that opened it, so "it's" keeps its apostrophe.
            NextOf& closing = tag_[open] == '"' ? lookup->doubleQuote : lookup->singleQuote;
            const std::size_t close = closing.From(open + 1);
            if (close != std::string_view::npos) result = SvgAttribute{tag_.substr(open + 1, close - open - 1), close};
        }
    }
    lookup->done = true;
    lookup->from = position;
    lookup->stop = at;
    lookup->result = result;
    return result;
}

} // namespace wk::qzic
