// The one table of error codes: every row a well-formed code of this library with a name and a
// meaning, each code and each name once, and the named constants the code uses taken from it.
#include <gtest/gtest.h>

#include "base/error_codes.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace wk::qzic {
namespace {

constexpr std::uint32_t Categories[] = {0x01, 0x02, 0x03, 0x04, 0x06, 0x0A, 0x0B, 0x0C};

TEST(ErrorCodeTable, EveryRowIsACodeOfThisLibrary) {
    for (const ErrorCodeRow& row : ErrorCodeTable) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((row.code >> 16) & 0xFF, 0x03u) << "module byte";
        const std::uint32_t category = row.code >> 24;
        EXPECT_NE(std::find(std::begin(Categories), std::end(Categories), category), std::end(Categories));
        EXPECT_GT(std::string(row.name).size(), 0u);
        EXPECT_GT(std::string(row.meaning).size(), 10u) << "a meaning a reader can use";
    }
}

TEST(ErrorCodeTable, EachCodeAndNameOnce) {
    std::set<std::uint32_t> codes;
    std::set<std::string> names;
    for (const ErrorCodeRow& row : ErrorCodeTable) {
        EXPECT_TRUE(codes.insert(row.code).second) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
}

// A few constants against the values the host sees, so that a row cannot drift by renaming.
TEST(ErrorCodeTable, ConstantsAreTheRowsValues) {
    EXPECT_EQ(codes::NoImageData, 0x03030007u);
    EXPECT_EQ(codes::HardwareFault, 0x03030010u);
    EXPECT_EQ(codes::NoEncoder, 0x03030500u);
    EXPECT_EQ(codes::LoadBadRequest, 0x0A030905u);
    EXPECT_EQ(codes::NotSupported, 0x0B031400u);
    EXPECT_EQ(codes::GraphicsObject, 0x01030804u);
}

} // namespace
} // namespace wk::qzic
