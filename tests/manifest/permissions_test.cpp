#include <gtest/gtest.h>

#include "manifest/permissions.h"

namespace qv {
namespace {

TEST(Permissions, OnlyTheMainWindowsOwnPagesGetGrants)
{
    for (auto operation : {"app.name", "app.version", "app.set_app_theme", "window.set_title", "window.set_theme",
             "dialog.message", "opener.open_url"}) {
        SCOPED_TRACE(operation);
        EXPECT_TRUE(is_operation_granted(operation, "main", PageOrigin::Local));
        EXPECT_FALSE(is_operation_granted(operation, "main", PageOrigin::Remote));
        EXPECT_FALSE(is_operation_granted(operation, "other", PageOrigin::Local));
    }
    for (auto operation : {"window.close", "window.set_size", "window.minimize", "window.hide", "opener.open_path",
             "fs.read_file", "app.name ", "App.name", ""}) {
        SCOPED_TRACE(operation);
        EXPECT_FALSE(is_operation_granted(operation, "main", PageOrigin::Local));
    }
}

TEST(Permissions, OpenerScope)
{
    for (auto url : {"https://example.com/a?b", "http://x", "mailto:a@b.c", "tel:+123"})
        EXPECT_TRUE(opener_scope_allows(url)) << url;
    for (auto url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://x", "", " https://x", "asset://localhost/x"})
        EXPECT_FALSE(opener_scope_allows(url)) << url;
}

} // namespace
} // namespace qv
