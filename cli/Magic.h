// libmagic's closer look at the start of a file, for the command line alone: the window never
// asks it, so only veltrane-cli links the library.
#pragma once

#include "jobs/FileKind.h"

#include <cstddef>
#include <cstdint>
#include <string>

// libmagic's description of Data, the start of a file ("PDF document, version 1.4"); empty when it
// sees nothing but "data" or cannot be used. One per thread: a libmagic handle is not shared.
class TMagic {
public:
    TMagic();
    ~TMagic();
    TMagic(const TMagic&) = delete;
    TMagic& operator=(const TMagic&) = delete;

    bool Loaded() const { return FCookie != nullptr; }
    std::string Describe(const uint8_t* Data, size_t Length);
    // The description only where it rests on enough of the start to be more than chance: of
    // the 128 changes of bit 0 or bit 7 of one of the first 64 bytes, at least StrongChanges
    // must make libmagic name another kind (its first two words) or none. Random bytes get
    // a description from libmagic about once in 20 (a key packet, a DOS program, zlib), each
    // from a byte or two; a real signature is four bytes or more.
    std::string DescribeStrongly(const uint8_t* Data, size_t Length);
    static constexpr int StrongChanges = 8;

private:
    struct magic_set* FCookie = nullptr;
};

// A describer with a TMagic of its own, for one thread of a search; empty when libmagic cannot
// be used.
TDescribe MagicDescriber();

// One look with a handle of its own, loaded for it: for a single check.
std::string MagicDescription(const uint8_t* Data, size_t Length);

// One strong look (TMagic::DescribeStrongly) with a handle of its own: what alone may silence the
// decryption's "looks scrambled" hint.
std::string StrongMagicDescription(const uint8_t* Data, size_t Length);
