#include "app/run.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <pthread.h>
#include <thread>

#include "shell/window/window_mode.h"
#include "app/setup_app.h"
#include "cloud_api/cloud_flow.h"
#include "commands/dispatcher.h"
#include "engine/window_events.h"
#include "platform/environment.h"
#include "platform/os_error.h"
#include "shell/core/builtin_plugins.h"
#include "shell/core/scripted_dialogs.h"
#include "shell/core/scripted_opener.h"
#include "shell/core/system_opener.h"
#include "shell/serve/serve_front_end.h"

namespace qv {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// The context is built on a thread of its own with a generous stack, and waited for.
Result<AppContext> build_context_on_large_stack()
{
    struct Job {
        std::optional<Result<AppContext>> result;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    int failure = pthread_create(&thread, &attributes, [](void* argument) -> void* {
        auto* job = static_cast<Job*>(argument);
        job->result.emplace(build_app_context());
        return nullptr;
    }, &job);
    pthread_attr_destroy(&attributes);
    if (failure != 0)
        return error("failed to start the thread that builds the application context");
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

void add_application(ShellBuilder& builder)
{
    builder.plugin(make_opener_plugin())
        .plugin(make_dialog_plugin())
        .setup([](ShellApp& app) {
            // Cloud tasks claimed by the first scheduling pass run through the cloud flow.
            install_cloud_translation();
            SetupSeams seams;
            seams.register_state = [&app](AppState state) {
                app.states().manage(std::make_shared<AppState>(std::move(state)));
            };
            return setup_app(seams);
        })
        .on_window_event([](ShellApp& app, WindowEvent event) {
            auto kind = event == WindowEvent::CloseRequested ? WindowEventKind::CloseRequested : WindowEventKind::Other;
            auto state = app.app_state();
            handle_window_event(kind, state.get());
        })
        .invoke_handler(dispatch_command);
}

// Interrupts end the server like closing the window. A handler (rather than a blocked mask) catches
// them on whatever thread they land, threads that libraries started before us included; it only
// wakes the thread that stops the server.
int interrupt_pipe[2] = { -1, -1 };

void on_interrupt(int)
{
    char const wake = 1;
    [[maybe_unused]] auto written = ::write(interrupt_pipe[1], &wake, 1);
}

Result<void> catch_interrupts()
{
    if (::pipe2(interrupt_pipe, O_CLOEXEC) != 0)
        return error(last_os_error_text());
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    return {};
}

// Tests answer the dialogs and follow the opened links through a script; without one both are left
// empty for the front end's own.
ShellServices scripted_services(RunOptions const& options)
{
    if (!options.dialog_script)
        return {};
    return {std::make_unique<ScriptedDialogs>(*options.dialog_script), std::make_unique<ScriptedOpener>(*options.dialog_script)};
}

Result<void> run_serve(ShellBuilder& builder, AppContext context, RunOptions const& options)
{
    std::signal(SIGPIPE, SIG_IGN);

    auto services = scripted_services(options);
    if (!services.dialogs) {
        services.dialogs = make_display_dialogs();
        services.opener = std::make_unique<SystemOpener>();
    }
    ServeOptions serve;
    serve.port = options.port;
    serve.token = env_var("QUORVIN_SERVE_TOKEN");
    serve.on_ready = [](std::string const& url) {
        std::printf("serving %s\n", url.c_str());
        std::fflush(stdout);
    };
    ServeFrontEnd front_end(std::move(serve), std::move(services.dialogs), std::move(services.opener));
    TRY(catch_interrupts());
    std::thread([&front_end] {
        char wake;
        while (::read(interrupt_pipe[0], &wake, 1) < 0 && errno == EINTR) {
        }
        front_end.stop();
    }).detach();
    return builder.run(std::move(context), front_end);
}

} // namespace

int run(RunOptions const& options)
{
    bool const serve = options.mode == RunOptions::Mode::Serve;
    ShellBuilder builder;
    add_application(builder);
    auto context = build_context_on_large_stack();
    if (!context.ok()) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 1;
    }
    auto result = serve ? run_serve(builder, context.release_value(), options)
                        : run_window(builder, context.release_value(), scripted_services(options), options.start_route.value_or(""));
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace qv
