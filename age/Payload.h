// The age payload: a 16-byte nonce, then the data in 64 KiB chunks, each sealed with
// ChaCha20-Poly1305 under a key derived from the file key and the nonce, the last one marked.
#pragma once

#include "age/Crypto.h"
#include "age/Header.h"
#include "platform/Classes.h"

#include <functional>

inline constexpr size_t AgeChunkSize = 64 << 10;
inline constexpr size_t AgeSealedChunkSize = AgeChunkSize + 16;

// Bytes of the source done so far.
using TAgeProgress = std::function<void(int64_t Done)>;

// Seals what In gives, to its end, onto Out.
void SealPayload(TStream& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress = nullptr);
// Opens the payload that follows the header in In onto Out, each chunk written only once it was
// authenticated; raises EAgeError saying what is wrong (truncated, damaged at a chunk, data after
// the end). Returns the bytes written.
int64_t OpenPayload(TAgeInput& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress = nullptr);
