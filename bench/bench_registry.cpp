// The settings store on a large file: what the options dialog's load and save cost when the
// store holds many other programs' keys. Run: bench_registry (a temporary store, removed after).
#include "desktop/RegFormat.h"
#include "desktop/RegIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A store of Keys keys, two values each, with the options among them.
std::string StoreText(int64_t Keys)
{
    std::string Text = "Windows Registry Editor Version 5.00\n";
    for (int64_t I = 0; I < Keys; ++I)
        Text += "\n[HKEY_CURRENT_USER\\Software\\Vendor" + std::to_string(I % 500) + "\\Program" + std::to_string(I) +
                "]\n\"Path\"=\"/opt/program/" + std::to_string(I) + "\"\n\"Flags\"=dword:0000002a\n";
    Text += "\n[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"2\"\n\"Compress\"=\"1\"\n\"All\"=\"0\"\n";
    return Text;
}

class TStoreFixture {
public:
    explicit TStoreFixture(int64_t Keys)
    {
        std::string Templ = (fs::temp_directory_path() / "veltrane-bench-XXXXXX").string();
        if (!::mkdtemp(Templ.data()))
            std::abort();
        FDir = Templ;
        Path = (FDir / "registry.reg").string();
        std::ofstream(Path, std::ios::binary) << StoreText(Keys);
    }
    ~TStoreFixture() { fs::remove_all(FDir); }
    std::string Path;

private:
    fs::path FDir;
};

void Parse(benchmark::State& State)
{
    const std::string Text = StoreText(State.range(0));
    for (auto _ : State)
        benchmark::DoNotOptimize(ParseRegFile(Text));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

// What the splash screen's load does: a view, one value read.
void ReadOneValue(benchmark::State& State)
{
    const TStoreFixture Store(State.range(0));
    for (auto _ : State) {
        const TRegIniFile View("Software\\Veltrane", Store.Path);
        benchmark::DoNotOptimize(View.ReadInteger("Options", "Encryption", 0));
    }
}

// What "Save As Default" does: a view, three values written, each a change.
void SaveThreeValues(benchmark::State& State)
{
    const TStoreFixture Store(State.range(0));
    int32_t N = 0;
    for (auto _ : State) {
        TRegIniFile View("Software\\Veltrane", Store.Path);
        View.WriteInteger("Options", "Encryption", ++N % 4);
        View.WriteBool("Options", "Compress", N % 2 == 0);
        View.WriteBool("Options", "All", N % 2 == 1);
    }
}

}  // namespace

BENCHMARK(Parse)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOneValue)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveThreeValues)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
