#include "shell/window/gtk_dialogs.h"

#include <gtk/gtk.h>

#include "shell/core/file_patterns.h"
#include "shell/window/gtk_thread.h"

namespace qv {

namespace {

void add_filters(GtkFileChooser* chooser, std::vector<FileFilter> const& filters)
{
    for (auto const& filter : filters) {
        auto* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (auto const& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, extension_glob(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

std::vector<std::filesystem::path> run_chooser(GtkFileChooserAction action, bool multiple, std::string const& name,
    std::vector<FileFilter> const& filters)
{
    bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    auto* dialog = gtk_file_chooser_native_new(nullptr, nullptr, action, saving ? "_Save" : "_Open", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (saving) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, name.c_str());
    }
    add_filters(chooser, filters);
    std::vector<std::filesystem::path> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = files; item; item = item->next) {
            chosen.emplace_back(static_cast<char*>(item->data));
            g_free(item->data);
        }
        g_slist_free(files);
    }
    g_object_unref(dialog);
    return chosen;
}

} // namespace

std::vector<std::filesystem::path> GtkDialogs::open_files(std::vector<FileFilter> const& filters, FileSelection selection)
{
    return run_on_gtk_thread<std::vector<std::filesystem::path>>([&] {
        return run_chooser(GTK_FILE_CHOOSER_ACTION_OPEN, selection == FileSelection::Multiple, {}, filters);
    });
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder()
{
    return run_on_gtk_thread<std::optional<std::filesystem::path>>([] {
        auto chosen = run_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, {}, {});
        return chosen.empty() ? std::nullopt : std::optional(chosen.front());
    });
}

std::optional<std::filesystem::path> GtkDialogs::save_file(std::string const& suggested_name,
    std::vector<FileFilter> const& filters)
{
    return run_on_gtk_thread<std::optional<std::filesystem::path>>([&] {
        auto chosen = run_chooser(GTK_FILE_CHOOSER_ACTION_SAVE, false, suggested_name, filters);
        return chosen.empty() ? std::nullopt : std::optional(chosen.front());
    });
}

void GtkDialogs::show_message(MessageBox const& message)
{
    run_on_gtk_thread<int>([&] {
        auto type = message.kind == MessageKind::Error ? GTK_MESSAGE_ERROR
            : message.kind == MessageKind::Warning     ? GTK_MESSAGE_WARNING
                                                       : GTK_MESSAGE_INFO;
        auto* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", message.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        return 0;
    });
}

} // namespace qv
