// The decryption stream under any sequence of Read, Seek, Position and Size, step by step
// against a plain model: the decrypted whole blocks as one array and a position.
#include "tests/fuzz/FuzzInput.h"

#include "cipher/RC5.h"
#include "platform/SysUtils.h"
#include "streams/CryptographyStream.h"
#include "tests/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Predicts what the stream should answer. FPlain holds only whole decrypted blocks, while FBeneath
// is the full encrypted length, up to 7 bytes more; Size reports the first, and seeks from the end
// count from the second.
class TModel {
public:
    TModel(std::vector<uint8_t> Plain, int64_t Beneath) : FPlain(std::move(Plain)), FBeneath(Beneath) {}

    int64_t Position() const { return FPosition; }
    int64_t Size() const { return static_cast<int64_t>(FPlain.size()); }

    // Bytes from the position, as many as there are up to Count.
    std::vector<uint8_t> Read(int32_t Count)
    {
        // A position past the end makes the difference negative; the clamp turns it into 0 and the
        // position stays. Count must not be negative, or the clamp's bounds would cross.
        const int64_t N = std::clamp<int64_t>(Size() - FPosition, 0, Count);
        if (N == 0)
            return {};
        std::vector<uint8_t> Out(FPlain.begin() + FPosition, FPlain.begin() + FPosition + N);
        FPosition += N;
        return Out;
    }

    int64_t Seek(int64_t Offset, int Origin)
    {
        int64_t Target;
        switch (Origin) {
        case soBeginning: Target = Offset; break;
        case soCurrent:
            if (Offset == 0)
                return FPosition;
            // Offsets near the limits of int64_t do occur here; a sum that overflows is refused
            // and the position kept.
            if (__builtin_add_overflow(FPosition, Offset, &Target))
                return -1;
            break;
        default:
            if (__builtin_add_overflow(FBeneath, Offset, &Target))
                return -1;
            break;
        }
        if (Target < 0)
            return -1;
        // Within the data any position; beyond it the start of the block it falls in.
        const int64_t Start = Target - Target % 8;
        // With 16 plain bytes, target 13 stays 13, because its block starts at 8, inside the data.
        // Target 21 becomes 16, the start of its block, and 24 stays as it is a block boundary.
        FPosition = Target % 8 == 0 || Start < Size() ? Target : Start;
        return FPosition;
    }

private:
    std::vector<uint8_t> FPlain;
    int64_t FBeneath;
    int64_t FPosition = 0;
};

int64_t OffsetFrom(TFuzzInput& In, int64_t Length)
{
    // Three of eight choices try the extremes: near either limit of int64_t, or at least Length
    // backwards. The others stay within Length + 63 either way, as the remainder keeps its sign;
    // adding 64 also avoids dividing by zero when Length is 0.
    switch (In.Byte() % 8) {
    case 0: return std::numeric_limits<int64_t>::max() - In.Byte();
    case 1: return std::numeric_limits<int64_t>::min() + In.Byte();
    case 2: return -Length - In.Byte() % 16;
    default: return static_cast<int16_t>(In.Number(2)) % (Length + 64);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const int64_t Length = In.Number(2) % 5000;  // now and then with a trailing fragment
    const uint32_t Seed = In.Number(4);
    std::vector<uint8_t> Encrypted(static_cast<size_t>(Length));
    // The xorshift below would stay at zero forever if it began there, so the lowest bit is set.
    uint32_t X = Seed | 1;
    for (auto& B : Encrypted) {
        X ^= X << 13, X ^= X >> 17, X ^= X << 5;
        B = static_cast<uint8_t>(X);
    }
    TRC5 OneBlock("fuzz");
    // Drops the trailing fragment: Length 21 leaves 16 bytes, two blocks. They are decrypted one
    // by one with a cipher object of their own, apart from the stream under test.
    std::vector<uint8_t> Plain(Encrypted.begin(), Encrypted.begin() + Length / 8 * 8);
    for (size_t I = 0; I < Plain.size(); I += 8)
        OneBlock.DecryptBlock(Plain.data() + I);

    TMemoryStream Beneath(Encrypted);
    TRC5 Cipher("fuzz");
    TDecryptionStream Stream(&Beneath, &Cipher, false, false);
    TModel Model(Plain, Length);
    std::vector<uint8_t> Buffer;
    // Each step takes at least one byte, so the loop ends; a step cut short by the end of the
    // input still runs, on zeros.
    while (!In.Empty()) {
        switch (In.Byte() % 5) {
        case 0:
        case 1: {
            const auto Count = static_cast<int32_t>(In.Number(2) % 3000);
            Buffer.assign(static_cast<size_t>(Count), 0xEE);
            const auto Expected = Model.Read(Count);
            const int32_t N = Stream.Read(Buffer.data(), Count);
            Check(N == static_cast<int32_t>(Expected.size()), "Read: the count");
            Check(std::equal(Expected.begin(), Expected.end(), Buffer.begin()), "Read: the bytes");
            break;
        }
        case 2: {
            const uint8_t Pick = In.Byte();
            // One pick in sixteen gives an invalid origin from 3 to 5: 31 gives 3 + 1 = 4, while
            // 32 gives the valid 2.
            const int Origin = Pick % 16 == 15 ? 3 + Pick / 16 % 3 : Pick % 3;
            const int64_t Offset = OffsetFrom(In, Length);
            if (Origin > 2) {
                // The model is not asked here, since its default case would take any other origin
                // as the end.
                bool Raised = false;
                try {
                    Stream.Seek(Offset, Origin);
                } catch (const Exception& E) {
                    Raised = E.Message() == "Invalid seek origin";
                }
                Check(Raised, "Seek: an invalid origin");
                break;
            }
            Check(Stream.Seek(Offset, Origin) == Model.Seek(Offset, Origin), "Seek: the result");
            break;
        }
        case 3: Check(Stream.Position() == Model.Position(), "Position"); break;
        case 4: Check(Stream.Size() == Model.Size(), "Size"); break;
        }
        // Also runs after a refused seek, so a position that moved wrongly shows at the step that
        // caused it.
        Check(Stream.Seek(0, soCurrent) == Model.Position(), "the position after a step");
    }
    return 0;
}
