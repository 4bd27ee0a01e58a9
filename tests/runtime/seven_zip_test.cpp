#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/bundle_fixtures.h"
#include "runtime/installer/seven_zip.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(SevenZipArchiveCheck, RefusesWhatIsNotA7zArchive)
{
    TempDir dir;
    write_file(dir / "signature-only.7z", std::string("7z\xBC\xAF\x27\x1C", 6));
    write_file(dir / "tiny.7z", "12345");
    write_file(dir / "page.7z", "<!DOCTYPE html><html>Not found</html>");
    std::filesystem::create_directories(dir / "folder.7z");

    ASSERT_OK(check_7z_archive(dir / "signature-only.7z"));
    ASSERT_ERROR(check_7z_archive(dir / "missing.7z"), "7z 压缩包不存在: " + (dir / "missing.7z").string());
    ASSERT_ERROR(check_7z_archive(dir / "folder.7z"), "7z 压缩包不存在: " + (dir / "folder.7z").string());
    ASSERT_ERROR(check_7z_archive(dir / "tiny.7z"), "压缩包过小或下载不完整（5 字节）");
    ASSERT_ERROR(check_7z_archive(dir / "page.7z"), "文件不是有效的 7z 压缩包（可能下载到了错误页面）");
}

TEST(SevenZipTool, IsLookedForUnderItsNamesInOrder)
{
    TempDir dir;
    EXPECT_FALSE(find_seven_zip_tool_in(dir.path()).has_value());
    write_file(dir / "7zz-x86_64-unknown-linux-gnu", "");
    EXPECT_EQ(find_seven_zip_tool_in(dir.path()), dir / "7zz-x86_64-unknown-linux-gnu");
    write_file(dir / "7zz", "");
    EXPECT_EQ(find_seven_zip_tool_in(dir.path()), dir / "7zz");
}

TEST(SevenZipExtraction, ExtractsIntoANewFolder)
{
    TempDir dir;
    testing::write_fake_environment(dir / "tree");
    write_file(dir / "tree/名前 with blanks.txt", "unicode name");
    testing::make_7z_archive(dir / "tree", dir / "bundle.7z");

    ASSERT_OK(extract_7z_archive(dir / "bundle.7z", dir / "out/deeper"));
    EXPECT_EQ(read_file(dir / "out/deeper/名前 with blanks.txt"), "unicode name");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out/deeper/envs/quorvin-translate/bin/python3"));
    // Extracting again overwrites without asking.
    ASSERT_OK(extract_7z_archive(dir / "bundle.7z", dir / "out/deeper"));
}

TEST(SevenZipExtraction, ToolFailureCarriesItsStandardError)
{
    TempDir dir;
    write_file(dir / "broken.7z", std::string("7z\xBC\xAF\x27\x1C", 6) + "not really an archive");
    auto result = extract_7z_archive(dir / "broken.7z", dir / "out");
    ASSERT_FALSE(result.ok());
    auto prefix = "7z 解压失败: " + (dir / "broken.7z").string() + " -> " + (dir / "out").string() + " (";
    EXPECT_THAT(result.error(), StartsWith(prefix));
    // The tool writes "ERROR: ..." on standard error and its banner on standard output.
    EXPECT_THAT(result.error(), HasSubstr("ERROR"));
    EXPECT_THAT(result.error(), ::testing::Not(HasSubstr("Igor Pavlov")));
}

TEST(SevenZipExtraction, FailureTextAddsTheHintForWriteFailures)
{
    std::filesystem::path temp = "/run/user/1000/quorvin-translate";
    EXPECT_EQ(seven_zip_failure_text("/a.7z", "/out", "exit code 2", temp), "7z 解压失败: /a.7z -> /out (exit code 2)");
    for (auto detail : { "ERROR: Cannot open output file : x", "Access Is Denied", "open: Permission denied",
             "ucrtbase.dll is busy" }) {
        auto text = seven_zip_failure_text("/a.7z", "/out", detail, temp);
        EXPECT_THAT(text, StartsWith(std::string("7z 解压失败: /a.7z -> /out (") + detail + ")\n\n提示："));
        EXPECT_THAT(text, HasSubstr("或手动删除目录 /run/user/1000/quorvin-translate/quorvin-translate 后再次点击「重试下载」。"));
    }
}

} // namespace
} // namespace qv
