#include "age/Payload.h"

#include "age/Errors.h"

#include <cstring>
#include <vector>

namespace {

void ChunkNonce(uint64_t Counter, bool Last, uint8_t Nonce[12])
{
    std::memset(Nonce, 0, 12);
    for (int I = 0; I < 8; ++I)
        Nonce[10 - I] = static_cast<uint8_t>(Counter >> (8 * I));
    Nonce[11] = Last ? 1 : 0;
}

void PayloadKey(const TFileKey& FileKey, const uint8_t Nonce[16], TKey32& Key)
{
    Hkdf(FileKey.data(), FileKey.size(), Nonce, 16, "payload", Key);
}

// Reads until Count bytes or the end.
size_t ReadFull(TStream& In, uint8_t* Out, size_t Count)
{
    size_t Done = 0;
    while (Done < Count) {
        const int32_t Got = In.Read(Out + Done, static_cast<int32_t>(Count - Done));
        if (Got <= 0)
            break;
        Done += static_cast<size_t>(Got);
    }
    return Done;
}

}  // namespace

void SealPayload(TStream& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress)
{
    uint8_t Nonce[16];
    RandomBytes(Nonce, sizeof Nonce);
    Out.WriteBuffer(Nonce, sizeof Nonce);
    TKey32 Key;
    PayloadKey(FileKey, Nonce, Key);
    // A chunk is the last when nothing follows it: one is read ahead.
    std::vector<uint8_t> Plain(AgeChunkSize), Next(AgeChunkSize), Sealed(AgeSealedChunkSize);
    size_t Have = ReadFull(In, Plain.data(), AgeChunkSize);
    int64_t Done = 0;
    for (uint64_t Counter = 0;; ++Counter) {
        const size_t More = Have == AgeChunkSize ? ReadFull(In, Next.data(), AgeChunkSize) : 0;
        const bool Last = More == 0;
        uint8_t ChunkN[12];
        ChunkNonce(Counter, Last, ChunkN);
        Seal(Key, ChunkN, Plain.data(), Have, Sealed.data());
        Out.WriteBuffer(Sealed.data(), static_cast<int32_t>(Have + 16));
        Done += static_cast<int64_t>(Have);
        if (Progress)
            Progress(Done);
        if (Last)
            break;
        Plain.swap(Next);
        Have = More;
    }
    WipeBytes(Plain.data(), Plain.size());
    WipeBytes(Next.data(), Next.size());
}

int64_t OpenPayload(TAgeInput& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress)
{
    uint8_t Nonce[16];
    if (In.Read(Nonce, sizeof Nonce) != sizeof Nonce)
        throw EAgeError("the age file is truncated: it ends before its payload");
    TKey32 Key;
    PayloadKey(FileKey, Nonce, Key);
    std::vector<uint8_t> Sealed(AgeSealedChunkSize), Next(AgeSealedChunkSize), Plain(AgeChunkSize);
    size_t Have = In.Read(Sealed.data(), AgeSealedChunkSize);
    int64_t Done = 0;
    for (uint64_t Counter = 0;; ++Counter) {
        const std::string Where = "chunk " + std::to_string(Counter + 1);
        if (Have < 16)  // not even a tag: the end came early
            throw EAgeError("the age file is truncated");
        const size_t More = Have == AgeSealedChunkSize ? In.Read(Next.data(), AgeSealedChunkSize) : 0;
        const bool Last = More == 0;
        uint8_t ChunkN[12];
        ChunkNonce(Counter, Last, ChunkN);
        if (!Open(Key, ChunkN, Sealed.data(), Have, Plain.data())) {
            // Tell the user which of the ways it can be wrong this is.
            ChunkNonce(Counter, !Last, ChunkN);
            if (Open(Key, ChunkN, Sealed.data(), Have, Plain.data())) {
                WipeBytes(Plain.data(), Plain.size());
                throw EAgeError(Last ? "the age file is truncated: it ends after " + Where + ", which is not its last"
                                     : "the age file has data after its end");
            }
            throw EAgeError("the age file was altered or damaged: " + Where + " does not authenticate");
        }
        const size_t Size = Have - 16;
        if (Last && Size == 0 && Counter > 0)
            throw EAgeError("the age file is damaged: its last chunk is empty");
        Out.WriteBuffer(Plain.data(), static_cast<int32_t>(Size));
        Done += static_cast<int64_t>(Size);
        if (Progress)
            Progress(Done);
        if (Last)
            break;
        Sealed.swap(Next);
        Have = More;
    }
    WipeBytes(Plain.data(), Plain.size());
    return Done;
}
