// Sets environment variables for one test and puts the old values back.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class TEnvGuard {
public:
    void Set(const std::string& Name, const std::string& Value)
    {
        Remember(Name);
        ::setenv(Name.c_str(), Value.c_str(), 1);
    }
    ~TEnvGuard()
    {
        for (const auto& [Name, Old] : FOld)
            if (Old)
                ::setenv(Name.c_str(), Old->c_str(), 1);
            else
                ::unsetenv(Name.c_str());
    }

private:
    void Remember(const std::string& Name)
    {
        // The first Set of a name records the value; a later one must not replace it with the
        // test's own.
        if (FOld.count(Name))
            return;
        const char* V = std::getenv(Name.c_str());
        // Copied, since setenv may invalidate V; nullopt marks an unset variable, which the
        // destructor removes.
        FOld[Name] = V ? std::optional<std::string>(V) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> FOld;
};
