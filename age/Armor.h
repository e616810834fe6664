// The ASCII armour of age files: strict PEM with the label "AGE ENCRYPTED FILE", base64 with
// padding in lines of 64 columns.
#pragma once

#include "platform/Classes.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr char ArmorBegin[] = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr char ArmorEnd[] = "-----END AGE ENCRYPTED FILE-----";

// Whether Head (a file's first bytes) starts an armoured file, after any white space.
bool StartsArmored(std::string_view Head);

// Writes what it is given as armour onto Out; Finish writes the last line and the end line.
class TArmorWriter : public TStream {
public:
    explicit TArmorWriter(TStream& Out);
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    void Finish();

private:
    void Emit(const uint8_t* Data, size_t Size);
    TStream& FOut;
    std::vector<uint8_t> FPending;  // fewer than 48 bytes: less than a line
    int64_t FWritten = 0;
};

// Reads armour from In and gives the bytes it holds; raises EAgeError where the armour breaks
// its rules (a line of the wrong length, non-canonical base64, anything but white space after
// the end line).
class TArmorReader : public TStream {
public:
    explicit TArmorReader(TStream& In);
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, int Origin) override;

private:
    bool NextLine(std::string& Line);
    void Decode();
    TStream& FIn;
    std::vector<uint8_t> FRaw;  // read, not yet split in lines
    size_t FRawAt = 0;
    bool FRawEnd = false;
    std::vector<uint8_t> FBytes;  // decoded, not yet given
    size_t FBytesAt = 0;
    bool FStarted = false, FDone = false;
    int64_t FGiven = 0;
};
