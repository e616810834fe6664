#include "platform/WriteBehind.h"

#include <algorithm>

TWriteBehind::TWriteBehind(TStream& Stream, int32_t BuffersBehind, std::vector<uint8_t>& First)
    : FStream(Stream),
      FBuffers(static_cast<size_t>(std::max(BuffersBehind, 1)) + 1),
      FCounts(FBuffers.size()),
      FBuffersBehind(std::max(BuffersBehind, 1)),
      FFree(FBuffersBehind),
      FThread([this](std::stop_token Stop) { Run(Stop); })
{
    // The writer touches no buffer before the first Pass.
    FBuffers[FFilling].swap(First);
}

void TWriteBehind::Pass(int32_t Count)
{
    FCounts[FFilling] = Count;
    FQueued.release();
    FFree.acquire();
    // Buffers are written in the order they were queued, so the next one round is the free one.
    FFilling = (FFilling + 1) % FBuffers.size();
}

void TWriteBehind::Wait()
{
    for (int32_t I = 0; I < FBuffersBehind; ++I)
        FFree.acquire();
    FFree.release(FBuffersBehind);
}

void TWriteBehind::Run(std::stop_token Stop)
{
    // Stopping (the destructor of the thread) wakes a writer that waits for a buffer.
    std::stop_callback Wake(Stop, [this] { FQueued.release(); });
    for (;;) {
        FQueued.acquire();
        if (Stop.stop_requested())
            return;
        // After a failure the rest is dropped: the job fails anyway.
        if (!FFailed.load(std::memory_order_relaxed)) {
            const auto& Buffer = FBuffers[FWriting];
            const int32_t Count = FCounts[FWriting];
            try {
                ClearStreamError();
                if (FStream.Write(Buffer.data(), Count) != Count) {
                    FError = LastStreamError();
                    FFailed.store(true, std::memory_order_release);
                }
            } catch (...) {
                FRaised = std::current_exception();
                FFailed.store(true, std::memory_order_release);
            }
        }
        FWriting = (FWriting + 1) % FBuffers.size();
        FFree.release();
    }
}
