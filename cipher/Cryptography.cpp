#include "cipher/Cryptography.h"
#include "platform/Translate.h"

#include "cipher/AuxFuncs.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Wipe.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Runs Routine on each block in order; the number done before the first rejected one.
template <class F>
size_t EachBlock(void* Blocks, size_t Count, int32_t BlockSize, F&& Routine)
{
    auto* At = static_cast<uint8_t*>(Blocks);
    for (size_t I = 0; I < Count; ++I)
        if (!Routine(At + I * static_cast<size_t>(BlockSize)))
            return I;
    return Count;
}

}  // namespace

void FoldKeyText(const uint8_t* Text, size_t Length, uint8_t* Key, size_t KeySize)
{
    if (Length == 0)
        return;
    const size_t Extended = (Length + KeySize - 1) / KeySize * KeySize;
    uint8_t Chars[4];
    size_t O = 0;
    for (size_t P = 0; P < Extended; P += 4) {
        for (size_t C = 0; C < 4; ++C)
            Chars[C] = Text[(P + C) % Length];
        const uint32_t W = LoadLE32(Chars);
        StoreLE32(Key + O, RotateLeft(LoadLE32(Key + O), W) ^ W);
        O = (O + 4) % KeySize;
    }
    SecureZero(Chars, sizeof Chars);
}

TCryptography::~TCryptography()
{
    SecureZero(FKeyBuffer.data(), FKeyBuffer.size());
    SecureClear(FKey);
}

void TCryptography::Init(const std::string& Name, int32_t BlockSize, int32_t KeySize, const std::string& Key)
{
    if (BlockSize <= 0 || KeySize <= 0 || KeySize % 4 != 0)
        throw Exception(Tr("Invalid cipher geometry"));
    FName = Name;
    FBlockSize = BlockSize;
    FBufferSize = BlockSize * (2048 / BlockSize);
    ReplaceKeyText(std::string());
    FKeyInstalled = false;
    FKeySize = KeySize;
    SecureZero(FKeyBuffer.data(), FKeyBuffer.size());
    try {
        FKeyBuffer.assign(static_cast<size_t>(KeySize), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    SetKey(Key);
}

void TCryptography::ReplaceKeyText(const std::string& Key)
{
    SecureClear(FKey);
    FKey = Key;
}

void TCryptography::SetKey(const std::string& Key)
{
    if (Key.empty()) {
        ReplaceKeyText(Key);
        return;
    }
    if (FKeyInstalled && Key == FKey)
        return;
    ReplaceKeyText(Key);
    FKeyInstalled = true;
    PrepareKey();
    KeySchedule();
}

// Onto the buffer's existing contents: a cipher keyed again folds the new key onto the old one.
void TCryptography::PrepareKey()
{
    FoldKeyText(reinterpret_cast<const uint8_t*>(FKey.data()), FKey.size(), FKeyBuffer.data(), FKeyBuffer.size());
}

void TCryptography::SetBufferSize(int32_t Size)
{
    int32_t V = (Size / FBlockSize) * FBlockSize;
    if (V < 256)
        V = (256 / FBlockSize) * FBlockSize;
    FBufferSize = V;
}

bool TCryptography::Process(const TReader& Reader, const TWriter& Writer, const TBlockRoutine& BlockRoutine)
{
    return ProcessBlocks(Reader, Writer, [this, &BlockRoutine](void* Blocks, size_t Count) {
        return EachBlock(Blocks, Count, FBlockSize, BlockRoutine);
    });
}

bool TCryptography::ProcessBlocks(const TReader& Reader, const TWriter& Writer, const TBlocksRoutine& BlocksRoutine)
{
    std::vector<uint8_t> Buffer;
    try {
        Buffer.resize(static_cast<size_t>(FBufferSize));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    bool AllDone = true;
    for (;;) {
        std::fill(Buffer.begin(), Buffer.end(), 0);
        const int32_t N = std::clamp<int32_t>(Reader(Buffer.data(), FBufferSize), 0, FBufferSize);
        // A partial last block is completed by the zero bytes already in the buffer.
        const int32_t Count = N / FBlockSize + (N % FBlockSize > 0 ? 1 : 0);
        const int32_t Out = Count * FBlockSize;
        // Blocks after a rejected one stay as read.
        bool Failed = BlocksRoutine(Buffer.data(), static_cast<size_t>(Count)) < static_cast<size_t>(Count);
        if (Writer(Buffer.data(), Out) != Out)
            Failed = true;
        AllDone = AllDone && !Failed;
        if (N == 0 && !Failed)
            break;
    }
    return AllDone;
}

// The block routines work in place, so the blocks go to Target first.
size_t TCryptography::EncryptBlocksInto(const void* Source, void* Target, size_t Count)
{
    if (Source != Target)
        std::memcpy(Target, Source, Count * static_cast<size_t>(FBlockSize));
    return EachBlock(Target, Count, FBlockSize, [this](void* Block) { return EncryptBlock(Block); });
}

size_t TCryptography::DecryptBlocksInto(const void* Source, void* Target, size_t Count)
{
    if (Source != Target)
        std::memcpy(Target, Source, Count * static_cast<size_t>(FBlockSize));
    return EachBlock(Target, Count, FBlockSize, [this](void* Block) { return DecryptBlock(Block); });
}

bool TCryptography::Encrypt(const TReader& Reader, const TWriter& Writer)
{
    return ProcessBlocks(Reader, Writer, [this](void* Blocks, size_t Count) { return EncryptBlocks(Blocks, Count); });
}

bool TCryptography::Decrypt(const TReader& Reader, const TWriter& Writer)
{
    return ProcessBlocks(Reader, Writer, [this](void* Blocks, size_t Count) { return DecryptBlocks(Blocks, Count); });
}

int32_t TCryptography::ReadFromString(void* Buffer, int32_t Count)
{
    const auto Length = static_cast<int32_t>(FInputString.size());
    if (FInputPos > Length || Count <= 0)
        return 0;
    const int32_t N = std::min(Count, Length - FInputPos + 1);
    std::memcpy(Buffer, FInputString.data() + (FInputPos - 1), static_cast<size_t>(N));
    FInputPos += N;
    return N;
}

int32_t TCryptography::WriteToString(const void* Buffer, int32_t Count)
{
    FOutputString.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    return Count;
}

int32_t TCryptography::ReadFromStream(void* Buffer, int32_t Count) { return FInputStream->Read(Buffer, Count); }

int32_t TCryptography::WriteToStream(const void* Buffer, int32_t Count) { return FOutputStream->Write(Buffer, Count); }

bool TCryptography::EncryptString(std::string& S) { return ProcessString(S, true); }

bool TCryptography::DecryptString(std::string& S) { return ProcessString(S, false); }

bool TCryptography::ProcessString(std::string& S, bool Encrypting)
{
    FInputString = S;
    FOutputString.clear();
    FInputPos = 1;
    const TReader Reader = [this](void* B, int32_t C) { return ReadFromString(B, C); };
    const TWriter Writer = [this](const void* B, int32_t C) { return WriteToString(B, C); };
    const bool Result = Encrypting ? Encrypt(Reader, Writer) : Decrypt(Reader, Writer);
    S = FOutputString;
    return Result;
}

bool TCryptography::EncryptStream(TStream& InStream, TStream& OutStream) { return ProcessStream(InStream, OutStream, true); }

bool TCryptography::DecryptStream(TStream& InStream, TStream& OutStream) { return ProcessStream(InStream, OutStream, false); }

bool TCryptography::ProcessStream(TStream& InStream, TStream& OutStream, bool Encrypting)
{
    FInputStream = &InStream;
    FOutputStream = &OutStream;
    const TReader Reader = [this](void* B, int32_t C) { return ReadFromStream(B, C); };
    const TWriter Writer = [this](const void* B, int32_t C) { return WriteToStream(B, C); };
    return Encrypting ? Encrypt(Reader, Writer) : Decrypt(Reader, Writer);
}
