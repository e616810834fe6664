// TCryptography: the abstract block cipher with key folding and a buffered block engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;

// Folds Length bytes of key text onto the KeySize bytes at Key (a multiple of 4): the text
// repeated to a multiple of KeySize, each of its little-endian words w folded onto the next key
// word k (after the last, the first again) as k := RotateLeft(k, w) xor w. An empty text
// changes nothing.
void FoldKeyText(const uint8_t* Text, size_t Length, uint8_t* Key, size_t KeySize);

// Reader: fills Buffer with up to Count bytes, returns how many (0 at the end of data).
using TReader = std::function<int32_t(void* Buffer, int32_t Count)>;
// Writer: takes Count bytes, returns how many it took.
using TWriter = std::function<int32_t(const void* Buffer, int32_t Count)>;
// Block routine: transforms one block in place.
using TBlockRoutine = std::function<bool(void* Block)>;
// Bulk routine: transforms Count consecutive blocks in place and returns how many it did;
// fewer than Count means the block after the last one done was rejected.
using TBlocksRoutine = std::function<size_t(void* Blocks, size_t Count)>;

class TCryptography {
public:
    virtual ~TCryptography();
    TCryptography(const TCryptography&) = delete;
    TCryptography& operator=(const TCryptography&) = delete;

    virtual int32_t ReadFromString(void* Buffer, int32_t Count);
    virtual int32_t WriteToString(const void* Buffer, int32_t Count);
    virtual int32_t ReadFromStream(void* Buffer, int32_t Count);
    virtual int32_t WriteToStream(const void* Buffer, int32_t Count);
    // Runs to the end of the reader's data; true when every block was accepted and written.
    virtual bool Process(const TReader& Reader, const TWriter& Writer, const TBlockRoutine& BlockRoutine);
    // The same passes, each pass's blocks handed to one bulk call; Encrypt and Decrypt use it.
    bool ProcessBlocks(const TReader& Reader, const TWriter& Writer, const TBlocksRoutine& BlocksRoutine);
    virtual void SetBufferSize(int32_t Size);
    virtual void Init(const std::string& Name, int32_t BlockSize, int32_t KeySize, const std::string& Key);
    virtual void PrepareKey();
    // What a concrete cipher supplies: its key schedule and its two block routines, which
    // transform one block in place.
    virtual void KeySchedule() = 0;
    virtual bool EncryptBlock(void* Block) = 0;
    virtual bool DecryptBlock(void* Block) = 0;
    // The bulk path, one virtual per direction: Count consecutive blocks from Source into
    // Target, which is Source itself or does not overlap it, in order; stops at the first
    // rejected block and returns how many were done before it. Target then holds the blocks
    // done, the rejected one as the block routine left it and those after it as in Source.
    // By default one block routine call per block. A cipher with faster kernels overrides
    // these and makes its block routines final wrappers over them, so that no path can
    // bypass a subclass that changes the transform.
    virtual size_t EncryptBlocksInto(const void* Source, void* Target, size_t Count);
    virtual size_t DecryptBlocksInto(const void* Source, void* Target, size_t Count);
    // In place.
    size_t EncryptBlocks(void* Blocks, size_t Count) { return EncryptBlocksInto(Blocks, Blocks, Count); }
    size_t DecryptBlocks(void* Blocks, size_t Count) { return DecryptBlocksInto(Blocks, Blocks, Count); }
    virtual bool EncryptString(std::string& S);
    virtual bool DecryptString(std::string& S);
    virtual bool EncryptStream(TStream& InStream, TStream& OutStream);
    virtual bool DecryptStream(TStream& InStream, TStream& OutStream);
    virtual bool Encrypt(const TReader& Reader, const TWriter& Writer);
    virtual bool Decrypt(const TReader& Reader, const TWriter& Writer);

    void SetKey(const std::string& Key);

    const std::string& Name() const { return FName; }
    const std::string& Key() const { return FKey; }
    int32_t BlockSize() const { return FBlockSize; }
    int32_t BufferSize() const { return FBufferSize; }
    int32_t KeySize() const { return FKeySize; }
    const uint8_t* KeyBuffer() const { return FKeyBuffer.data(); }

protected:
    // A subclass calls Init from its own constructor: only then do the virtual
    // KeySchedule and block routines reach the subclass.
    TCryptography() = default;

private:
    int32_t FBlockSize = 0;
    std::string FKey;
    bool FKeyInstalled = false;  // no key folded yet: the next non-empty key always folds
    int32_t FBufferSize = 0;
    int32_t FKeySize = 0;
    std::vector<uint8_t> FKeyBuffer;
    std::string FName;
    std::string FInputString;
    int32_t FInputPos = 1;
    std::string FOutputString;
    TStream* FInputStream = nullptr;
    TStream* FOutputStream = nullptr;

    void ReplaceKeyText(const std::string& Key);
    bool ProcessString(std::string& S, bool Encrypting);
    bool ProcessStream(TStream& InStream, TStream& OutStream, bool Encrypting);
};
