// Runs a fuzz target over every file of the folders (or files) given, without libFuzzer, so the
// seeds and the kept regressions are checked by every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<fs::path> Inputs;
    for (int I = 1; I < argc; ++I) {
        const fs::path P = argv[I];
        std::error_code Ec;
        if (fs::is_directory(P, Ec)) {
            for (const auto& E : fs::directory_iterator(P))
                if (E.is_regular_file())
                    Inputs.push_back(E.path());
        } else if (fs::is_regular_file(P, Ec)) {
            Inputs.push_back(P);
        }
    }
    for (const auto& P : Inputs) {
        std::ifstream In(P, std::ios::binary);
        const std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::printf("%zu inputs replayed\n", Inputs.size());
    return Inputs.empty() ? 1 : 0;  // a target with no seeds tests nothing
}
