/*
 * Points the cloud API at a fake service before each test, builds JSON answers from a status and a
 * body, and looks headers up in a request.
 */
#pragma once

#include <gtest/gtest.h>

#include "fakes/cloud_service/fake_cloud_service.h"
#include "platform/environment.h"
#include "state/ui_language.h"

namespace qv::testing {

// A substitute cloud service that the cloud API address points at for the test.
class CloudServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable has to be set first, since applying the zh-CN address is expected to return
        // this value.
        ASSERT_TRUE(set_env_var("QUORVIN_CLOUD_API_BASE_URL_ZH_CN", service.base_url()).ok());
        ASSERT_EQ(apply_cloud_api_base_url("zh-CN"), service.base_url());
    }

    FakeCloudService service;
};

inline nlohmann::json answer(int status, nlohmann::json body)
{
    return { { "status", status }, { "json", std::move(body) } };
}

inline nlohmann::json text_answer(int status, std::string body)
{
    return { { "status", status }, { "body", std::move(body) } };
}

// Names are compared exactly, case included; the first match wins.
inline std::string header_of(nlohmann::json const& request, std::string_view name)
{
    for (auto const& header : request["headers"]) {
        if (header[0].get<std::string>() == name)
            return header[1];
    }
    return "<absent>";
}

} // namespace qv::testing
