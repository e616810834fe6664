// Wiping secrets: clears that the compiler may not drop as dead stores.
#pragma once

#include <cstddef>
#include <string>
#include <string.h>

// Clears secret bytes; unlike memset, the compiler may not drop it as a dead store.
inline void SecureZero(void* At, size_t Count)
{
    if (Count != 0)
        ::explicit_bzero(At, Count);
}

// Overwrites 16 KiB of the stack below the caller's frame: where the routines it called kept
// their frames, which may hold key words they spilled. A call of its own, never inlined, so that
// its area lies below the caller's frame.
[[gnu::noinline]] void WipeStackBelow();

// Clears the calling thread's vector registers (x86-64: all of them, zmm16-31 too where there are
// such). Library kernels leave key words broadcast there; the next lazy symbol binding or signal
// would spill them onto the stack, wherever it then stands, out of WipeStackBelow's reach.
[[gnu::noinline]] void WipeVectorRegisters();

// Clears the whole storage of a string that held a secret, then empties it.
inline void SecureClear(std::string& S)
{
    S.resize(S.capacity());
    SecureZero(S.data(), S.size());
    S.clear();
}
