// The RC5 kernels this build and CPU can run, scalar first and the best last.
#pragma once

#include "cipher/RC5.h"

#include <vector>

inline std::vector<TRC5Kernel> SupportedKernels()
{
    std::vector<TRC5Kernel> Result;
    for (TRC5Kernel K : RC5Kernels)
        if (RC5KernelSupported(K))
            Result.push_back(K);
    return Result;
}
