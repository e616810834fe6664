/*
 * Makes and opens whole age files by joining the header, payload and armour code over streams.
 * Sealing draws a fresh file key, wraps it in stanzas, then writes the header and the payload,
 * through an armour writer when one is asked for. Opening runs the other way: one buffered source
 * feeds the header parser and then the payload reader, so bytes read ahead with the header still
 * reach the payload.
 */
#include "age/AgeFile.h"

#include "age/Armor.h"
#include "age/Errors.h"

#include "platform/Wipe.h"

#include <memory>

bool LooksLikeAge(std::string_view Head)
{
    return Head.rfind("age-encryption.org/", 0) == 0 || StartsArmored(Head);
}

void AgeEncrypt(TStream& In, TStream& Out, const TAgeEncryption& How, const TAgeProgress& Progress)
{
    EnsureSodium();
    TFileKey FileKey;
    RandomBytes(FileKey.data(), FileKey.size());
    std::vector<TStanza> Stanzas;
    // Without recipients the passphrase gives the one stanza; with them, the passphrase is not
    // used at all.
    if (How.Recipients.empty())
        Stanzas.push_back(ScryptStanza(FileKey, How.Passphrase, How.WorkFactor));
    for (const auto& R : How.Recipients)
        Stanzas.push_back(X25519Stanza(FileKey, R));
    std::unique_ptr<TArmorWriter> Armor;
    if (How.Armor)
        Armor = std::make_unique<TArmorWriter>(Out);
    TStream& To = Armor ? static_cast<TStream&>(*Armor) : Out;
    const std::string Header = HeaderText(Stanzas, FileKey);
    To.WriteBuffer(Header.data(), static_cast<int32_t>(Header.size()));
    SealPayload(In, To, FileKey, Progress);
    // Must follow the payload: up to 47 bytes may still be pending, and only Finish writes them
    // and the end line.
    if (Armor)
        Armor->Finish();
    WipeStackBelow();  // scrypt's, HKDF's and X25519's frames
}

namespace {

// The file's bytes, through the armour where it has one.
class TAgeSource {
public:
    explicit TAgeSource(TStream& In) : FRaw(In)
    {
        // Peek leaves its bytes in FRaw's buffer, so whichever reader is chosen still starts at
        // the first byte.
        if (StartsArmored(FRaw.Peek(512))) {
            FArmor = std::make_unique<TArmorReader>(FRawStream);
            FDearmored = std::make_unique<TAgeInput>(*FArmor);
        }
    }
    TAgeInput& Input() { return FDearmored ? *FDearmored : FRaw; }

private:
    // The raw input, as a stream for the armour reader, from the same buffer that peeked.
    class TRawStream : public TStream {
    public:
        explicit TRawStream(TAgeInput& In) : FIn(In) {}
        int32_t Read(void* Buffer, int32_t Count) override
        {
            return static_cast<int32_t>(FIn.Read(static_cast<uint8_t*>(Buffer), static_cast<size_t>(Count)));
        }
        int32_t Write(const void*, int32_t) override { return 0; }
        int64_t Seek(int64_t, int) override { return -1; }

    private:
        TAgeInput& FIn;
    };
    TAgeInput FRaw;
    // Each member here reads from the one before it, so the order of declaration matters: it is
    // built from FRaw upwards and torn down in reverse.
    TRawStream FRawStream{FRaw};
    std::unique_ptr<TArmorReader> FArmor;
    std::unique_ptr<TAgeInput> FDearmored;
};

}  // namespace

int64_t AgeDecrypt(TStream& In, TStream& Out, const TAgeDecryption& How, const TAgeProgress& Progress)
{
    EnsureSodium();
    TAgeSource Source(In);
    const THeader Header = ReadHeader(Source.Input());
    TFileKey FileKey;
    if (!How.Identities.empty())
        UnwrapWithIdentities(Header, How.Identities, FileKey);
    else
        UnwrapWithPassphrase(Header, How.Passphrase, FileKey, How.MaxWorkFactor);
    // Comes before the payload, so an altered header raises before a byte reaches Out.
    CheckHeaderMac(Header, FileKey);
    WipeStackBelow();  // scrypt's, HKDF's and X25519's frames
    const int64_t Done = OpenPayload(Source.Input(), Out, FileKey, Progress);
    WipeStackBelow();
    return Done;
}

bool AgeFileIsForPassphrase(TStream& In)
{
    TAgeSource Source(In);
    const THeader Header = ReadHeader(Source.Input());
    if (IsForPassphrase(Header))
        return true;
    IsForAgeKeys(Header);  // raises for a file for neither
    return false;
}
