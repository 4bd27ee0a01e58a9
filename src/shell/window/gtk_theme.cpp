#include "shell/window/gtk_theme.h"

namespace qv {

void set_prefer_dark_theme(GtkSettings* settings, bool dark)
{
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if ((current != FALSE) != dark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

} // namespace qv
