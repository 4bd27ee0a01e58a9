#pragma once

#include <gtk/gtk.h>

namespace qv {

// Sets GTK's dark-theme preference. Every set reloads the theme on the GTK thread, which also
// answers the page's requests (tens to hundreds of milliseconds on a busy machine), even when the
// value stays: the page asks for its theme several times while it starts, so an unchanged value
// is left alone.
void set_prefer_dark_theme(GtkSettings* settings, bool dark);

} // namespace qv
