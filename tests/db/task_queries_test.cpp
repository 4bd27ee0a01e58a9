#include <gtest/gtest.h>

#include "db/task_queries.h"
#include "store_test_support.h"
#include "support/result_assertions.h"

#include <fmt/format.h>
#include <regex>

namespace qv {
namespace {

class TaskQueries : public testing::StoreTest {
protected:
    void add(std::string_view id, std::string_view status, std::string_view created_at)
    {
        testing::add_task_row(db, id, status, created_at);
    }
    std::string ids(std::int32_t limit)
    {
        std::string joined;
        auto const tasks = fetch_tasks(db, limit).value();
        for (auto const& task : tasks)
            joined += task.id + " ";
        return joined;
    }
    std::string column(std::string_view id, std::string_view expression)
    {
        return text(fmt::format("SELECT {} FROM translation_tasks WHERE id = '{}'", expression, id)).value_or("?");
    }
};

NewCloudTask cloud_request(std::string id)
{
    return NewCloudTask {.id = std::move(id), .file_name = "c.webp", .source_path = "/d/c/source.webp",
        .work_dir = "/d/c", .source_lang = "ko", .target_lang = "en", .model_key = "", .access_token = "bearer-xyz",
        .ignore_product = true};
}

TEST_F(TaskQueries, InsertsStoreTheRowTheyReturn)
{
    auto const local = insert_local_task(db,
        NewLocalTask {.id = "local", .file_name = "a.png", .source_path = "/d/a/source.png", .work_dir = "/d/a",
            .source_lang = "ja", .target_lang = "en", .original_path = "/pics/a.png", .save_mode = "same_dir",
            .is_batch = true});
    auto const cloud = insert_cloud_task(db, cloud_request("cloud"));
    auto const batch = insert_cloud_batch_task(db, cloud_request("batch"),
        CloudBatchTarget {.original_path = "/pics/c.webp", .save_mode = "custom_dir", .output_dir = "/out"});
    ASSERT_OK(local);
    ASSERT_OK(cloud);
    ASSERT_OK(batch);

    for (auto const* written : {&local.value(), &cloud.value(), &batch.value()}) {
        SCOPED_TRACE(written->id);
        EXPECT_EQ(fetch_task(db, written->id).value(), *written);
        EXPECT_EQ(written->status, TaskStatus::Queued);
        EXPECT_EQ(written->progress, 0);
        EXPECT_EQ(written->stage_message, "");
        EXPECT_EQ(written->created_at, written->updated_at);
        EXPECT_TRUE(std::regex_match(written->created_at,
            std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
            << written->created_at;
    }
    EXPECT_EQ(column("local", "quote(model_key) || quote(cloud_access_token) || quote(ignore_product) || engine_mode"),
        "NULLNULLNULLlocal");
    EXPECT_EQ(column("local", "is_batch || save_mode || original_path || quote(output_dir)"), "1same_dir/pics/a.pngNULL");
    EXPECT_EQ(column("cloud", "quote(model_key) || ignore_product || is_batch || engine_mode || quote(save_mode)"),
        "''10cloudNULL");
    EXPECT_EQ(column("batch", "is_batch || save_mode || output_dir || original_path"), "1custom_dir/out/pics/c.webp");

    EXPECT_EQ(cloud.value().cloud_access_token->reveal(), "bearer-xyz");
    auto const stored_token = column("cloud", "cloud_access_token");
    EXPECT_TRUE(stored_token.starts_with("qv1:")) << stored_token;
    // The record carries the token as stored; it is opened only where it is used.
    EXPECT_EQ(cloud.value().cloud_access_token->stored(), stored_token);
    EXPECT_FALSE(local.value().ignore_product.has_value());
}

TEST_F(TaskQueries, ListsNewestFirstWithinTheLimit)
{
    add("old", "completed", "2024-01-01T00:00:00+00:00");
    add("new", "queued", "2024-01-03T00:00:00+00:00");
    add("mid", "failed", "2024-01-02T00:00:00.5+00:00");
    EXPECT_EQ(ids(50), "new mid old ");
    EXPECT_EQ(ids(2), "new mid ");
    EXPECT_EQ(ids(0), "");
    EXPECT_EQ(ids(-1), "new mid old ");
    EXPECT_FALSE(fetch_task(db, "missing").value().has_value());

    // The list written straight into an answer is the same list.
    for (std::int32_t const limit : {50, 2, 0, -1}) {
        std::string expected = "[";
        for (auto const& task : fetch_tasks(db, limit).value())
            expected += (expected.size() > 1 ? "," : "") + task_json_text(task);
        std::string written = "{\"ok\":";
        ASSERT_OK(append_newest_tasks_json(db, limit, written));
        EXPECT_EQ(written, "{\"ok\":" + expected + "]");
    }
}

TEST_F(TaskQueries, CountsActiveTasksOnly)
{
    char const* const statuses[] = {"queued", "pending", "running", "ocr", "mask", "inpaint", "translate", "layout",
        "completed", "failed", "paused", "Running"};
    for (auto const* status : statuses)
        add(status, status, "2024-01-01T00:00:00+00:00");
    EXPECT_EQ(count_active_tasks(db).value(), 6);
}

TEST_F(TaskQueries, ClaimTakesTheOldestClaimableAndReturnsItAsRead)
{
    add("paused", "paused", "2024-01-01T00:00:00+00:00");
    add("failed", "failed", "2024-01-01T00:00:01+00:00");
    add("done", "completed", "2024-01-01T00:00:02+00:00");
    auto const before = text("SELECT group_concat(id || status || updated_at) FROM translation_tasks");
    EXPECT_FALSE(claim_next_queued_task(db).value().has_value());
    EXPECT_EQ(text("SELECT group_concat(id || status || updated_at) FROM translation_tasks"), before);

    add("queued", "queued", "2024-01-03T00:00:00+00:00");
    add("pending", "pending", "2024-01-02T00:00:00+00:00");
    auto const claimed = claim_next_queued_task(db);
    ASSERT_OK(claimed);
    ASSERT_TRUE(claimed.value().has_value());
    EXPECT_EQ(claimed.value()->id, "pending");
    EXPECT_EQ(claimed.value()->status, TaskStatus::Pending);
    EXPECT_EQ(claimed.value()->progress, 40);
    EXPECT_EQ(claimed.value()->stage_message, "stage");
    EXPECT_EQ(column("pending", "status || '/' || progress || '/' || stage_message"), "running/0/Queued");

    EXPECT_EQ(claim_next_queued_task(db).value()->id, "queued");
    EXPECT_FALSE(claim_next_queued_task(db).value().has_value());
    EXPECT_EQ(count_active_tasks(db).value(), 2);
}

} // namespace
} // namespace qv
