// Ending the application while its pipelines run: the process must end without destroying what
// the still-running task workers use (the sanitizer build reports any such use).

#include "serve_road_fixture.h"

namespace qv::testing {
namespace {

TEST_F(ServeRoad, EndingWhilePipelinesRunIsClean)
{
    auto warmup = poll("get_engine_warmup_status", json::object(),
        [](json const& status) { return status["ready"] == true || !status["error"].is_null(); });
    ASSERT_EQ(warmup["ready"], true) << warmup.dump();
    auto picks = invoke("pick_security_scoped_image_files");
    ASSERT_EQ(picks, json({picked.string()}));
    for (int i = 0; i < 6; ++i) {
        auto created = invoke("create_translation_task_from_path",
            {{"request", {{"filePath", picks[0]}, {"sourceLang", "ja"}, {"targetLang", "en"}}}});
        ASSERT_TRUE(created.is_object()) << created.dump();
    }
    ::kill(server->pid(), SIGTERM);
    auto ended = server->wait_for(30s);
    ASSERT_TRUE(ended.ok() && ended.value());
    EXPECT_EQ(ended.value()->text(), "exit code: 0");
    server.reset();
}

} // namespace
} // namespace qv::testing
