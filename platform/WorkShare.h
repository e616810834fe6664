// Work that divides into independent pieces, shared with whichever processors are idle.
#pragma once

#include <cstddef>
#include <functional>

// Runs Body(I) for every I in [0, Pieces) and returns once each has run. The calling thread
// takes pieces itself; the process's helper threads (one fewer than the processors it may run
// on, started at the first call with more than one piece) take pieces too while they are idle.
// A helper busy with another caller's pieces, or no helper to be had, leaves the pieces to the
// caller, so a call never waits for a busy processor. Body must not throw; each piece runs on
// one thread, in no fixed order.
void ShareWork(size_t Pieces, const std::function<void(size_t Piece)>& Body);
// The same, but the calling thread first runs Meanwhile, while the helpers start on the pieces
// (even a single one): work of the caller's own that overlaps the shared work. What Meanwhile
// raises comes out once every piece has run.
void ShareWork(size_t Pieces, const std::function<void(size_t Piece)>& Body, const std::function<void()>& Meanwhile);

// The helper threads started so far (for tests: small work starts none).
size_t WorkShareHelpers();
