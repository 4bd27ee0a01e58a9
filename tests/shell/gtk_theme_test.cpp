#include <gtest/gtest.h>

#include "shell/window/gtk_theme.h"

namespace qv {
namespace {

int theme_changes(GtkSettings* settings, bool dark)
{
    int changes = 0;
    auto handler = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }), &changes);
    set_prefer_dark_theme(settings, dark);
    g_signal_handler_disconnect(settings, handler);
    return changes;
}

TEST(GtkTheme, OnlyAChangedPreferenceReachesGtk)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    auto* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);

    EXPECT_EQ(theme_changes(settings, false), 0);
    EXPECT_EQ(theme_changes(settings, true), 1);
    EXPECT_EQ(theme_changes(settings, true), 0);
    EXPECT_EQ(theme_changes(settings, false), 1);
    gboolean dark = TRUE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_FALSE(dark);
}

} // namespace
} // namespace qv
