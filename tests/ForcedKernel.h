// The suites run once more with VELTRANE_KERNEL naming each kernel; where the CPU lacks the
// one named, the whole run is skipped with that reason rather than testing another kernel.
#pragma once

#include "cipher/RC5.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

class TForcedKernelCheck : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* Asked = std::getenv("VELTRANE_KERNEL");
        if (Asked && *Asked && std::string_view(Asked) != RC5KernelName(RC5ActiveKernel()))
            GTEST_SKIP() << "VELTRANE_KERNEL=" << Asked << " names a kernel this CPU cannot run; "
                         << RC5KernelName(RC5ActiveKernel()) << " would run in its place";
    }
};

// gtest owns and frees the environment.
inline ::testing::Environment* const ForcedKernelCheck = ::testing::AddGlobalTestEnvironment(new TForcedKernelCheck);
