// The encryption stream under writes of any size into a stream beneath that takes short
// writes and fails at any point: the caller goes on from what each Write took, and once the
// stream beneath recovers, Finish leaves there exactly the bytes taken, encrypted a block at a
// time with zeros completing the last. A failure shows as a short count or EWriteError; it
// never loses bytes silently.
#include "tests/fuzz/FuzzInput.h"

#include "cipher/RC5.h"
#include "platform/SysUtils.h"
#include "streams/CryptographyStream.h"

#include <algorithm>
#include <vector>

namespace {

// Takes what the input says of each write: all of it, a part, nothing, or it raises.
class TFlakyStream : public TStream {
public:
    explicit TFlakyStream(TFuzzInput& In) : FIn(In) { Data.reserve(1 << 17); }

    int32_t Read(void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return -1; }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        int32_t N = Count;
        if (!Reliable && Count > 0) {
            const uint8_t Pick = FIn.Byte();
            if (Pick % 4 == 1)
                N = static_cast<int32_t>(FIn.Number(2) % static_cast<uint32_t>(Count));
            else if (Pick % 4 == 2)
                N = 0;
            else if (Pick == 3)
                throw EStreamError("device failed");
        }
        const auto* At = static_cast<const uint8_t*>(Buffer);
        Data.insert(Data.end(), At, At + std::max(N, 0));
        return N;
    }

    std::vector<uint8_t> Data;
    bool Reliable = false;

private:
    TFuzzInput& FIn;
};

// The one-block routine over the bytes taken, a block at a time as they become whole.
class TBlockWise {
public:
    explicit TBlockWise(size_t Room)
    {
        FTaken.reserve(Room);
        FWhole.reserve(Room + 8);
    }
    void Take(const uint8_t* At, size_t N)
    {
        FTaken.insert(FTaken.end(), At, At + N);
        while (FWhole.size() + 8 <= FTaken.size()) {
            uint8_t Block[8];
            std::copy_n(FTaken.begin() + static_cast<ptrdiff_t>(FWhole.size()), 8, Block);
            FCipher.EncryptBlock(Block);
            FWhole.insert(FWhole.end(), Block, Block + 8);
        }
    }
    size_t Size() const { return FTaken.size(); }
    // The whole blocks so far.
    const std::vector<uint8_t>& Whole() const { return FWhole; }
    // Everything, the last block completed with zeros.
    std::vector<uint8_t> Completed()
    {
        std::vector<uint8_t> Out = FWhole;
        if (FWhole.size() < FTaken.size()) {
            uint8_t Block[8] = {};
            std::copy(FTaken.begin() + static_cast<ptrdiff_t>(FWhole.size()), FTaken.end(), Block);
            FCipher.EncryptBlock(Block);
            Out.insert(Out.end(), Block, Block + 8);
        }
        return Out;
    }

private:
    TRC5 FCipher{"fuzz"};
    std::vector<uint8_t> FTaken, FWhole;
};

bool StartsWith(const std::vector<uint8_t>& Whole, const std::vector<uint8_t>& Prefix)
{
    return Prefix.size() <= Whole.size() && std::equal(Prefix.begin(), Prefix.end(), Whole.begin());
}

const std::vector<uint8_t>& Source()
{
    static const std::vector<uint8_t> Bytes = [] {
        std::vector<uint8_t> V(1 << 17);
        uint32_t X = 1;
        for (auto& B : V) {
            X ^= X << 13, X ^= X >> 17, X ^= X << 5;
            B = static_cast<uint8_t>(X);
        }
        return V;
    }();
    return Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const size_t Start = In.Number(2);  // where in the source the bytes come from
    const uint8_t* From = Source().data() + Start;
    const size_t Available = Source().size() - Start;

    TFlakyStream Beneath(In);
    TRC5 Cipher("fuzz");
    auto Stream = std::make_unique<TEncryptionStream>(&Beneath, &Cipher, false, false);
    TBlockWise Taken(Available);
    for (int Step = 0; Step < 64 && !In.Empty(); ++Step) {
        const uint32_t Pick = In.Number(3);
        const size_t Count = std::min<size_t>(Pick % 16 == 0 ? Pick % 70001 : Pick % 300, Available - Taken.Size());
        const uint8_t* At = From + Taken.Size();
        int32_t N = 0;
        try {
            N = Stream->Write(At, static_cast<int32_t>(Count));
        } catch (const EStreamError& E) {
            // An error beneath ends the job; what is beneath is still encrypted data.
            Check(E.Message() == "device failed", "an error beneath changed on its way up");
            Taken.Take(At, Count);
            Check(StartsWith(Taken.Whole(), Beneath.Data), "bytes beneath that were not offered");
            Stream.reset();  // the destructor never throws
            return 0;
        }
        Check(N >= 0 && static_cast<size_t>(N) <= Count, "Write: a count out of range");
        Taken.Take(At, static_cast<size_t>(N));
        Check(StartsWith(Taken.Whole(), Beneath.Data), "bytes beneath that were not taken");
    }

    bool Finished = true;
    try {
        Stream->Finish();
    } catch (const EWriteError& E) {
        Check(E.Message() == "Stream write error", "Finish: the message");
        Finished = false;
    } catch (const EStreamError& E) {
        Check(E.Message() == "device failed", "an error beneath changed on its way up");
        Finished = false;
    }
    const auto Expected = Taken.Completed();
    if (Finished)
        Check(Beneath.Data == Expected, "Finish succeeded with bytes missing or wrong");
    else
        Check(StartsWith(Expected, Beneath.Data), "bytes beneath that were not taken");

    // Nothing taken is lost: once the stream beneath takes everything, the pending block goes.
    Beneath.Reliable = true;
    Stream->Finish();
    Check(Beneath.Data == Expected, "bytes lost after a failure");
    Stream.reset();
    Check(Beneath.Data == Expected, "the destructor wrote more");
    return 0;
}
