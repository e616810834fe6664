// TBasicStreamFilter: a stream over another stream that refuses every operation until a
// subclass defines it.
#pragma once

#include "platform/Classes.h"

#include <memory>

class TBasicStreamFilter : public TStream {
public:
    // With OwnsStream the filter takes Stream over and frees it when it is destroyed.
    TBasicStreamFilter(TStream* Stream, bool OwnsStream);
    ~TBasicStreamFilter() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;

protected:
    TStream& Stream() const { return *FStream; }

private:
    TStream* FStream;
    std::unique_ptr<TStream> FOwnedStream;
};
