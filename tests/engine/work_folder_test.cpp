#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/work_folder.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

using namespace qv;
using namespace qv::testing;
namespace fs = std::filesystem;

TEST(WorkFolder, StoresTheSourceUnderItsExtension)
{
    struct Case {
        std::string file_name;
        std::string stored_name;
    };
    for (auto const& [file_name, stored_name] : { Case { "photo.JPG", "source.JPG" }, Case { "scan", "source.png" },
             Case { ".hidden", "source.png" }, Case { "photo.", "source." }, Case { "a.b.webp", "source.webp" },
             Case { "dir/x.gif", "source.gif" } }) {
        TempDir folder;
        auto stored = store_source_image(folder / "new/work", file_name, "BYTES");
        ASSERT_OK(stored);
        EXPECT_EQ(stored.value(), folder / "new/work" / stored_name) << file_name;
        EXPECT_EQ(read_file(stored.value()), "BYTES");
    }
}

TEST(WorkFolder, TaskMetaEscapesLikeJsonAndKeepsUnicode)
{
    TempDir folder;
    ASSERT_OK(write_task_meta(folder / "w", "a\"b\\c\n\t\x01 页.png"));
    EXPECT_EQ(read_file(folder / "w/task.meta.json"), "{\"fileName\":\"a\\\"b\\\\c\\n\\t\\u0001 页.png\"}");
}

TEST(WorkFolder, ImportsAPickedFileOrExplainsWhyNot)
{
    TempDir folder;
    write_file(folder / "pick/cat.JPEG", "CAT");
    auto imported = import_source_file(folder / "w", folder / "pick/cat.JPEG");
    ASSERT_OK(imported);
    EXPECT_EQ(imported.value().stored_path, folder / "w/source.JPEG");
    EXPECT_EQ(imported.value().file_name, "cat.JPEG");
    EXPECT_EQ(read_file(folder / "w/source.JPEG"), "CAT");

    ASSERT_ERROR(import_source_file(folder / "w", folder / "pick"),
        "FILE_ACCESS_SYSTEM_SETTINGS: 找不到源文件: " + (folder / "pick").string());
    ASSERT_ERROR(import_source_file(folder / "w", folder / "gone.png"),
        "FILE_ACCESS_SYSTEM_SETTINGS: 找不到源文件: " + (folder / "gone.png").string());
    if (geteuid() != 0) {
        chmod((folder / "pick/cat.JPEG").c_str(), 0);
        auto denied = import_source_file(folder / "w", folder / "pick/cat.JPEG");
        ASSERT_FALSE(denied.ok());
        EXPECT_EQ(denied.error().rfind("FILE_ACCESS_SYSTEM_SETTINGS: 无法读取文件 ", 0), 0u) << denied.error();
    }
}

TEST(WorkFolder, MarkersCarryThePauseAndTheStageToResumeFrom)
{
    TempDir folder;
    fs::path const work = folder / "w";
    ASSERT_ERROR(write_pause_markers(work, "mask"), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(work / ".paused"));

    fs::create_directories(work);
    ASSERT_OK(write_pause_markers(work, "mask"));
    EXPECT_EQ(read_file(work / ".resume_from"), "mask");
    EXPECT_TRUE(fs::is_regular_file(work / ".paused"));

    for (auto const& [content, stage] : { std::pair<std::string, std::optional<std::string>> { "  translate\r\n", "translate" },
             { "   \n", std::nullopt }, { "\xff\xfe", std::nullopt } }) {
        write_file(work / ".resume_from", content);
        EXPECT_EQ(read_resume_marker(work), stage);
    }
    clear_pause_marker(work);
    clear_resume_marker(work);
    clear_pause_marker(work);
    EXPECT_FALSE(fs::exists(work / ".paused"));
    EXPECT_EQ(read_resume_marker(work), std::nullopt);
}

TEST(WorkFolder, RetryClearsStageOutputsOnly)
{
    TempDir folder;
    fs::path const work = folder / "w";
    for (auto const* name : { "ocr.json", "ocr_debug.png", "mask.png", "inpainted.png", "translations.json", "project.json",
             "cover.png", ".paused", ".resume_from", "source.png", "task.meta.json", ".export-cache.png", "tmp/mask.png" })
        write_file(work / name, "x");
    clear_task_outputs(work);
    std::set<std::string> left;
    for (auto const& entry : fs::recursive_directory_iterator(work))
        left.insert(fs::relative(entry.path(), work).string());
    EXPECT_EQ(left, (std::set<std::string> { "source.png", "task.meta.json", ".export-cache.png", "tmp", "tmp/mask.png" }));
}

TEST(WorkFolder, RemovesOnlyFoldersInsideTheTasksFolder)
{
    TempDir folder;
    fs::path const data = folder / "data";
    write_file(data / "tasks/t1/source.png", "x");
    write_file(folder / "outside/keep.png", "x");
    fs::create_symlink(folder / "outside", data / "tasks/link");

    ASSERT_OK(remove_work_dir(data, data / "tasks/t1"));
    EXPECT_FALSE(fs::exists(data / "tasks/t1"));
    ASSERT_OK(remove_work_dir(data, data / "tasks/gone"));
    ASSERT_ERROR(remove_work_dir(data, data / "tasks"), "Refusing to delete work directory outside app data");
    ASSERT_ERROR(remove_work_dir(data, folder / "outside"), "Refusing to delete work directory outside app data");
    ASSERT_ERROR(remove_work_dir(data, data / "tasks/link"), "Refusing to delete work directory outside app data");
    EXPECT_TRUE(fs::exists(folder / "outside/keep.png"));
}
