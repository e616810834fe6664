/*
 * Keeps the pointer to the stream beneath and answers Read, Write and Seek by raising
 * EStreamError, so a subclass gains an operation only by overriding it.
 */
#include "streams/StreamFilters.h"

#include "platform/SysUtils.h"

namespace {
// The messages name the base class, whichever subclass refused.
constexpr const char* FilterName = "TBasicStreamFilter";
}  // namespace

// FStream is set either way; FOwnedStream stays empty unless the filter is to free Stream.
TBasicStreamFilter::TBasicStreamFilter(TStream* Stream, bool OwnsStream)
    : FStream(Stream), FOwnedStream(OwnsStream ? Stream : nullptr)
{
}

TBasicStreamFilter::~TBasicStreamFilter() = default;

int32_t TBasicStreamFilter::Read(void*, int32_t)
{
    throw EStreamError(Format("Cannot read from this type of stream filter [%s]", FilterName));
}

int32_t TBasicStreamFilter::Write(const void*, int32_t)
{
    throw EStreamError(Format("Cannot write to this type of stream filter [%s]", FilterName));
}

int64_t TBasicStreamFilter::Seek(int64_t, int)
{
    throw EStreamError(Format("Cannot seek on this type of stream filter [%s]", FilterName));
}
