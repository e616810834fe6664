// Any bytes as an age file, opened with a passphrase and with an identity: it opens, or it is
// refused with EAgeError; no other exception, no crash, nothing the sanitizers find.
#include "age/AgeFile.h"
#include "age/Errors.h"
#include "tests/MemoryStream.h"

#include <cstdlib>
#include <vector>

namespace {

// The seeds' key: a test's own, made for these files.
constexpr char Identity[] = "AGE-SECRET-KEY-1QXPQPFX7URPKZ6JYJ9S23UWECWGMK37QSVRK3CTH23SZR3NWRZWSH0J52L";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const auto Id = ParseIdentity(Identity);
    if (!Id)
        std::abort();
    const std::vector<uint8_t> File(Data, Data + Size);
    for (const bool WithKey : {false, true}) {
        TAgeDecryption How;
        How.Passphrase = "pw";
        How.MaxWorkFactor = 10;  // slower ones are refused before any work
        if (WithKey)
            How.Identities = {Id.get()};
        TMemoryStream In(File), Out;
        try {
            AgeDecrypt(In, Out, How);
        } catch (const EAgeError&) {
            // A refusal may come after whole chunks were written: never more than the input held.
            if (Out.Data().size() > Size)
                std::abort();
        }
    }
    return 0;
}
