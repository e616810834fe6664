// The keys an age file for a passphrase was sealed with, found again from the file: what the
// memory scans look for besides the passphrase.
#pragma once

#include "age/Crypto.h"
#include "age/Errors.h"
#include "age/Header.h"
#include "age/Recipients.h"
#include "platform/Classes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

// The file key (16 bytes), then the payload key (32 bytes) of File, sealed for Passphrase.
inline std::vector<uint8_t> AgeFileKeys(const std::vector<uint8_t>& File, std::string_view Passphrase)
{
    class TBytes : public TStream {
    public:
        explicit TBytes(const std::vector<uint8_t>& Data) : FData(Data) {}
        int32_t Read(void* Buffer, int32_t Count) override
        {
            const auto N = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Count), FData.size() - FAt));
            std::memcpy(Buffer, FData.data() + FAt, static_cast<size_t>(N));
            FAt += static_cast<size_t>(N);
            return N;
        }
        int32_t Write(const void*, int32_t) override { return 0; }
        int64_t Seek(int64_t, int) override { return -1; }

    private:
        const std::vector<uint8_t>& FData;
        size_t FAt = 0;
    } Stream(File);
    TAgeInput In(Stream);
    const THeader Header = ReadHeader(In);
    TFileKey FileKey;
    UnwrapWithPassphrase(Header, Passphrase, FileKey);
    uint8_t Nonce[16];
    if (In.Read(Nonce, 16) != 16u)
        throw EAgeError("the age file ends before its payload's nonce");
    TKey32 PayloadKey;
    Hkdf(FileKey.data(), FileKey.size(), Nonce, 16, "payload", PayloadKey);
    std::vector<uint8_t> Keys(16 + 32);
    std::memcpy(Keys.data(), FileKey.data(), 16);
    std::memcpy(Keys.data() + 16, PayloadKey.data(), 32);
    return Keys;
}
