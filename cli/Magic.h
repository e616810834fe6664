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

private:
    struct magic_set* FCookie = nullptr;
};

// A describer with a TMagic of its own, for one thread of a search; empty when libmagic cannot
// be used.
TDescribe MagicDescriber();

// One look with a handle of its own, loaded for it: for a single check.
std::string MagicDescription(const uint8_t* Data, size_t Length);
