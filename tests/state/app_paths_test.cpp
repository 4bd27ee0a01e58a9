/*
 * Checks how the bundled Python folder is staged into the data folder and how AppPaths derives its
 * other locations. Staging copies the source and then relies on a version marker plus the presence
 * of pipeline/image_io.py to decide whether a later call may keep the copy. The derived paths
 * depend on what exists on disk at the moment of the call, so the tests create folders between
 * calls and watch the answer change.
 */
#include <gtest/gtest.h>

#include "state/app_paths.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Provides a small source tree and a target whose parent folder does not exist yet, so the first
// staging has to create both.
class StagedPython : public ::testing::Test {
protected:
    TempDir temp;
    fs::path source = temp / "python";
    fs::path target = temp / "data/bundled-python";

    void SetUp() override
    {
        write_file(source / "pipeline/image_io.py", "# io");
        write_file(source / "scripts/run_pipeline.py", "# run");
    }

    // The extra file is absent from the source, so it works as a probe: it survives when the copy
    // is kept and disappears when the copy is replaced.
    void stage_and_add_user_file()
    {
        ASSERT_OK(stage_bundled_python(source, target));
        write_file(target / "user-added.txt", "mine");
    }
};

TEST_F(StagedPython, FirstStagingCopiesTheSourceAndWritesTheMarker)
{
    auto staged = stage_bundled_python(source, target);
    ASSERT_OK(staged);
    EXPECT_EQ(staged.value(), target);
    EXPECT_EQ(read_file(target / "scripts/run_pipeline.py"), "# run");
    // The marker is compared byte for byte here, so it is written without a trailing line feed.
    EXPECT_EQ(read_file(target / ".bundle-source-version"), "1.4.1+inpaint-fullframe-512-v1");
}

TEST_F(StagedPython, CurrentCopyIsLeftAloneEvenWithBlanksAroundTheMarker)
{
    stage_and_add_user_file();
    // Surrounding spaces and a CR LF ending do not make the marker stale, so the comparison has to
    // ignore them.
    write_file(target / ".bundle-source-version", "  1.4.1+inpaint-fullframe-512-v1\r\n");
    // A changed source alone does not trigger a new copy: with a matching marker the target still
    // holds "# run" afterwards.
    write_file(source / "scripts/run_pipeline.py", "# changed");
    ASSERT_OK(stage_bundled_python(source, target));
    EXPECT_EQ(read_file(target / "user-added.txt"), "mine");
    EXPECT_EQ(read_file(target / "scripts/run_pipeline.py"), "# run");
}

TEST_F(StagedPython, StaleCopyIsReplacedWhole)
{
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make_stale;
    } const cases[] = {
        {"other version", [](fs::path const& t) { write_file(t / ".bundle-source-version", "1.4.0+x"); }},
        {"no marker", [](fs::path const& t) { fs::remove(t / ".bundle-source-version"); }},
        {"image_io.py deleted", [](fs::path const& t) { fs::remove(t / "pipeline/image_io.py"); }},
    };
    // Rounds share one target. The previous round leaves a current copy, so the helper's staging
    // call keeps it and only the probe file is written again.
    for (auto const& c : cases) {
        stage_and_add_user_file();
        c.make_stale(target);
        ASSERT_OK(stage_bundled_python(source, target));
        EXPECT_FALSE(fs::exists(target / "user-added.txt")) << c.name;
        EXPECT_TRUE(fs::is_regular_file(target / "pipeline/image_io.py")) << c.name;
    }
}

TEST_F(StagedPython, MissingSourceFailsAndLeavesAnEmptyCopyWithoutMarker)
{
    // The target folder is made even though the copy fails. Without a marker it counts as stale,
    // so a later call will try again.
    ASSERT_ERROR(stage_bundled_python(temp / "nowhere", target), "No such file or directory (os error 2)");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST(AppPathsDerived, PythonSourcePrefersTheResourceFolder)
{
    TempDir temp;
    AppPaths paths {temp / "data", temp / "repo/src", temp / "resources"};
    // The fallback is returned without checking that it exists, and its ".." is kept as written.
    EXPECT_EQ(paths.python_source_dir(), temp / "repo/src/../python");
    fs::create_directories(temp / "resources/python");
    EXPECT_EQ(paths.python_source_dir(), temp / "resources/python");

    // bundled_python_dir stages from the source chosen above, so the file must be in the resource
    // folder to show up in the data folder.
    write_file(temp / "resources/python/pipeline/image_io.py", "");
    auto staged = paths.bundled_python_dir();
    ASSERT_OK(staged);
    EXPECT_EQ(staged.value(), temp / "data/bundled-python");
    EXPECT_TRUE(fs::is_regular_file(temp / "data/bundled-python/pipeline/image_io.py"));
}

TEST(AppPathsDerived, RuntimeInterpreterAndSkipMarker)
{
    TempDir temp;
    AppPaths paths {temp / "data", temp / "src", std::nullopt};
    EXPECT_EQ(paths.runtime_python_exe(), temp / "data/runtime/envs/quorvin-translate/bin/python3");
    EXPECT_FALSE(paths.runtime_python_exists());
    // An empty file is enough, because only the file's presence is tested, not whether it can run.
    write_file(paths.runtime_python_exe(), "");
    EXPECT_TRUE(paths.runtime_python_exists());

    EXPECT_FALSE(paths.is_runtime_setup_skipped());
    ASSERT_OK(paths.write_runtime_setup_skipped_marker(RuntimeSetupSkipped::Yes));
    EXPECT_TRUE(paths.is_runtime_setup_skipped());
    EXPECT_EQ(read_file(temp / "data/runtime_setup_skipped"), "1");
    ASSERT_OK(paths.write_runtime_setup_skipped_marker(RuntimeSetupSkipped::No));
    EXPECT_FALSE(paths.is_runtime_setup_skipped());
    // Removing a marker that is already gone counts as success, so the call can be repeated.
    ASSERT_OK(paths.write_runtime_setup_skipped_marker(RuntimeSetupSkipped::No));
}

TEST(AppPathsDerived, EditorFontsComeFromResourcesThenTheDevelopmentTree)
{
    TempDir temp;
    AppPaths paths {temp / "data", temp / "repo/src", temp / "resources"};
    EXPECT_EQ(paths.editor_fonts_dir(), std::nullopt);
    // On disk, a path such as src/../frontend resolves only when src itself exists.
    fs::create_directories(temp / "repo/src");
    fs::create_directories(temp / "repo/frontend/public/fonts/editor");
    EXPECT_EQ(paths.editor_fonts_dir(), fs::canonical(temp / "repo/frontend/public/fonts/editor"));
    fs::create_directories(temp / "resources/fonts/editor");
    // The resource folder wins as soon as it exists and is returned as given, while the
    // development folder came back in canonical form.
    EXPECT_EQ(paths.editor_fonts_dir(), temp / "resources/fonts/editor");
}

} // namespace
} // namespace qv
