#pragma once
// The folders that the fixtures of one test executable read and write. Each executable's CMake
// folder gives them (qzic_test_paths in cmake/QzicCommon.cmake writes a source of its own that
// defines them), so that the fixtures are built once, in the support library.
namespace wk::qzic::test {

extern const char* const LoadCorpusRoot;  // the pictures CorpusPath and ReadCorpus find
extern const char* const SaveCorpusRoot;  // the pictures SaveCorpus finds
extern const char* const SaveResultsRoot; // where the save tests leave their results

} // namespace wk::qzic::test
