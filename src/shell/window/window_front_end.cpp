#include "shell/window/window_front_end.h"

#include <cstring>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/command_result.h"
#include "manifest/permissions.h"
#include "platform/system_languages.h"
#include "shell/core/page_security_policy.h"
#include "shell/core/shell_app.h"
#include "shell/window/gtk_theme.h"
#include "shell/window/gtk_thread.h"

namespace qv {

namespace {

constexpr char page_origin[] = "app://localhost";

struct Session {
    ShellApp* app;
    WindowFrontEnd* front_end;
    WebKitWebView* view = nullptr;
};

template <typename T>
struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

bool is_own_page(WebKitWebView* view)
{
    char const* uri = webkit_web_view_get_uri(view);
    return uri && std::strncmp(uri, "app://localhost/", 16) == 0;
}

// The body moves into the stream as it is; the response is finished on the UI thread, as WebKit requires.
void finish(WebKitURISchemeRequest* request, SchemeResponse scheme)
{
    auto* body = new std::string(std::move(scheme.body));
    auto const size = static_cast<gint64>(body->size());
    auto* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), scheme.status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), scheme.content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : scheme.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Decompressing the page's files and reading the user's run on the scheme thread, so the window
// keeps painting and answering messages meanwhile; the answers come back in the order asked.
void answer_off_ui_thread(WebKitURISchemeRequest* request, ShellApp& app, std::function<SchemeResponse()> serve)
{
    g_object_ref(request);
    app.run_scheme_work([request, serve = std::move(serve)] {
        auto scheme = std::make_shared<SchemeResponse>(serve());
        queue_on_gtk_loop([request, scheme] {
            finish(request, std::move(*scheme));
            g_object_unref(request);
        });
    });
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto* app = static_cast<Session*>(data)->app;
    answer_off_ui_thread(request, *app, [app, path = std::string(webkit_uri_scheme_request_get_path(request))] {
        auto scheme = app->serve_app(path);
        if (scheme.content_type == "text/html")
            scheme.headers.emplace_back("Content-Security-Policy", page_security_policy(scheme.body, "asset:"));
        return scheme;
    });
}

void serve_asset_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto* app = static_cast<Session*>(data)->app;
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.starts_with('/'))
        path.erase(0, 1);
    std::optional<std::string> range;
    if (auto* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (char const* value = soup_message_headers_get_one(headers, "Range"))
            range = value;
    }
    answer_off_ui_thread(request, *app, [app, path = std::move(path), range = std::move(range)] {
        return app->serve_asset({path, range, page_origin});
    });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* session = static_cast<Session*>(data);
    auto* context = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    // Answers come from the command thread; one that comes after the window closed is never given.
    auto answer = [context, reply](std::string text) {
        queue_on_gtk_loop([context, reply, text = std::move(text)] {
            GObjectPtr<JSCValue> result(jsc_value_new_string(context, text.c_str()));
            webkit_script_message_reply_return_value(reply, result.get());
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    };
    if (!jsc_value_is_string(value)) {
        answer(reply_err("a shell message is a string"));
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    auto origin = is_own_page(session->view) ? PageOrigin::Local : PageOrigin::Remote;
    if (origin != PageOrigin::Local) {
        answer(reply_err("the shell serves only the application's own page"));
        return TRUE;
    }
    session->app->handle_message(message, {"main", origin}, answer);
    return TRUE;
}

// The page never leaves the application: web, e-mail and telephone links go to the system's
// handler, and anything else (a dropped file, a foreign address) is not loaded.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* session = static_cast<Session*>(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.starts_with("app://localhost/")) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (opener_scope_allows(uri) && webkit_navigation_action_is_user_gesture(action))
        (void)session->front_end->opener().open_url(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// WebKit takes the page's languages from the process locale, which falls back to C (and so
// English) whenever the user's locale is not installed; the page picks its UI language from them.
void set_page_languages(WebKitWebContext* context, std::vector<std::string> const& languages)
{
    if (languages.empty())
        return;
    std::vector<char const*> list;
    for (auto const& language : languages)
        list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Session*>(data)->app->emit_window_event(WindowEvent::CloseRequested);
    return FALSE;
}

} // namespace

Result<void> WindowFrontEnd::run(ShellApp& app)
{
    if (!gtk_init_check(nullptr, nullptr))
        return error("cannot open the display");
    gtk_settings_get_default();
    Session session {&app, this};
    auto const& window_settings = app.context().main_window;

    auto data_dir = m_web_data_dir.string();
    auto cache_dir = (m_web_data_dir / "cache").string();
    GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    auto* security = webkit_web_context_get_security_manager(web_context.get());
    for (auto scheme : {"app", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    // WebKit shows the page only the first language, so the shell object carries the whole list.
    auto const languages = system_languages();
    set_page_languages(web_context.get(), languages);
    webkit_web_context_register_uri_scheme(web_context.get(), "app", serve_app_scheme, &session, nullptr);
    webkit_web_context_register_uri_scheme(web_context.get(), "asset", serve_asset_scheme, &session, nullptr);

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    auto script = app.page_script("(text) => window.webkit.messageHandlers.quorvin.postMessage(text)",
        "asset://localhost/", languages);
    auto* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
    webkit_user_script_unref(user_script);
    g_signal_connect(content.get(), "script-message-with-reply-received::quorvin", G_CALLBACK(on_message), &session);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "quorvin", nullptr);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager", content.get(), nullptr));
    session.view = view;
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &session);

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), std::string(window_settings.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_window), window_settings.width, window_settings.height);
    gtk_window_set_icon_name(GTK_WINDOW(m_window), std::string(app.context().identity.identifier).c_str());
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(view));
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), &session);
    g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));

    // The start page is the root address (the app scheme answers it with index.html), so the page's
    // router sees "/" and not the file's name. The web process starts on it while the setup hook
    // runs: the page's scheme requests and messages are answered from the main loop, which begins
    // only after the hook.
    std::string start_route = !m_start_route.empty() ? m_start_route
        : window_settings.url == "index.html"        ? "/"
                                                      : "/" + std::string(window_settings.url);
    webkit_web_view_load_uri(view, (std::string(page_origin) + start_route).c_str());
    TRY(app.run_setup());
    gtk_main();
    m_window = nullptr;
    app.emit_window_event(WindowEvent::Destroyed);
    return {};
}

void WindowFrontEnd::set_window_title(std::string const& title)
{
    post_to_gtk_thread([this, title] {
        if (m_window)
            gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    });
}

void WindowFrontEnd::set_window_theme(std::optional<Theme> theme) { set_app_theme(theme); }

void WindowFrontEnd::set_app_theme(std::optional<Theme> theme)
{
    post_to_gtk_thread([this, theme] {
        auto* settings = gtk_settings_get_default();
        if (!settings)
            return;
        if (!m_system_prefers_dark) {
            gboolean dark = FALSE;
            g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
            m_system_prefers_dark = dark != FALSE;
        }
        bool dark = theme ? *theme == Theme::Dark : *m_system_prefers_dark;
        set_prefer_dark_theme(settings, dark);
    });
}

} // namespace qv
