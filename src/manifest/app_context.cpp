#include "manifest/app_context.h"

namespace qv {

EmbeddedAssets const& EmbeddedAssets::compiled()
{
    static EmbeddedAssets const assets(
        std::span<EmbeddedAssetEntry const>(embedded_asset_entries, embedded_asset_count), qv_embedded_asset_blob);
    return assets;
}

Result<AppContext> build_app_context()
{
    AppContext context;
    context.assets = &EmbeddedAssets::compiled();
    context.asset_scope = AssetScope::for_this_user();
    return context;
}

} // namespace qv
