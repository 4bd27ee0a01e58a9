#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud_api/cloud_service_fixture.h"
#include "state/app_state.h"

namespace qv::testing {

// Application paths for the whole test process: a data folder, a resource folder with the three
// scripts, and a private temporary folder (XDG_RUNTIME_DIR) for the staging root.
struct RuntimeFolders {
    std::filesystem::path root;
    std::filesystem::path data_dir;
    std::filesystem::path staging_root;

    std::filesystem::path runtime_python() const { return data_dir / "runtime/envs/quorvin-translate/bin/python3"; }
    std::filesystem::path archive() const { return data_dir / ".local/translate-runtime-bundle-download.7z"; }
};
RuntimeFolders const& runtime_folders();

// A fresh installer state against the substitute service; the data folder's runtime, archive,
// skip marker and staging folders are cleared before each test.
class RuntimeTest : public CloudServiceTest {
protected:
    void SetUp() override;

    // Serves `archive` as the bundle and publishes its address with the given digest key pair.
    void publish_bundle(std::filesystem::path const& archive, std::string const& sha256,
        nlohmann::json bundle_options = nlohmann::json::object());

    // Starts a download and polls the record until it ends; every record seen is kept.
    std::vector<RuntimeInstallProgress> download_and_wait();

    RuntimeInstallProgress progress_record();
    void set_progress_record(RuntimeInstallProgress record);

    // The staging- folders in the staging root.
    std::vector<std::filesystem::path> staging_dirs() const;

    RuntimeFolders const& folders = runtime_folders();
    std::shared_ptr<RuntimeSetupState> runtime = std::make_shared<RuntimeSetupState>();
    RuntimeSetupState& state = *runtime;
};

nlohmann::json config_entry(std::string env_key, std::string value, bool enabled = true,
    std::string scope_type = "global", std::string scope_ref = "translate_runtime_bundle");

} // namespace qv::testing
