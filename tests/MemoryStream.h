// TMemoryStream: a stream in memory, for tests that need one beneath a filter.
#pragma once

#include "platform/Classes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// A growable in-memory stream; seeking past the end is allowed, writing there fills with zeros.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Data) : FData(std::move(Data)) {}
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    const std::vector<uint8_t>& Data() const { return FData; }

private:
    std::vector<uint8_t> FData;
    // Read and Write share this one position, so a test that writes and then wants to read the
    // data back must Seek to the start first.
    int64_t FPosition = 0;
};

inline int32_t TMemoryStream::Read(void* Buffer, int32_t Count)
{
    const int64_t Size = static_cast<int64_t>(FData.size());
    // A position at or past the end, which Seek permits, counts as end of stream: nothing is
    // copied and the position stays where it is.
    if (Count <= 0 || FPosition >= Size)
        return 0;
    const auto N = static_cast<int32_t>(std::min<int64_t>(Count, Size - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

inline int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    // With 3 bytes held and the position at 5, writing 2 gives End 7, and resize zeroes bytes 3
    // and 4. A write that ends inside the data overwrites it and never shortens it.
    const auto End = static_cast<size_t>(FPosition + Count);
    if (End > FData.size())
        FData.resize(End);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

inline int64_t TMemoryStream::Seek(int64_t Offset, int Origin)
{
    int64_t Base;
    switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = FPosition; break;
    case soEnd: Base = static_cast<int64_t>(FData.size()); break;
    default: return -1;
    }
    // Tested before FPosition is assigned, so a refused seek leaves the position as it was.
    if (Base + Offset < 0)
        return -1;
    FPosition = Base + Offset;
    return FPosition;
}
