#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

// Secrets at rest are sealed with a random per-user key (see data_protection_key.h) and stored as
// "qv1:" followed by base64 of the nonce and the ciphertext.
inline constexpr std::string_view protected_secret_prefix = "qv1:";

// The protected form of a secret; fails when the per-user key cannot be read or created.
Result<std::string> protect_secret(std::string_view plain);

// The clear text of a stored value. A value not in protected form is returned unchanged, so values
// written before protection existed keep working; a protected value that cannot be opened (another
// user's key, a damaged key or blob) reads as empty text, never as the blob.
std::string unprotect_secret(std::string_view stored);

// Whether a stored value has the protected form (prefix and a well-formed sealed blob).
bool is_protected_secret(std::string_view stored);

} // namespace qv
