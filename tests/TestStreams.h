// Streams for tests: a memory stream that fails on demand and records what it was asked.
#pragma once

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tests/MemoryStream.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;

    int64_t WriteLimit = std::numeric_limits<int64_t>::max();  // total bytes it will take
    int64_t ReadLimit = std::numeric_limits<int64_t>::max();   // total bytes it will give
    int64_t ThrowAtByte = -1;                                  // raise when a call reaches it
    std::vector<int32_t> ReadCalls, WriteCalls;

    int32_t Read(void* Buffer, int32_t Count) override
    {
        ReadCalls.push_back(Count);
        Check(FRead, Count, "read failed");
        const auto Allowed = static_cast<int32_t>(std::min<int64_t>(Count, ReadLimit - FRead));
        const int32_t N = TMemoryStream::Read(Buffer, std::max(Allowed, 0));
        FRead += N;
        return N;
    }

    int32_t Write(const void* Buffer, int32_t Count) override
    {
        WriteCalls.push_back(Count);
        Check(FWritten, Count, "write failed");
        const auto Allowed = static_cast<int32_t>(std::min<int64_t>(Count, WriteLimit - FWritten));
        const int32_t N = TMemoryStream::Write(Buffer, std::max(Allowed, 0));
        FWritten += N;
        return N;
    }

private:
    void Check(int64_t Done, int32_t Count, const char* What) const
    {
        if (ThrowAtByte >= 0 && Done <= ThrowAtByte && ThrowAtByte < Done + Count)
            throw EStreamError(What);
    }
    int64_t FRead = 0, FWritten = 0;
};

inline std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

inline std::vector<uint8_t> Pattern(size_t N, uint32_t Seed = 1)
{
    std::vector<uint8_t> V(N);
    for (auto& B : V) {
        Seed = Seed * 1103515245u + 12345u;
        B = static_cast<uint8_t>(Seed >> 16);
    }
    return V;
}

// The message of the platform exception Action raises.
template <class F>
std::string MessageOf(F&& Action)
{
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(nothing raised)";
}
