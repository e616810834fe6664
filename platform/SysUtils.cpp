#include "SysUtils.h"

std::string Format(const std::string& Pattern, const std::string& Arg)
{
    const auto At = Pattern.find("%s");
    if (At == std::string::npos)
        return Pattern;
    std::string Result = Pattern;
    Result.replace(At, 2, Arg);
    return Result;
}
