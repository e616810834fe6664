// Who an age file is for: a passphrase (the scrypt stanza) or X25519 keys (age1… recipients,
// AGE-SECRET-KEY-1… identities), and how the file key is wrapped for each and unwrapped.
#pragma once

#include "age/Crypto.h"
#include "age/Header.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int AgeDefaultWorkFactor = 18;
inline constexpr int AgeMinWorkFactor = 10;   // what --work-factor accepts
inline constexpr int AgeMaxWorkFactor = 22;   // the most a file may ask for when it is opened

using TX25519Recipient = std::array<uint8_t, 32>;

// An identity's secret scalar and its recipient.
struct TX25519Identity {
    TKey32 Secret;
    TX25519Recipient Recipient{};
};

// "age1…" → the key; nothing when it is not one.
std::optional<TX25519Recipient> ParseRecipient(std::string_view Text);
std::string RecipientText(const TX25519Recipient& Key);
// "AGE-SECRET-KEY-1…" → the identity; nothing when it is not one.
std::unique_ptr<TX25519Identity> ParseIdentity(std::string_view Text);
std::string IdentityText(const TX25519Identity& Identity);
std::unique_ptr<TX25519Identity> NewIdentity();

// The stanzas that wrap FileKey.
TStanza ScryptStanza(const TFileKey& FileKey, std::string_view Passphrase, int WorkFactor);
TStanza X25519Stanza(const TFileKey& FileKey, const TX25519Recipient& Recipient);

// The file key from a header's stanzas, with a passphrase or with identities; raises
// EAgeError saying why none could be had (a wrong passphrase, no matching identity, a file for a
// kind of key Veltrane does not open, a stanza that breaks the format's rules).
void UnwrapWithPassphrase(const THeader& Header, std::string_view Passphrase, TFileKey& FileKey,
                          int MaxWorkFactor = AgeMaxWorkFactor);
void UnwrapWithIdentities(const THeader& Header, const std::vector<const TX25519Identity*>& Identities, TFileKey& FileKey);

// Whether the header is for a passphrase (its one stanza is scrypt).
bool IsForPassphrase(const THeader& Header);

// Whether Header has a stanza for age keys; raises EAgeError naming what the file is for when it
// has none for a passphrase and none for age keys.
bool IsForAgeKeys(const THeader& Header);
