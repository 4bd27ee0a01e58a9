/*
 * Runs complete_task on a task that has a project file and an inpainted image, then checks the
 * task row, the cover, the exported file and the project record. A completion first makes sure of
 * a cover, then exports by the task's save mode, and finally stores status, note, output path and
 * project together. The tests' renderer writes "RENDERED " and the project's fileName, so a file's
 * bytes tell which source it came from; an exportError in the project makes it fail. Database
 * guards must be released before a completion starts, since it takes the same lock.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/export_image.h"
#include "engine/task_completion.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"

using namespace qv;
using namespace qv::testing;
namespace fs = std::filesystem;

namespace {

// A local task with both pipeline outputs in place. The base is built first, so work_dir is set
// before the paths here are derived from it. Tests change or remove these files before completing.
struct Completion : OneLocalTask {
    fs::path project = work_dir / "project.json";
    fs::path inpainted = work_dir / "inpainted.png";

    Completion()
    {
        write_file(project, R"({"version":1,"fileName":"cat.jpg"})");
        write_file(inpainted, "INPAINTED");
    }

    // The text goes into the statement as it is, so string values must bring their own single
    // quotes while NULL stays bare.
    void set_columns(std::string const& assignments)
    {
        execute_sql(state, "UPDATE translation_tasks SET " + assignments + " WHERE id = '" + id + "'");
    }

    // A task of a batch of picked files, exported by `save_mode` (NULL for none).
    void pick(fs::path const& original, std::string const& save_mode, std::string const& output_dir = "NULL")
    {
        // Only the path is quoted here. save_mode and output_dir arrive as SQL text, such as
        // "'same_dir'" or "NULL", which lets a case store a real null.
        set_columns("original_path = '" + original.string() + "', save_mode = " + save_mode + ", output_dir = " + output_dir
            + ", is_batch = 1");
    }

    Result<void> complete() { return complete_task(state.db, id, inpainted, project); }
    // Reads the row anew on each call; a copy taken earlier does not follow later changes.
    TranslationTask task() { return read_task(state, id); }
};

} // namespace

TEST(TaskCompletion, ExportsBySaveMode)
{
    struct Case {
        std::string picked_name;
        std::string save_mode;
        bool custom_dir;
        // The target's path relative to the engine folder. For the exports beside or away from the
        // original, "_translated" goes between stem and extension: "cat.jpg" gives
        // "cat_translated.jpg", "scan" has no extension and gets ".png", and "photo." keeps its
        // bare dot as the extension.
        std::string expected_target;
    };
    // The long name has 246 + 4 = 250 characters. With the usual limit of 255, a temporary name
    // formed by adding ".tmp-" and a unique part to the full name would not fit, so the
    // replacement must not depend on one.
    for (auto const& [picked_name, save_mode, custom_dir, expected_target] : {
             Case { "cat.jpg", "'same_dir'", false, "pics/cat_translated.jpg" },
             Case { "scan", "'same_dir'", false, "pics/scan_translated.png" },
             Case { "photo.", "'same_dir'", false, "pics/photo_translated." },
             Case { "cat.jpg", "'custom_dir'", true, "out/new/cat_translated.jpg" },
             // Without a save mode the picked file itself is replaced.
             Case { "cat.jpg", "NULL", false, "pics/cat.jpg" },
             Case { "cat.jpg", "'overwrite'", false, "pics/cat.jpg" },
             // A name near the file-name length limit can still be replaced.
             Case { std::string(246, 'n') + ".jpg", "'overwrite'", false, "pics/" + std::string(246, 'n') + ".jpg" },
         }) {
        Completion completion;
        fs::path const root = completion.engine->folder.path();
        fs::path const picked = root / "pics" / picked_name;
        write_file(picked, "ORIGINAL");
        // In the first case this file is the target itself, so the export has to replace an
        // earlier result and not fail or pick another name.
        write_file(root / "pics" / "cat_translated.jpg", "OLD EXPORT");
        // out/new does not exist yet; the export has to create the missing folders.
        completion.pick(picked, save_mode, custom_dir ? "'" + (root / "out/new").string() + "'" : "NULL");

        ASSERT_OK(completion.complete());

        auto const task = completion.task();
        fs::path const target = root / expected_target;
        EXPECT_EQ(task.status, TaskStatus::Completed);
        EXPECT_EQ(task.output_path, target.string()) << picked_name << save_mode;
        EXPECT_EQ(task.stage_message, "");
        // The target gets the render's bytes unchanged, whatever its extension.
        EXPECT_EQ(read_file(target), "RENDERED cat.jpg");
        // The export's intermediate render must not stay in the work folder.
        EXPECT_FALSE(fs::exists(completion.work_dir / ".export-cache.png"));
        // A temporary file left beside the target would show up in the user's own folder.
        for (auto const& entry : fs::directory_iterator(target.parent_path()))
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST(TaskCompletion, ACoverRenderedAfterTheProjectIsExportedWithoutRenderingAgain)
{
    // A project saved after its cover was rendered is rendered anew.
    for (bool const project_is_newer : { false, true }) {
        Completion completion;
        fs::path const cover = completion.work_dir / "cover.png";
        write_file(cover, "PIPELINE COVER");
        // Five seconds puts the project clearly after the cover whatever the resolution of file
        // times. Without this step the cover is the later write, because the fixture wrote the
        // project in its constructor.
        if (project_is_newer)
            fs::last_write_time(completion.project, fs::last_write_time(cover) + std::chrono::seconds(5));
        fs::path const picked = completion.engine->folder.path() / "cat.jpg";
        completion.pick(picked, "'overwrite'");
        ASSERT_OK(completion.complete());
        EXPECT_EQ(read_file(picked), project_is_newer ? "RENDERED cat.jpg" : "PIPELINE COVER");
    }
}

// The translation itself is done when an export fails, so complete_task still succeeds and the row
// holds the reason behind a fixed prefix. Here 'custom_dir' comes with a NULL folder, and
// 'Same_Dir' shows that modes are compared with case.
TEST(TaskCompletion, ExportFailuresShowInTheStageMessageOfACompletedTask)
{
    struct Case {
        std::string save_mode;
        std::string message;
    };
    for (auto const& [save_mode, message] : { Case { "'custom_dir'", "翻译完成，导出失败: Output directory is required" },
             Case { "'Same_Dir'", "翻译完成，导出失败: Unknown save mode: Same_Dir" } }) {
        Completion completion;
        completion.pick(completion.engine->folder.path() / "cat.jpg", save_mode);
        ASSERT_OK(completion.complete());
        auto const task = completion.task();
        EXPECT_EQ(task.status, TaskStatus::Completed);
        EXPECT_EQ(task.progress, 100);
        EXPECT_EQ(task.stage_message, message);
        // No file was exported, so no path may be offered.
        EXPECT_FALSE(task.output_path);
    }
}

TEST(TaskCompletion, WithoutAProjectFileTheInpaintedImageIsExported)
{
    Completion completion;
    fs::remove(completion.project);
    // Differs from the inpainted bytes, so the picked file shows which of the two was exported:
    // the inpainted image, although a cover exists.
    write_file(completion.work_dir / "cover.png", "EXISTING COVER");
    fs::path const picked = completion.engine->folder.path() / "cat.jpg";
    completion.pick(picked, "'overwrite'");

    ASSERT_OK(completion.complete());
    EXPECT_EQ(read_file(picked), "INPAINTED");
    // An existing cover is never rendered again.
    EXPECT_EQ(read_file(completion.work_dir / "cover.png"), "EXISTING COVER");
}

// No file is picked here, so nothing is exported. The second completion of the same task must
// reuse the stored project and not add another.
TEST(TaskCompletion, CompletesWithoutExportAndCreatesOrKeepsTheProject)
{
    Completion completion;
    ASSERT_OK(completion.complete());
    auto task = completion.task();
    EXPECT_EQ(task.status, TaskStatus::Completed);
    EXPECT_EQ(task.inpainted_path, completion.inpainted.string());
    EXPECT_EQ(task.project_json_path, completion.project.string());
    EXPECT_FALSE(task.output_path);
    EXPECT_EQ(read_file(completion.work_dir / "cover.png"), "RENDERED cat.jpg");

    std::string first_project_id;
    {
        // The guard lives in this block only. Holding it further would block the next completion,
        // which locks the same database.
        auto db = completion.state.db->lock();
        ASSERT_OK(db);
        auto project = fetch_project_for_task(*db.value(), completion.id);
        ASSERT_OK(project);
        ASSERT_TRUE(project.value());
        first_project_id = project.value()->id;
        // A wrong path is stored so that the second completion's update can be seen; otherwise the
        // final check would pass even if nothing were written.
        ASSERT_OK(set_project_source_image(*db.value(), first_project_id, "elsewhere.png"));
    }
    ASSERT_OK(completion.complete());
    auto db = completion.state.db->lock();
    ASSERT_OK(db);
    auto project = fetch_project_for_task(*db.value(), completion.id);
    ASSERT_OK(project);
    // The same id with a corrected image path means the row was updated in place.
    EXPECT_EQ(project.value()->id, first_project_id);
    EXPECT_EQ(project.value()->source_image_path, (completion.work_dir / "cover.png").string());
}

// Every commit in the store's rollback journal creates the journal file and ends by removing it, so
// the removals seen in the data folder count the commits. Creations are watched too: inotify merges
// a repeated event that is still unread, and they keep the removals apart.
class CommitCounter {
public:
    // Counting starts here, so build the counter after the setup statements, whose commits would
    // be included otherwise. The non-blocking descriptor lets commits() stop at an empty queue and
    // not wait for further events.
    explicit CommitCounter(fs::path const& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_DELETE);
    }
    // Closing the descriptor also ends its watch.
    ~CommitCounter() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    CommitCounter(CommitCounter const&) = delete;
    CommitCounter& operator=(CommitCounter const&) = delete;

    // Reading takes the events off the queue, so a further call counts only what happened since
    // this one.
    int commits()
    {
        int count = 0;
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        // Each read returns whole events, as many as fit; an empty queue gives -1 and ends the
        // loop.
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                // Adds 1 or 0. Creations come through here too and add 0. An event without a name
                // has len 0, so name is read only after that check; it ends at its first null
                // byte, which leaves the padding out of the comparison.
                count += (event->mask & IN_DELETE) && event->len > 0 && std::string_view(event->name) == "app.db-journal";
                // Events vary in size: a fixed header, then len bytes of name with padding.
                // Stepping by the header size alone would land inside the name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

TEST(TaskCompletion, ShowsInOneCommitWithItsNoteOutputAndProject)
{
    Completion completion;
    fs::path const picked = completion.engine->folder.path() / "pics" / "cat.jpg";
    write_file(picked, "ORIGINAL");
    completion.pick(picked, "'same_dir'");
    write_file(completion.work_dir / "translations.json", R"({"version":1,"note":"no_translator","items":[]})");
    // Placed after the setup writes, so that only the completion's commits are counted.
    CommitCounter counter(completion.state.data_dir);

    ASSERT_OK(completion.complete());

    // With a single commit no reader can find a completed task whose note, output or project is
    // still missing.
    EXPECT_EQ(counter.commits(), 1);
    auto const task = completion.task();
    EXPECT_EQ(task.status, TaskStatus::Completed);
    EXPECT_EQ(task.translation_note, "no_translator");
    EXPECT_EQ(task.output_path, (picked.parent_path() / "cat_translated.jpg").string());
    auto db = completion.state.db->lock();
    ASSERT_OK(db);
    auto project = fetch_project_for_task(*db.value(), completion.id);
    ASSERT_OK(project);
    ASSERT_TRUE(project.value());
    EXPECT_EQ(project.value()->source_image_path, (completion.work_dir / "cover.png").string());
}

// A project that cannot be stored fails the completion; what was written before it stays, also when
// the store gives up the whole transaction and the writes are made once more one by one.
TEST(TaskCompletion, AFailingProjectKeepsTheCompletionWrittenBeforeIt)
{
    // The two differ in what the store undoes: ABORT drops only the refused statement and keeps
    // the transaction open, while ROLLBACK also throws away the earlier writes of the completion,
    // which then have to be made again.
    for (std::string const raise : { "ABORT", "ROLLBACK" }) {
        Completion completion;
        fs::path const picked = completion.engine->folder.path() / "pics" / "cat.jpg";
        write_file(picked, "ORIGINAL");
        completion.pick(picked, "'same_dir'");
        write_file(completion.work_dir / "translations.json", R"({"version":1,"note":"no_translator","items":[]})");
        // The trigger stays in place, so the insert is refused again when the writes are repeated
        // one by one.
        execute_sql(completion.state, "CREATE TRIGGER refuse BEFORE INSERT ON projects BEGIN SELECT RAISE(" + raise + ", 'refused'); END");

        auto const completed = completion.complete();

        // An error from a completion does not mean that the task is unfinished: the checks below
        // find it completed, with its note and output stored.
        ASSERT_FALSE(completed.ok()) << raise;
        EXPECT_EQ(completed.error(), "refused");
        auto const task = completion.task();
        EXPECT_EQ(task.status, TaskStatus::Completed) << raise;
        EXPECT_EQ(task.translation_note, "no_translator") << raise;
        EXPECT_EQ(task.output_path, (picked.parent_path() / "cat_translated.jpg").string()) << raise;
        auto db = completion.state.db->lock();
        ASSERT_OK(db);
        auto project = fetch_project_for_task(*db.value(), completion.id);
        ASSERT_OK(project);
        EXPECT_FALSE(project.value()) << raise;
    }
}

// Only "no_translator" reaches the row. A null note, another note, unreadable text and a missing
// file all store nothing, and none of them fails the completion or leaves a stage message.
TEST(TaskCompletion, KeepsTheNoteOfATranslationThatDidNotRun)
{
    struct Case {
        std::optional<std::string> translations;
        std::optional<std::string> expected;
    } const cases[] = {
        {R"({"version":1,"note":"no_translator","items":[]})", "no_translator"},
        {R"({"version":1,"note":null,"service":"deepl","items":[]})", std::nullopt},
        {R"({"version":1,"note":"same_language","items":[]})", std::nullopt},
        {"not json", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (auto const& c : cases) {
        Completion completion;
        // Without a value the file is not written at all, which is a different case from a file
        // that cannot be parsed.
        if (c.translations)
            write_file(completion.work_dir / "translations.json", *c.translations);
        ASSERT_OK(completion.complete());
        auto const task = completion.task();
        EXPECT_EQ(task.status, TaskStatus::Completed);
        EXPECT_EQ(task.stage_message, "");
        EXPECT_EQ(task.translation_note, c.expected) << c.translations.value_or("(none)");
    }
}

TEST(TaskCompletion, PausedAndMissingTasks)
{
    Completion paused;
    {
        // Released at the end of the block, before the completion locks the database.
        auto db = paused.state.db->lock();
        ASSERT_OK(db);
        ASSERT_OK(mark_task_paused(*db.value(), paused.id, "mask"));
    }
    ASSERT_OK(paused.complete());
    // A completion that arrives after a pause succeeds without effect: the status stays and, as
    // the next check shows, not even the cover is rendered.
    EXPECT_EQ(paused.task().status, TaskStatus::Paused);
    EXPECT_FALSE(fs::exists(paused.work_dir / "cover.png"));

    ASSERT_ERROR(complete_task(paused.state.db, "no-such-task", paused.inpainted, paused.project),
        "Task not found: no-such-task");
}

TEST(TaskCompletion, ACoverThatCannotBeRenderedFailsTheCompletion)
{
    // A renderer error with text is passed on unchanged, spaces and line break included. An empty
    // one is replaced by a sentence naming the file that could not be written.
    for (auto const& [export_error, expected] : { std::pair<std::string, std::string> { "", "" },
             std::pair<std::string, std::string> { "  render crashed\n", "  render crashed\n" } }) {
        Completion completion;
        write_file(completion.project, nlohmann::json({ { "exportError", export_error } }).dump());
        // Built inside the loop because the cover's path depends on this round's work folder.
        std::string const text
            = expected.empty() ? "Failed to export translated image to " + (completion.work_dir / "cover.png").string() : expected;
        ASSERT_ERROR(completion.complete(), text);
        // The cover comes before any change to the row, so after a failed render the task is still
        // as it was and not half completed.
        EXPECT_EQ(completion.task().status, TaskStatus::Queued);
    }
}

TEST(TaskCompletion, FinishingNeedsBothOutputs)
{
    Completion completion;
    fs::remove(completion.inpainted);
    // Only the inpainted image is missing here and project.json exists, so the text does not tell
    // which of the two outputs was absent.
    ASSERT_ERROR(finish_pipeline_outputs(completion.state.db, completion.id, completion.work_dir),
        "Pipeline finished without producing project.json");
    write_file(completion.inpainted, "x");
    ASSERT_OK(finish_pipeline_outputs(completion.state.db, completion.id, completion.work_dir));
    EXPECT_EQ(completion.task().status, TaskStatus::Completed);
}

// An export renders into a cache file beside the project before anything is put at the target, so
// a failed render names that file and not the requested target.
TEST(ExportImage, FailedRenderDuringExportNamesTheCacheFile)
{
    Completion completion;
    write_file(completion.project, R"({"exportError":""})");
    fs::path const target = completion.engine->folder.path() / "t.png";
    ASSERT_ERROR(export_rendered_image(completion.project, completion.inpainted, target),
        "Failed to export translated image to " + (completion.work_dir / ".export-cache.png").string());
}

TEST(ExportImage, ScopedPathsAreUniqueComponentByComponent)
{
    // Five inputs and the extra path come down to three. "/a//b/" and "/a/b/" have the same
    // components as "/a/b", because doubled and trailing slashes do not count; the empty path is
    // dropped; "/A/b" stays, as case matters. The order of first appearance is kept.
    auto const paths = collect_scoped_paths({ "/a/b", "/a//b/", "", "/A/b", "/a/c" }, "/a/b/");
    EXPECT_EQ(paths, (std::vector<fs::path> { "/a/b", "/A/b", "/a/c" }));
    EXPECT_EQ(cover_path_string("/w"), "/w/cover.png");
}
