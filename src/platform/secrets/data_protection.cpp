/*
 * Turns a secret into prefixed base64 text and back, using XChaCha20-Poly1305 under the per-user
 * key. Sealing lays out nonce, ciphertext and tag in one buffer and encodes it; opening first
 * decodes the text and checks its shape, then loads the key and authenticates. The test for
 * protected form uses the same shape check without loading the key, so a positive answer does not
 * prove that the value can be opened.
 */
#include "platform/secrets/data_protection.h"

#include "platform/secrets/data_protection_key.h"

#include <optional>
#include <sodium.h>
#include <vector>

namespace qv {

namespace {

constexpr std::size_t nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;

Result<void> ensure_sodium()
{
    // A static local runs sodium_init once, even when several threads arrive together, and later
    // calls reuse its status.
    static int const status = sodium_init();
    if (status < 0)
        return error("libsodium could not be initialised");
    return {};
}

// The sealed bytes (nonce, ciphertext and tag) of a value in protected form.
std::optional<std::vector<unsigned char>> sealed_bytes(std::string_view stored)
{
    if (!stored.starts_with(protected_secret_prefix) || !ensure_sodium().ok())
        return std::nullopt;
    auto const encoded = stored.substr(protected_secret_prefix.size());
    // Room for the longest possible decoding, cut to the real length below. An empty secret seals
    // to 24 + 16 = 40 bytes, which is 56 characters, so 45 bytes are set aside and 40 are kept.
    std::vector<unsigned char> sealed(encoded.size() / 4 * 3 + 3);
    std::size_t length = 0;
    char const* end = nullptr;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, &end,
            sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != encoded.data() + encoded.size() || length < nonce_size + tag_size)
        return std::nullopt;
    sealed.resize(length);
    return sealed;
}

// The version prefix is bound into the seal so a blob cannot be replayed under another format.
unsigned char const* associated_data() { return reinterpret_cast<unsigned char const*>(protected_secret_prefix.data()); }

} // namespace

Result<std::string> protect_secret(std::string_view plain)
{
    TRY(ensure_sodium());
    auto const key = TRY(load_data_protection_key(CreateKey::IfMissing));
    std::vector<unsigned char> sealed(nonce_size + plain.size() + tag_size);
    // A new random nonce for each call, so sealing the same text twice gives different blobs. It
    // is stored in front of the ciphertext because opening needs it again.
    randombytes_buf(sealed.data(), nonce_size);
    unsigned long long cipher_length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + nonce_size, &cipher_length,
        reinterpret_cast<unsigned char const*>(plain.data()), plain.size(), associated_data(),
        protected_secret_prefix.size(), nullptr, sealed.data(), key.data());

    std::string encoded(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1); // the terminating NUL
    return std::string(protected_secret_prefix) + encoded;
}

bool is_protected_secret(std::string_view stored) { return sealed_bytes(stored).has_value(); }

std::string unprotect_secret(std::string_view stored)
{
    auto const sealed = sealed_bytes(stored);
    if (!sealed)
        return std::string(stored);
    auto const key = load_data_protection_key(CreateKey::Never);
    if (!key.ok())
        return {};
    std::string plain(sealed->size() - nonce_size - tag_size, '\0');
    unsigned long long plain_length = 0;
    // The tag covers both the ciphertext and the prefix, so a different key or a changed byte
    // fails here and gives empty text.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_length,
            nullptr, sealed->data() + nonce_size, sealed->size() - nonce_size, associated_data(),
            protected_secret_prefix.size(), sealed->data(), key.value().data())
        != 0)
        return {};
    plain.resize(plain_length);
    return plain;
}

} // namespace qv
