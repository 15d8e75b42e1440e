#pragma once
// The drawing records of a metafile that matter to the comment protocol, one short tag each:
// "C<type> v<variant> <value>" for the control's comments, "C?" for foreign comments, the
// bitmap and text record names, and nothing for state records.
#include <windows.h>

#include <string>
#include <vector>

namespace wk::qzic::test {

std::vector<std::string> PictureRecords(HENHMETAFILE emf);
std::vector<std::string> PictureRecords(HMETAFILE wmf);

} // namespace wk::qzic::test
