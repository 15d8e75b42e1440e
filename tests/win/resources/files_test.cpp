// Reading and writing whole files: folders made on the way, the code each failure raises, EnsureDirectory
// on nested folders and on a file, and the exact reads and writes.
#include <gtest/gtest.h>

#include "base/exception.h"
#include "tests/win/support/code_of.h"
#include "win/resources/files.h"
#include "win/resources/global_buffer.h"
#include "win/resources/owners.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

namespace wk::qzic::test {
namespace {

// A fresh folder under the temporary directory, removed with its contents afterwards.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        ::GetTempPathW(MAX_PATH, base);
        // GetTempPathW ends its result with a backslash, so none is added. The process id and tick
        // count keep test programs running side by side apart.
        path_ = std::wstring(base) + L"qzic-files-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(::GetTickCount64());
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    // The error_code overload reports failure without throwing, so a file still held open does not
    // raise an exception out of a destructor. Handles have to be declared after the TempFolder, so
    // that they close first.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    WriteFileByName(bytes.data(), bytes.size(), path.c_str());
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

TEST(Files, WriteCreatesMissingFoldersThenReadsBack) {
    TempFolder temp;
    const std::wstring file = temp / L"a\\b\\c.png";
    WriteBytes(file, "picture bytes");
    EXPECT_TRUE(Attributes(temp / L"a") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(Attributes(temp / L"a\\b") & FILE_ATTRIBUTE_DIRECTORY);
    ByteBlock block;
    ReadFileByName(file.c_str(), block);
    ASSERT_EQ(block.size(), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 13), "picture bytes");
    EXPECT_TRUE(FileIsReadable(file.c_str()));
}

TEST(Files, EachFailureRaisesItsCode) {
    TempFolder temp;
    WriteBytes(temp / L"empty", "");
    WriteBytes(temp / L"plain", "x");
    ByteBlock block;
    struct Case { const char* what; std::function<void()> action; std::uint32_t code; };
    // The lambdas hold references and run only in the loop below, so temp, block and the two files
    // must exist until then.
    const Case cases[] = {
        {"missing file", [&] { ReadFileByName((temp / L"none").c_str(), block); }, 0x04030001},
        {"empty file", [&] { ReadFileByName((temp / L"empty").c_str(), block); }, 0x04030006},
        {"empty name", [&] { WriteFileByName("x", 1, L""); }, 0x03030802},
        {"folder part is a file", [&] { WriteBytes(temp / L"plain\\sub\\f.bin", "x"); }, 0x04030803},
        {"target is a folder", [&] { WriteBytes(temp.path(), "x"); }, 0x04030002},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.what;
    EXPECT_FALSE(FileIsReadable((temp / L"none").c_str()));
}

TEST(Files, EnsureDirectoryOnNestedFoldersAndOnAFile) {
    TempFolder temp;
    EXPECT_TRUE(EnsureDirectory((temp / L"x/y\\z").c_str()));
    EXPECT_TRUE(Attributes(temp / L"x\\y\\z") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(EnsureDirectory((temp / L"x").c_str())); // already there
    WriteBytes(temp / L"file", "x");
    // A file in the way gives false here, while WriteFileByName raises 0x04030803 for the same
    // obstacle.
    EXPECT_FALSE(EnsureDirectory((temp / L"file\\below").c_str()));
    EXPECT_FALSE(EnsureDirectory(L""));
}

// Opens only an existing file, positioned at its start. A failed open gives INVALID_HANDLE_VALUE,
// which leaves the UniqueFile empty.
UniqueFile OpenRead(const std::wstring& path) {
    return UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(Files, ReadExactShortReadSucceedsOnlyWhenCounted) {
    TempFolder temp;
    WriteBytes(temp / L"short", "12345");
    char buffer[16]{};
    // No read into this buffer could count 99 bytes, so the 5 below shows that the count was
    // written.
    std::uint64_t counted = 99;
    {
        UniqueFile file = OpenRead(temp / L"short");
        // Passing the counter turns a short read into success: 16 bytes are asked for, 5 arrive,
        // and the caller has to look at the count.
        EXPECT_TRUE(ReadExact(file.get(), buffer, sizeof buffer, 0x04030003, &counted));
        EXPECT_EQ(counted, 5u);
        EXPECT_EQ(std::string(buffer, 5), "12345");
    }
    {
        UniqueFile file = OpenRead(temp / L"short");
        EXPECT_EQ(CodeOf([&] { ReadExact(file.get(), buffer, sizeof buffer, 0x04030003); }), 0x04030003u);
    }
    {
        // Each block opens the file again because a read moves the file position to the end.
        UniqueFile file = OpenRead(temp / L"short");
        // A code of 0 asks for false instead of an exception.
        EXPECT_FALSE(ReadExact(file.get(), buffer, sizeof buffer, 0));
        // Nothing is requested, so the null buffer and the position at the end of the file do not
        // matter.
        EXPECT_TRUE(ReadExact(file.get(), nullptr, 0, 0x04030003));
        EXPECT_FALSE(ReadExact(INVALID_HANDLE_VALUE, buffer, 1, 0));
        EXPECT_FALSE(ReadExact(file.get(), nullptr, 1, 0));
    }
}

TEST(Files, WriteExactFailsOnReadOnlyHandle) {
    TempFolder temp;
    WriteBytes(temp / L"f", "abc");
    UniqueFile file = OpenRead(temp / L"f");
    // OpenRead asks for read access only, so Windows refuses the write. The nonzero code is
    // raised, and with 0 the same refusal returns false.
    EXPECT_EQ(CodeOf([&] { WriteExact(file.get(), "x", 1, 0x04030004); }), 0x04030004u);
    EXPECT_FALSE(WriteExact(file.get(), "x", 1, 0));
}

} // namespace
} // namespace wk::qzic::test
