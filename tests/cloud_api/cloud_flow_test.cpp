/*
 * Runs the cloud translation of one task from end to end against a fake service and a real
 * database in a temporary folder: debit the points, submit the image, poll, download the result
 * and complete the task. Tests script the answers that leave the normal course, then check the
 * returned error, the stored task, the pauses and the number of refunds. A fake clock records the
 * pauses instead of waiting. The flow and the tests share the database behind one lock, so a test
 * has to release it before it starts a flow.
 */
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_api/cloud_flow.h"
#include "cloud_api/cloud_service_fixture.h"
#include "cloud_api/image_fixtures.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using nlohmann::json;
using std::chrono::milliseconds;
using testing::answer;
using testing::text_answer;

// The output is null, so a `success` built here leads to the missing-output error. Without
// `poll_after` the key is left out, which the flow treats differently from 0: it then waits 2.5 s
// instead of 1 s.
json poll_answer(std::string status, std::optional<std::uint64_t> poll_after = std::nullopt)
{
    json body = { { "id", "cloud-1" }, { "status", status }, { "output", nullptr } };
    if (poll_after)
        body["pollAfterMs"] = *poll_after;
    return answer(200, body);
}

class CloudFlow : public testing::CloudServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it prepares the fake service. The files are written
        // before the row that refers to them is inserted.
        CloudServiceTest::SetUp();
        auto opened = Database::open(dir / "app.db");
        ASSERT_OK(opened);
        db = std::make_shared<PoisonableMutex<Database>>(opened.release_value());
        work_dir = dir / "tasks" / task_id;
        testing::write_file(work_dir / "source.png", testing::png_header(8, 8));
        // An existing cover is not rendered again, so completion needs no export script here.
        testing::write_file(work_dir / "cover.png", testing::png_header(8, 8));
        auto guard = db->lock();
        ASSERT_OK(insert_cloud_task(*guard.value(), NewCloudTask { task_id, "照片.png", (work_dir / "source.png").string(),
            work_dir.string(), "ja", "en", "model-a", "tok", true }));
    }

    CloudTranslationRequest request()
    {
        // These are the same token, model and languages as in the row inserted by SetUp, but the
        // two types take them in a different order.
        return { db, task_id, work_dir, work_dir / "source.png", "照片.png",
            CloudTaskParams { "tok", "model-a", "ja", "en", true } };
    }

    // A clock that moves only when the flow sleeps.
    CloudFlowClock fake_clock()
    {
        // Time is the sum of the recorded sleeps until a test resets `elapsed`; it carries over
        // between runs in the same test. The lambdas hold `this`, and `on_sleep` runs after the
        // time has moved on.
        return { [this] { return std::chrono::steady_clock::time_point() + elapsed; },
            [this](milliseconds wait) {
                sleeps.push_back(wait);
                elapsed += wait;
                if (on_sleep)
                    on_sleep();
            } };
    }

    TranslationTask task()
    {
        // The read takes the database lock, so call this without holding a guard. Both value()
        // calls rely on the row being there, which rules it out after a deletion.
        auto guard = db->lock();
        return fetch_task(*guard.value(), task_id).value().value();
    }

    std::size_t refunds() { return service.requests("POST", "/points/cloud-task/refund").size(); }

    testing::TempDir dir;
    SharedDatabase db;
    std::string task_id = "7f1c2d9e-0000-4000-8000-000000000001";
    fs::path work_dir;
    milliseconds elapsed { 0 };
    std::vector<milliseconds> sleeps;
    std::function<void()> on_sleep;
};

TEST_F(CloudFlow, CompletesTheTaskWithTheDownloadedImage)
{
    std::vector<std::pair<int, std::string>> while_polling;
    // Each pause samples the stored row, which shows the progress and message kept in the database
    // while the flow waits.
    on_sleep = [&] { while_polling.emplace_back(task().progress, task().stage_message); };

    ASSERT_OK(run_cloud_translation_flow(request(), fake_clock()));

    auto done = task();
    EXPECT_EQ(done.status, TaskStatus::Completed);
    EXPECT_EQ(done.progress, 100);
    EXPECT_EQ(done.inpainted_path, (work_dir / "inpainted.png").string());
    EXPECT_EQ(done.project_json_path, (work_dir / "project.json").string());
    ASSERT_TRUE(done.cloud_task_id.has_value());
    // The width 3 can only come from the downloaded image, since the source is 8 by 8.
    EXPECT_THAT(testing::read_file(work_dir / "project.json"), ::testing::HasSubstr("\"width\": 3"));
    EXPECT_THAT(testing::read_file(work_dir / "project.json"), ::testing::HasSubstr("\"fileName\": \"照片.png\""));
    // Three polls make two pauses: nothing is waited for after the reply that ends the task.
    EXPECT_THAT(sleeps, ElementsAre(milliseconds(1000), milliseconds(1000)));
    EXPECT_THAT(while_polling, ElementsAre(std::pair<int, std::string>(25, "云端处理中…"), std::pair<int, std::string>(25, "云端处理中…")));

    auto debit = service.requests("POST", "/points/cloud-task/debit");
    ASSERT_EQ(debit.size(), 1u);
    // The debit names the local task id. The cloud's own id exists only after the submission and
    // is used for polling.
    EXPECT_EQ(debit[0]["body"], R"({"clientTaskId":")" + task_id + R"(","modelKey":"model-a","productType":"cloud.image_translate"})");
    auto created = testing::FakeCloudService::raw_body(service.requests("POST", "/tasks/multipart").at(0));
    EXPECT_THAT(created, ::testing::HasSubstr(R"({"ignore_product":true,"model_key":"model-a","output_dir":")"
        + work_dir.string() + R"(","source_lang":"ja","target_lang":"en"})"));
    EXPECT_THAT(created, ::testing::HasSubstr("name=\"clientTaskId\"\r\n\r\n" + task_id + "\r\n"));
    EXPECT_EQ(service.requests("GET", "/tasks/" + *done.cloud_task_id).size(), 3u);
    EXPECT_EQ(refunds(), 0u);
}

TEST_F(CloudFlow, TheDownloadedImageIsTheCoverSoNoLocalRuntimeIsNeeded)
{
    // Removing the prepared cover makes the flow produce one. Equal bytes show that it is the
    // downloaded image itself and not a new rendering.
    fs::remove(work_dir / "cover.png");
    ASSERT_OK(run_cloud_translation_flow(request(), fake_clock()));
    EXPECT_EQ(task().status, TaskStatus::Completed);
    EXPECT_EQ(testing::read_file(work_dir / "cover.png"), testing::read_file(work_dir / "inpainted.png"));
}

TEST_F(CloudFlow, RefusedDebitSubmitsNothing)
{
    service.script("POST", "/points/cloud-task/debit", json::array({ answer(409, { { "message", "本月额度已用完" } }) }));
    // The flow ends at the debit, so the row stays at that stage. A 409 took no points, and there
    // is nothing to give back.
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "本月额度已用完");
    EXPECT_TRUE(service.requests("POST", "/tasks/multipart").empty());
    EXPECT_EQ(refunds(), 0u);
    EXPECT_EQ(task().progress, 5);
    EXPECT_EQ(task().stage_message, "正在扣除积分…");
}

TEST_F(CloudFlow, RefundsWhenChargedWorkDidNotHappen)
{
    // Cost and `skipped` decide together whether a refund is due. Cost 0 with `skipped` true
    // counts as not charged; cost 0 without it, or cost 3 with it, is refunded when the work
    // fails.
    json charged = answer(200, { { "cost", 2 }, { "balanceAfter", 5 } });
    json waived = answer(200, { { "cost", 0 }, { "balanceAfter", 5 }, { "skipped", true } });
    json free_but_not_skipped = answer(200, { { "cost", 0 }, { "balanceAfter", 5 }, { "skipped", false } });
    json skipped_with_cost = answer(200, { { "cost", 3 }, { "balanceAfter", 5 }, { "skipped", true } });
    struct Script {
        std::string method;
        std::string path;
        json answers;
    };
    Script creation_fails { "POST", "/tasks/multipart", json::array({ text_answer(500, "exploded") }) };
    // The service hands out the cloud task's id during the run, so the script has to match any id.
    auto polls = [](json answers) { return Script { "GET", "/tasks/*", std::move(answers) }; };
    std::string const creation_message = "failed to create cloud task: 500 Internal Server Error exploded";
    struct Case {
        std::string name;
        json debit;
        std::vector<Script> scripts;
        std::string message;
        std::size_t refunds;
    };
    // A failed or canceled task and a success without an image are refunded, but a refused poll is
    // not: it does not tell whether the work was done. If the refund fails as well, the first
    // error is still the one returned, and the refund is asked for once. An empty `errorMessage`
    // is passed on as it is, while a reply without one gets the fixed text.
    std::vector<Case> cases {
        { "waived, creation fails", waived, { creation_fails }, creation_message, 0 },
        { "free but not skipped", free_but_not_skipped, { creation_fails }, creation_message, 1 },
        { "skipped with a cost", skipped_with_cost, { creation_fails }, creation_message, 1 },
        { "task failed", charged, { polls(json::array({ answer(200, { { "id", "c" }, { "status", "failed" }, { "errorMessage", "模型超时" } }) })) }, "模型超时", 1 },
        { "task failed, empty message", charged, { polls(json::array({ answer(200, { { "id", "c" }, { "status", "failed" }, { "errorMessage", "" } }) })) }, "", 1 },
        { "canceled", charged, { polls(json::array({ poll_answer("canceled") })) }, "云端翻译失败", 1 },
        { "canceled, waived", waived, { polls(json::array({ poll_answer("canceled") })) }, "云端翻译失败", 0 },
        { "success without output", charged, { polls(json::array({ poll_answer("success") })) }, "云端任务成功但缺少输出", 1 },
        { "success without image", charged,
            { polls(json::array({ answer(200, { { "id", "c" }, { "status", "success" }, { "output", { { "artifacts", json::array() } } } }) })) },
            "云端任务成功但未返回图片", 1 },
        { "poll refused", charged, { polls(json::array({ text_answer(400, "{}") })) }, "failed to poll cloud task: HTTP status 400 Bad Request", 0 },
        { "refund fails too", charged, { creation_fails, { "POST", "/points/cloud-task/refund", json::array({ text_answer(500, "down") }) } },
            creation_message, 1 },
    };
    for (auto const& c : cases) {
        // The service keeps its records across the cases, so each case compares the growth and not
        // the total.
        auto before = refunds();
        service.script("POST", "/points/cloud-task/debit", json::array({ c.debit }));
        for (auto const& script : c.scripts)
            service.script(script.method, script.path, script.answers);
        auto run = run_cloud_translation_flow(request(), fake_clock());
        ASSERT_FALSE(run.ok()) << c.name;
        // The poll's text goes on with the address, which holds the new cloud task's id.
        EXPECT_EQ(run.error().substr(0, c.name == "poll refused" ? c.message.size() : std::string::npos), c.message) << c.name;
        EXPECT_EQ(refunds() - before, c.refunds) << c.name;
        EXPECT_NE(task().progress, 85) << c.name;
    }
}

TEST_F(CloudFlow, UnreadableSourceAfterTheDebitIsRefunded)
{
    // The points are debited before the image is read. A missing source therefore fails when they
    // are already taken, and the refund has to follow.
    fs::remove(work_dir / "source.png");
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "failed to read image file: No such file or directory (os error 2)");
    EXPECT_EQ(refunds(), 1u);
    EXPECT_EQ(service.requests("POST", "/points/cloud-task/refund")[0]["body"], R"({"clientTaskId":")" + task_id + "\"}");
}

TEST_F(CloudFlow, WaitsAsThePollsAsk)
{
    // Traced through: no asked wait gives 2500 ms; 0 is raised to 1000. `Success` with a capital
    // does not end the task, and its 500 is raised to 1000 too. 4000 is kept, and `failed` ends
    // the run without a pause.
    service.script("GET", "/tasks/*", json::array({ poll_answer("running"), poll_answer("running", 0), poll_answer("Success", 500),
        poll_answer("running", 4000), poll_answer("failed") }));
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "云端翻译失败");
    EXPECT_THAT(sleeps, ElementsAre(milliseconds(2500), milliseconds(1000), milliseconds(1000), milliseconds(4000)));
}

TEST_F(CloudFlow, PollingEndsAfter1800Seconds)
{
    struct Case {
        std::string name;
        json answers;
        std::vector<milliseconds> sleeps;
    };
    // In the first case polls start at 0, 900 and 1800 s. The third asks for 900 s more, but no
    // time is left, so the wait shrinks to the 1 s minimum and polling ends at 1801 s. In the
    // second, the poll at 1799 s asks for nothing, and the default pause leads to 1801.5 s.
    std::vector<Case> cases {
        // A poll that starts exactly at 1800 s still counts; the next check ends polling.
        { "asked waits", json::array({ poll_answer("running", 900000), poll_answer("running", 900000), poll_answer("running", 900000) }),
            { milliseconds(900000), milliseconds(900000), milliseconds(1000) } },
        // Without an asked wait the 2.5 s pause is kept whole, even past the limit.
        { "default wait near the limit", json::array({ poll_answer("running", 1799000), poll_answer("running") }),
            { milliseconds(1799000), milliseconds(2500) } },
    };
    for (auto const& c : cases) {
        elapsed = milliseconds(0);
        sleeps.clear();
        service.script("GET", "/tasks/*", c.answers);
        ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "云端任务轮询超时");
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
    }
    // Running out of time does not show that the work failed, so the points are not given back.
    EXPECT_EQ(refunds(), 0u);
}

TEST_F(CloudFlow, TransientPollFailuresAreTriedAgainThreeTimes)
{
    auto busy = text_answer(503, "busy");
    // An answer in between starts the count again.
    service.script("GET", "/tasks/*", json::array({ busy, busy, busy, poll_answer("running", 1000), busy, busy, busy,
        poll_answer("success") }));
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "云端任务成功但缺少输出");
    // Each failed poll is followed by the default pause; the single 1000 in the middle is the wait
    // asked for by the good answer.
    EXPECT_THAT(sleeps, ElementsAre(milliseconds(2500), milliseconds(2500), milliseconds(2500), milliseconds(1000),
        milliseconds(2500), milliseconds(2500), milliseconds(2500)));

    // Three failures in a row are tolerated, and the fourth is returned as the error of the run.
    service.script("GET", "/tasks/*", json::array({ busy, busy, busy, busy }));
    auto failed = run_cloud_translation_flow(request(), fake_clock());
    ASSERT_FALSE(failed.ok());
    EXPECT_THAT(failed.error(), StartsWith("failed to poll cloud task: HTTP status 503 Service Unavailable"));
}

TEST_F(CloudFlow, PausedTaskGetsItsFilesButStaysPaused)
{
    // The default course sleeps twice, so the task is paused twice, and pausing a paused task must
    // succeed. The flow must not hold the database lock while it sleeps, because this callback
    // takes it.
    on_sleep = [&] {
        auto guard = db->lock();
        ASSERT_OK(pause_task(*guard.value(), task_id));
    };
    // A pause does not stop a flow that is already polling. The paid result is still downloaded
    // and saved, and only the status stays as the user set it.
    ASSERT_OK(run_cloud_translation_flow(request(), fake_clock()));
    auto paused = task();
    EXPECT_EQ(paused.status, TaskStatus::Paused);
    EXPECT_TRUE(paused.cloud_task_id.has_value());
    EXPECT_TRUE(fs::exists(work_dir / "inpainted.png"));
    EXPECT_TRUE(fs::exists(work_dir / "project.json"));
}

TEST_F(CloudFlow, EveryRunOfAnUnfinishedTaskDebitsAgainAndStoresItsNewCloudTask)
{
    // The single scripted answer is used up by the first run; the second then follows the
    // service's normal course and succeeds.
    service.script("GET", "/tasks/*", json::array({ poll_answer("failed") }));
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()), "云端翻译失败");
    auto first = task().cloud_task_id;
    ASSERT_OK(run_cloud_translation_flow(request(), fake_clock()));
    EXPECT_NE(task().cloud_task_id, first);
    auto debits = service.requests("POST", "/points/cloud-task/debit");
    ASSERT_EQ(debits.size(), 2u);
    // The debit holds the local id, which stays the same between runs, so the two bodies are equal
    // although the cloud task is new.
    EXPECT_EQ(debits[0]["body"], debits[1]["body"]);
}

TEST_F(CloudFlow, ARunWhoseTaskIsDonePausedOrGoneChargesNothing)
{
    struct Case {
        std::string name;
        std::function<void(Database&)> change;
    };
    // The cases change one and the same row in turn, so the deletion has to come last.
    Case const cases[] = {
        { "paused", [&](Database& db) { ASSERT_OK(pause_task(db, task_id)); } },
        { "completed", [&](Database& db) { ASSERT_OK(mark_task_completed(db, task_id, "i.png", "p.json")); } },
        { "deleted", [&](Database& db) { ASSERT_OK(delete_task_rows(db, task_id, "now")); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block releases the lock before the flow starts; the flow needs it to look
            // at the task.
            auto guard = db->lock();
            c.change(*guard.value());
        }
        // Finding nothing to do is a success and not an error, and it is noticed before the debit.
        ASSERT_OK(run_cloud_translation_flow(request(), fake_clock()));
        EXPECT_TRUE(service.requests("POST", "/points/cloud-task/debit").empty());
        EXPECT_TRUE(service.requests("POST", "/tasks/multipart").empty());
    }
}

TEST_F(CloudFlow, AnErrorBodyEchoingTheTokenIsStoredWithoutIt)
{
    // The service repeats the request's own header in its error. The token is replaced by `***`,
    // while the text around it stays readable.
    service.script("POST", "/tasks/multipart", json::array({ text_answer(500, "denied for Authorization: Bearer tok") }));
    ASSERT_ERROR(run_cloud_translation_flow(request(), fake_clock()),
        "failed to create cloud task: 500 Internal Server Error denied for Authorization: Bearer ***");
}

TEST_F(CloudFlow, ADebitAnsweredWithAnUnreadableSuccessIsRefunded)
{
    struct Case {
        json debit;
        std::size_t refunds;
    };
    // A success status with an unreadable body leaves open whether points were taken, so a refund
    // is sent. The 500 and the 409 are plain refusals and get none. In all four cases the image is
    // not submitted.
    for (auto const& c : { Case { text_answer(200, "<html>ok</html>"), 1 }, Case { answer(201, { { "cost", "3" } }), 1 },
             Case { text_answer(500, "down"), 0 }, Case { answer(409, json::object()), 0 } }) {
        SCOPED_TRACE(c.debit.dump());
        auto before = refunds();
        service.script("POST", "/points/cloud-task/debit", json::array({ c.debit }));
        EXPECT_FALSE(run_cloud_translation_flow(request(), fake_clock()).ok());
        EXPECT_EQ(refunds() - before, c.refunds);
        EXPECT_TRUE(service.requests("POST", "/tasks/multipart").empty());
    }
}

TEST_F(CloudFlow, OneTaskNeverRunsTwoFlowsAtOnce)
{
    // `release` keeps the first flow inside its sleep, and `first_polling` tells the test that it
    // has got there, so no step depends on timing.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> first_polling;
    bool signalled = false;
    auto blocking_clock = fake_clock();
    blocking_clock.sleep = [&](milliseconds) {
        // A promise can be fulfilled only once; a second set_value would throw on the next sleep.
        // The flag needs no lock because only the thread of the first flow uses it.
        if (!signalled) {
            signalled = true;
            first_polling.set_value();
        }
        released.wait();
    };
    // Without std::launch::async the flow might not start until get() is called, and the wait on
    // the next line would never end.
    auto first = std::async(std::launch::async, [&] { return run_cloud_translation_flow(request(), blocking_clock); });
    first_polling.get_future().wait();
    // Paused and resumed while the first flow polls: the task is claimed again and a second flow starts.
    {
        // The lock is free here because the first flow sleeps without holding it. The order
        // matters: a task has to be resumed before it can be claimed again.
        auto guard = db->lock();
        ASSERT_OK(pause_task(*guard.value(), task_id));
        ASSERT_OK(resume_task(*guard.value(), task_id));
        ASSERT_TRUE(claim_next_queued_task(*guard.value()).value().has_value());
    }
    auto second = std::async(std::launch::async, [&] { return run_cloud_translation_flow(request(), fake_clock()); });
    // No result after 300 ms and still a single debit show that the second flow waits for the
    // first before it charges anything.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(service.requests("POST", "/points/cloud-task/debit").size(), 1u);
    // The shared future stays ready from now on, so later sleeps of the first flow return at once.
    release.set_value();
    ASSERT_OK(first.get());
    ASSERT_OK(second.get());
    // The first flow completed the task; the second charged nothing and left it completed.
    EXPECT_EQ(service.requests("POST", "/points/cloud-task/debit").size(), 1u);
    EXPECT_EQ(service.requests("POST", "/tasks/multipart").size(), 1u);
    EXPECT_EQ(task().status, TaskStatus::Completed);
    EXPECT_EQ(task().progress, 100);
}

TEST_F(CloudFlow, InstalledIntoTheEnginesWorkers)
{
    // With no statuses before the final one, the first poll can already report success. That
    // matters because this call takes no fake clock, so a pause would be a real one.
    service.set_state({ { "task_plan", { { "statuses", json::array() }, { "final", "success" }, { "artifact", { { "width", 2 }, { "height", 2 } } } } } });
    // Has to come before run_cloud_translation, which reaches the flow through what is installed
    // here.
    install_cloud_translation();
    ASSERT_OK(run_cloud_translation(request()));
    EXPECT_EQ(task().status, TaskStatus::Completed);
}

} // namespace
} // namespace qv
