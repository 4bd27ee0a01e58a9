#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/local_services.h"
#include "runtime/installer/runtime_env_config.h"
#include "runtime/installer/runtime_setup.h"
#include "runtime/runtime_fixture.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using nlohmann::json;
using testing::config_entry;

constexpr char const* linux_key = "TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL_LINUX_X64";
constexpr char const* generic_key = "TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL";

std::vector<RuntimeEnvConfigEntry> entries(json const& array)
{
    auto read = read_json<std::vector<RuntimeEnvConfigEntry>>(array);
    EXPECT_TRUE(read.ok()) << read.error();
    return read.release_value();
}

TEST(RuntimeBundleAddress, ChoosesThePlatformKeyThenTheGenericOne)
{
    struct Case {
        json configs;
        std::optional<std::string> url;
        std::optional<std::string> sha256;
    };
    std::vector<Case> cases {
        { json::array({ config_entry(linux_key, "  "), config_entry(generic_key, "https://a/b.7z"),
              config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64", "aa"), config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256", "bb") }),
            "https://a/b.7z", "bb" },
        { json::array({ config_entry(linux_key, "\n https://x/l.7z \t"), config_entry(generic_key, "https://a/b.7z"),
              config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256", "bb") }),
            "https://x/l.7z", std::nullopt },
        { json::array({ config_entry(generic_key, " "), config_entry(generic_key, "https://later") }), std::nullopt, std::nullopt },
        { json::array({ config_entry(generic_key, "https://off", false), config_entry(generic_key, "https://big", true, "Global"),
              config_entry(generic_key, "https://other", true, "global", "frontend_flags") }),
            std::nullopt, std::nullopt },
        { json::array(), std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        auto source = runtime_bundle_source_from_configs(entries(c.configs));
        ASSERT_EQ(source.has_value(), c.url.has_value()) << c.configs.dump();
        if (source) {
            EXPECT_EQ(source->url, *c.url);
            EXPECT_EQ(source->sha256, c.sha256);
        }
    }
}

class RuntimeSetup : public testing::RuntimeTest { };

TEST_F(RuntimeSetup, InstalledRuntimeAsksNothing)
{
    testing::write_file(folders.runtime_python(), "");
    auto status = runtime_setup_status_json(get_runtime_setup_state(state));
    EXPECT_EQ(status.dump(), R"({"needsPrompt":false,"skipped":false,"installed":true,"bundledInstall":false,)"
                             R"("downloadUrl":null,"platform":"linux-x86_64","downloadInProgress":false,"unavailableReason":null})");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RuntimeSetup, PromptsWhenAnAddressIsKnownAndTheUserDidNotSkip)
{
    service.set_state({ { "runtime_configs", json::array({ config_entry(linux_key, "https://cdn/r.7z"),
        config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64", "aa") }) } });
    auto status = get_runtime_setup_state(state);
    EXPECT_TRUE(status.needs_prompt);
    EXPECT_EQ(status.unavailable_reason, std::nullopt);
    EXPECT_FALSE(status.installed);
    EXPECT_EQ(status.download_url, "https://cdn/r.7z");

    auto skipped = set_runtime_setup_skipped(state, RuntimeSetupSkipped::Yes);
    ASSERT_OK(skipped);
    EXPECT_TRUE(skipped.value().skipped);
    EXPECT_FALSE(skipped.value().needs_prompt);
    EXPECT_EQ(skipped.value().download_url, "https://cdn/r.7z");
    EXPECT_EQ(testing::read_file(folders.data_dir / "runtime_setup_skipped"), "1");

    ASSERT_OK(set_runtime_setup_skipped(state, RuntimeSetupSkipped::No));
    ASSERT_OK(set_runtime_setup_skipped(state, RuntimeSetupSkipped::No));
    EXPECT_FALSE(std::filesystem::exists(folders.data_dir / "runtime_setup_skipped"));

    // The address is cached after the first lookup: no further request.
    EXPECT_EQ(service.requests("GET", "/products/runtime-env-configs").size(), 1u);
}

TEST_F(RuntimeSetup, AnAddressWithoutItsDigestGivesTheReasonInsteadOfAPrompt)
{
    service.set_state({ { "runtime_configs", json::array({ config_entry(linux_key, "https://cdn/r.7z") }) } });
    auto status = get_runtime_setup_state(state);
    EXPECT_FALSE(status.needs_prompt);
    EXPECT_EQ(status.download_url, "https://cdn/r.7z");
    EXPECT_EQ(status.unavailable_reason, "runtime_bundle_sha256_missing");
}

TEST_F(RuntimeSetup, FailedLookupsAreNotCached)
{
    auto broken = json::array({ config_entry(linux_key, "https://x") });
    broken[0].erase("enabled");
    service.script("GET", "/products/runtime-env-configs",
        json::array({ testing::text_answer(500, "down"), testing::answer(200, broken),
            testing::answer(200, { { "entries", json::array() } }), testing::answer(200, json::array({ config_entry(linux_key, "https://x") })) }));
    for (int i = 0; i < 3; ++i) {
        auto status = get_runtime_setup_state(state);
        EXPECT_FALSE(status.needs_prompt);
        EXPECT_EQ(status.download_url, std::nullopt);
    }
    EXPECT_EQ(get_runtime_setup_state(state).download_url, "https://x");
    EXPECT_EQ(service.requests().size(), 4u);

    service.script("GET", "/products/runtime-env-configs", json::array({ testing::text_answer(404, "{}") }));
    ASSERT_ERROR(fetch_runtime_env_configs(), "拉取运行环境配置失败（HTTP 404 Not Found）");
}

TEST_F(RuntimeSetup, StartRefusals)
{
    ASSERT_ERROR(begin_runtime_bundle_download(state), "未配置当前平台的 Python 运行环境下载地址");

    // A download under way: the start is refused, the services are stopped all the same.
    set_progress_record(RuntimeInstallProgress { "extracting", 100.0, "extracting", std::nullopt });
    service.set_state({ { "runtime_configs", json::array({ config_entry(linux_key, "https://cdn/r.7z") }) } });
    AppState app;
    app.services = std::make_shared<ServicesState>();
    app.services->ocr_ready = true;
    app.services->inpaint_ready = true;
    app.runtime = runtime;
    ASSERT_ERROR(start_runtime_bundle_download(app), "runtime_bundle_already_in_progress");
    EXPECT_FALSE(app.services->ocr_ready);
    EXPECT_FALSE(app.services->inpaint_ready);
    EXPECT_TRUE(get_runtime_setup_state(state).download_in_progress);

    // An installed runtime: success without touching the record.
    testing::write_file(folders.runtime_python(), "");
    ASSERT_OK(start_runtime_bundle_download(app));
    EXPECT_EQ(get_runtime_bundle_download_progress(state).phase, "extracting");
}

TEST_F(RuntimeSetup, ProgressRecordAndItsPoisonedForm)
{
    EXPECT_EQ(runtime_install_progress_json(get_runtime_bundle_download_progress(state)).dump(),
        R"({"phase":"idle","percent":null,"message":"","error":null})");
    set_progress_record(RuntimeInstallProgress { "failed", 42.5, "install_failed", "boom" });
    EXPECT_EQ(runtime_install_progress_json(get_runtime_bundle_download_progress(state)).dump(),
        R"({"phase":"failed","percent":42.5,"message":"install_failed","error":"boom"})");
    state.install_progress->mark_poisoned();
    EXPECT_EQ(get_runtime_bundle_download_progress(state).phase, "idle");
    EXPECT_FALSE(get_runtime_setup_state(state).download_in_progress);
}

} // namespace
} // namespace qv
