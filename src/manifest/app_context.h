#pragma once

#include "manifest/app_identity.h"
#include "manifest/asset_scope.h"
#include "manifest/embedded_assets.h"
#include "platform/result.h"

namespace qv {

// Everything the shell runs the application with, fixed at start-up: identity, the one window,
// the embedded frontend and the asset scope. The permission table is compiled in (permissions.h).
struct AppContext {
    AppIdentity identity = app_identity;
    WindowSettings main_window = main_window_settings;
    AssetSource const* assets = nullptr;
    AssetScope asset_scope {{}};
};

// The context of this build for the running user.
Result<AppContext> build_app_context();

} // namespace qv
