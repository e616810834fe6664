/*
 * Wraps a file key into header stanzas and gets it out again. Both kinds work alike: a 32-byte key
 * is derived, by scrypt from a passphrase or by X25519 and HKDF from a key pair, and seals the
 * file key into the stanza's body. Unwrapping builds the same salt bytes in the same order, so the
 * two sides have to change together. A stanza's form is checked before a key is derived from it.
 * The text forms of recipients and identities are read and made here as well. The header's MAC is
 * not checked here.
 */
#include "age/Recipients.h"
#include "platform/Translate.h"

#include "age/Encoding.h"
#include "age/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char ScryptLabel[] = "age-encryption.org/v1/scrypt";
constexpr char X25519Info[] = "age-encryption.org/v1/X25519";
// A fixed nonce will do because a wrapping key seals only one file key: each stanza derives its
// own from a fresh random salt or ephemeral secret.
const uint8_t ZeroNonce[12] = {};

// Does not return, so the code after a check that calls it may rely on what was checked, such as
// an optional that holds a value.
[[noreturn]] void Damaged(const std::string& What) { throw EAgeError(Tr("the age header is damaged: %1", {What})); }

std::vector<uint8_t> Wrapped(const TKey32& Key, const TFileKey& FileKey)
{
    std::vector<uint8_t> Body(FileKey.size() + 16);
    Seal(Key, ZeroNonce, FileKey.data(), FileKey.size(), Body.data());
    return Body;
}

// False when the body does not authenticate under Key. Callers first make sure that Body is 32
// bytes, the file key and its 16-byte tag, so that what is opened fits FileKey.
bool Unwrapped(const TKey32& Key, const std::vector<uint8_t>& Body, TFileKey& FileKey)
{
    return Open(Key, ZeroNonce, Body.data(), Body.size(), FileKey.data());
}

// A file with a stanza of a type Veltrane does not open: what it is for, in a user's words.
[[noreturn]] void NotOurs(const THeader& Header)
{
    // Judges by the first stanza alone, and needs a header with at least one stanza that has at
    // least one argument.
    const std::string& Type = Header.Stanzas.front().Args.front();
    // Searching backwards from position 0 can match only at the start, so this asks whether Type
    // begins with "ssh-".
    if (Type.rfind("ssh-", 0) == 0)
        throw EAgeError(Tr("this file is for an SSH key; Veltrane opens age files for passphrases and age keys"));
    if (Type == "mlkem768x25519")
        throw EAgeError(
            Tr("this file is for a post-quantum age key; Veltrane opens age files for passphrases and age keys"));
    if (Type == "p256tag" || Type == "mlkem768p256tag" || Type == "piv-p256")
        throw EAgeError(Tr("this file is for a hardware key; Veltrane opens age files for passphrases and age keys"));
    throw EAgeError(
        Tr("this file is for a key of type %1; Veltrane opens age files for passphrases and age keys", {Type}));
}

}  // namespace

std::optional<TX25519Recipient> ParseRecipient(std::string_view Text)
{
    const auto B = Bech32Decode(Text);
    // Encoding the data again and comparing admits just the one spelling RecipientText makes. The
    // length check also keeps the copy below within the 32 bytes of the key.
    if (!B || B->Hrp != "age" || B->Data.size() != 32 || Text != Bech32Encode("age", B->Data, false))
        return std::nullopt;
    TX25519Recipient Key;
    std::copy(B->Data.begin(), B->Data.end(), Key.begin());
    return Key;
}

std::string RecipientText(const TX25519Recipient& Key)
{
    return Bech32Encode("age", std::vector<uint8_t>(Key.begin(), Key.end()), false);
}

std::unique_ptr<TX25519Identity> ParseIdentity(std::string_view Text)
{
    auto B = Bech32Decode(Text);
    // The text must have no lower-case letter, while the decoded prefix is compared in lower case.
    // Data that decoded but is refused may still be a secret, so it is wiped before returning.
    if (!B || B->Hrp != "age-secret-key-" || B->Data.size() != 32 || Text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
        if (B)
            WipeBytes(B->Data.data(), B->Data.size());
        return nullptr;
    }
    auto Id = std::make_unique<TX25519Identity>();
    std::memcpy(Id->Secret.data(), B->Data.data(), 32);
    WipeBytes(B->Data.data(), B->Data.size());
    // The text holds only the secret; the recipient is computed from it, and UnwrapWithIdentities
    // needs it for the salt.
    X25519Base(Id->Secret.data(), Id->Recipient.data());
    return Id;
}

std::string IdentityText(const TX25519Identity& Identity)
{
    std::vector<uint8_t> Secret(Identity.Secret.data(), Identity.Secret.data() + 32);
    std::string Text = Bech32Encode("age-secret-key-", Secret, true);
    WipeBytes(Secret.data(), Secret.size());
    return Text;
}

std::unique_ptr<TX25519Identity> NewIdentity()
{
    auto Id = std::make_unique<TX25519Identity>();
    RandomBytes(Id->Secret.data(), 32);
    X25519Base(Id->Secret.data(), Id->Recipient.data());
    return Id;
}

TStanza ScryptStanza(const TFileKey& FileKey, std::string_view Passphrase, int WorkFactor)
{
    uint8_t Salt[16];
    RandomBytes(Salt, sizeof Salt);
    // The label without its terminating NUL, then the salt: 28 + 16 = 44 bytes.
    uint8_t Labelled[sizeof ScryptLabel - 1 + sizeof Salt];
    std::memcpy(Labelled, ScryptLabel, sizeof ScryptLabel - 1);
    std::memcpy(Labelled + sizeof ScryptLabel - 1, Salt, sizeof Salt);
    TKey32 Key;
    if (!Scrypt(Passphrase, Labelled, sizeof Labelled, WorkFactor, Key))
        throw EAgeError(Tr("not enough memory for scrypt at work factor %1", {std::to_string(WorkFactor)}));
    TStanza S;
    S.Args = {"scrypt", Base64Encode(Salt, sizeof Salt), std::to_string(WorkFactor)};
    S.Body = Wrapped(Key, FileKey);
    return S;
}

TStanza X25519Stanza(const TFileKey& FileKey, const TX25519Recipient& Recipient)
{
    // A new secret for each stanza. Only its public share goes into the header; the recipient's
    // secret and that share give the same shared secret.
    TKey32 Ephemeral;
    RandomBytes(Ephemeral.data(), Ephemeral.size());
    uint8_t Share[32];
    X25519Base(Ephemeral.data(), Share);
    TKey32 Shared;
    // ParseRecipient tests only the form of a key, so one that cannot be used for an exchange
    // shows up here.
    if (!X25519(Ephemeral.data(), Recipient.data(), Shared.data()))
        throw EAgeError(Tr("the recipient %1 is not a usable key", {RecipientText(Recipient)}));
    // The share first, then the recipient: this ties the wrapping key to both, and the order must
    // match UnwrapWithIdentities.
    uint8_t Salt[64];
    std::memcpy(Salt, Share, 32);
    std::memcpy(Salt + 32, Recipient.data(), 32);
    TKey32 Key;
    Hkdf(Shared.data(), Shared.size(), Salt, sizeof Salt, X25519Info, Key);
    TStanza S;
    S.Args = {"X25519", Base64Encode(Share, sizeof Share)};
    S.Body = Wrapped(Key, FileKey);
    return S;
}

bool IsForPassphrase(const THeader& Header)
{
    // True also when the scrypt stanza stands among others; both unwrapping functions refuse such
    // a header themselves.
    return std::any_of(Header.Stanzas.begin(), Header.Stanzas.end(), [](const TStanza& S) { return S.Args.front() == "scrypt"; });
}

bool IsForAgeKeys(const THeader& Header)
{
    if (std::any_of(Header.Stanzas.begin(), Header.Stanzas.end(), [](const TStanza& S) { return S.Args.front() == "X25519"; }))
        return true;
    // With neither kind present NotOurs raises, so false means that there is a scrypt stanza and
    // no X25519 one.
    if (!IsForPassphrase(Header))
        NotOurs(Header);
    return false;
}

void UnwrapWithPassphrase(const THeader& Header, std::string_view Passphrase, TFileKey& FileKey, int MaxWorkFactor)
{
    // Nothing falls through here: IsForAgeKeys either returns true, which raises the error below,
    // or raises its own.
    if (!IsForPassphrase(Header)) {
        if (IsForAgeKeys(Header))
            throw EAgeError(Tr("this file is for age keys, not a passphrase: give an identity file with -i"));
    }
    if (Header.Stanzas.size() != 1)
        Damaged(Tr("an scrypt stanza is not alone"));
    const TStanza& S = Header.Stanzas.front();
    if (S.Args.size() != 3)
        Damaged(Tr("the scrypt stanza does not have three arguments"));
    const auto Salt = Base64Decode(S.Args[1]);
    if (!Salt || Salt->size() != 16)
        Damaged(Tr("the scrypt stanza's salt is not 16 bytes of canonical base64"));
    const std::string& Wf = S.Args[2];
    // One or two digits without a leading zero: "18" passes, "0", "08" and "100" do not. The
    // conversion below therefore cannot fail and gives 1 to 99.
    if (Wf.empty() || Wf.size() > 2 || Wf[0] < '1' || Wf[0] > '9' ||
        !std::all_of(Wf.begin(), Wf.end(), [](char C) { return C >= '0' && C <= '9'; }))
        Damaged(Tr("the scrypt stanza's work factor is not a number"));
    const int WorkFactor = std::stoi(Wf);
    // Checked before scrypt runs, because the file chooses the cost and each step doubles it:
    // factor 22 takes 16 times the work of 18.
    if (WorkFactor > MaxWorkFactor)
        throw EAgeError(Tr("the file asks for scrypt work factor %1; at most %2 is accepted",
                           {Wf, std::to_string(MaxWorkFactor)}));
    if (S.Body.size() != 32)
        Damaged(Tr("the scrypt stanza's body is not 32 bytes"));
    // Must equal, byte for byte, what ScryptStanza built, or the right passphrase would give
    // another key.
    uint8_t Labelled[sizeof ScryptLabel - 1 + 16];
    std::memcpy(Labelled, ScryptLabel, sizeof ScryptLabel - 1);
    std::memcpy(Labelled + sizeof ScryptLabel - 1, Salt->data(), 16);
    TKey32 Key;
    if (!Scrypt(Passphrase, Labelled, sizeof Labelled, WorkFactor, Key))
        throw EAgeError(Tr("not enough memory for scrypt at work factor %1", {Wf}));
    // A body that was altered fails in the same way as a wrong passphrase; the two cannot be told
    // apart here.
    if (!Unwrapped(Key, S.Body, FileKey))
        throw EAgeError(Tr("wrong passphrase"));
}

void UnwrapWithIdentities(const THeader& Header, const std::vector<const TX25519Identity*>& Identities, TFileKey& FileKey)
{
    if (IsForPassphrase(Header)) {
        if (Header.Stanzas.size() != 1)
            Damaged(Tr("an scrypt stanza is not alone"));
        throw EAgeError(Tr("this file is for a passphrase, not an age key: give no -i"));
    }
    bool AnyX25519 = false;
    // Tries each identity on each X25519 stanza until one opens: two stanzas and three identities
    // make at most six tries. Stanzas of other types are passed over, so a file may also be for
    // keys of other kinds. A malformed X25519 stanza ends the search at once, but those after a
    // match are not looked at.
    for (const auto& S : Header.Stanzas) {
        if (S.Args.front() != "X25519")
            continue;
        AnyX25519 = true;
        if (S.Args.size() != 2)
            Damaged(Tr("an X25519 stanza does not have two arguments"));
        const auto Share = Base64Decode(S.Args[1]);
        if (!Share || Share->size() != 32)
            Damaged(Tr("an X25519 stanza's share is not 32 bytes of canonical base64"));
        if (S.Body.size() != 32)
            Damaged(Tr("an X25519 stanza's body is not 32 bytes"));
        for (const TX25519Identity* Id : Identities) {
            TKey32 Shared;
            if (!X25519(Id->Secret.data(), Share->data(), Shared.data()))
                Damaged(Tr("an X25519 stanza's share is a low-order point"));
            uint8_t Salt[64];
            std::memcpy(Salt, Share->data(), 32);
            std::memcpy(Salt + 32, Id->Recipient.data(), 32);
            TKey32 Key;
            Hkdf(Shared.data(), Shared.size(), Salt, sizeof Salt, X25519Info, Key);
            // A failure here only means that the stanza is for someone else, so the search goes
            // on.
            if (Unwrapped(Key, S.Body, FileKey))
                return;
        }
    }
    if (!AnyX25519)
        NotOurs(Header);
    // Without identities the loop above still checks the stanzas' form but tries none, and the
    // message asks for a file instead.
    throw EAgeError(Identities.empty() ? Tr("this file is for age keys: give an identity file with -i")
                                       : Tr("no identity given opens this file"));
}
