// TWriteBehind: a thread of its own that writes full buffers to a stream while the caller fills
// the next one, so that reading, encrypting and writing overlap.
#pragma once

#include "platform/Classes.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

class TWriteBehind {
public:
    // BuffersBehind + 1 buffers go round: up to BuffersBehind full ones wait for the writer or
    // are under it while the caller fills another. The first one the caller fills is First,
    // taken over (left empty) once the thread runs. Raises std::system_error, First untouched,
    // when no thread can be had.
    TWriteBehind(TStream& Stream, int32_t BuffersBehind, std::vector<uint8_t>& First);
    // Drops what waits to be written; a write under way ends first.
    ~TWriteBehind() = default;
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // The buffer the caller fills (empty until the caller first sizes it).
    std::vector<uint8_t>& Filling() { return FBuffers[FFilling]; }
    // Queues the first Count bytes of the buffer the caller fills and waits for the next free one.
    void Pass(int32_t Count);
    // Waits until every queued buffer has been written, or dropped after a failure.
    void Wait();

    // Set once a write beneath has fallen short or raised; the rest is then dropped.
    bool Failed() const { return FFailed.load(std::memory_order_acquire); }
    // After Failed: the system's reason for the short write (0 when unknown).
    int Error() const { return FError; }
    // After Failed: what the stream beneath raised, handed out once (null when it raised nothing).
    std::exception_ptr TakeRaised() { return std::exchange(FRaised, nullptr); }

private:
    void Run(std::stop_token Stop);

    TStream& FStream;
    std::vector<std::vector<uint8_t>> FBuffers;  // used in turn; allocated as first filled
    std::vector<int32_t> FCounts;                // the bytes queued in each
    size_t FFilling = 0;                         // the caller's
    size_t FWriting = 0;                         // the writer's next
    int32_t FBuffersBehind;
    // Full buffers queued for the writer; free buffers for the caller, besides the one it fills.
    std::counting_semaphore<> FQueued{0};
    std::counting_semaphore<> FFree;
    // Written by the writer before FFailed is set; read by the caller after it sees it.
    int FError = 0;
    std::exception_ptr FRaised;
    std::atomic<bool> FFailed{false};
    std::jthread FThread;  // last: started once everything it uses is in place
};
