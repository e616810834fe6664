// Throughput of the RC5 kernels, of the cipher streams, and of Crypto++'s RC5 as the peer, all
// with the same rounds and the key material a password gives, in one run. For steady figures:
//   bench_kernels --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "cipher/RC5.h"
#include "platform/Classes.h"
#include "streams/CryptographyStream.h"

#include <benchmark/benchmark.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t LargeBuffer = 64u << 20;           // far beyond the caches
constexpr size_t Chunk = TStream::CopyChunkSize;  // what one copy step hands the streams
const std::string Password = "pw42";

std::vector<uint8_t> Filled(size_t N)
{
    std::vector<uint8_t> V(N);
    uint32_t X = 12345;
    for (auto& B : V) {
        X = X * 1103515245u + 12345u;
        B = static_cast<uint8_t>(X >> 16);
    }
    return V;
}

void Report(benchmark::State& State, size_t Bytes) { State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes)); }

void Kernel(benchmark::State& State, TRC5Kernel K, bool Encrypting, size_t Bytes)
{
    if (!RC5KernelSupported(K)) {
        State.SkipWithError("not supported on this CPU");
        return;
    }
    const TRC5 Cipher(Password);
    auto Data = Filled(Bytes);
    for (auto _ : State) {
        if (Encrypting)
            RC5EncryptBlocks(K, Cipher.ExpandedKey(), Data.data(), Bytes / 8);
        else
            RC5DecryptBlocks(K, Cipher.ExpandedKey(), Data.data(), Bytes / 8);
        benchmark::DoNotOptimize(Data.data());
        benchmark::ClobberMemory();
    }
    Report(State, Bytes);
}

// The peer: Crypto++'s RC5 in ECB mode over the same 64-byte key material, in place.
void CryptoPP(benchmark::State& State, bool Encrypting, size_t Bytes)
{
    const TRC5 Cipher(Password);
    CryptoPP::ECB_Mode<CryptoPP::RC5>::Encryption Enc;
    CryptoPP::ECB_Mode<CryptoPP::RC5>::Decryption Dec;
    Enc.SetKeyWithRounds(Cipher.KeyBuffer(), 64, RC5Rounds);
    Dec.SetKeyWithRounds(Cipher.KeyBuffer(), 64, RC5Rounds);
    auto Data = Filled(Bytes);
    for (auto _ : State) {
        if (Encrypting)
            Enc.ProcessData(Data.data(), Data.data(), Data.size());
        else
            Dec.ProcessData(Data.data(), Data.data(), Data.size());
        benchmark::DoNotOptimize(Data.data());
        benchmark::ClobberMemory();
    }
    Report(State, Bytes);
}

// A stream that takes whatever is written and hands out the same bytes forever.
class TNullStream : public TStream {
public:
    explicit TNullStream(std::vector<uint8_t> Data) : FData(std::move(Data)) {}
    int32_t Read(void* Buffer, int32_t Count) override
    {
        std::memcpy(Buffer, FData.data(), static_cast<size_t>(Count));
        return Count;
    }
    int32_t Write(const void*, int32_t Count) override { return Count; }
    int64_t Seek(int64_t, int) override { return 0; }

private:
    std::vector<uint8_t> FData;
};

// The copy step of the jobs: one 61440-byte chunk through a cipher stream with the active kernel.
void Stream(benchmark::State& State, bool Encrypting)
{
    TRC5 Cipher(Password);
    auto Data = Filled(Chunk);
    TNullStream Beneath(Data);
    TEncryptionStream Enc(&Beneath, &Cipher, false, false);
    TDecryptionStream Dec(&Beneath, &Cipher, false, false);
    for (auto _ : State) {
        if (Encrypting)
            Enc.WriteBuffer(Data.data(), static_cast<int32_t>(Chunk));
        else
            Dec.ReadBuffer(Data.data(), static_cast<int32_t>(Chunk));
        benchmark::DoNotOptimize(Data.data());
        benchmark::ClobberMemory();
    }
    Report(State, Chunk);
    State.SetLabel(RC5KernelName(RC5ActiveKernel()));
}

void Register()
{
    const std::pair<const char*, size_t> Sizes[] = {{"64MiB", LargeBuffer}, {"60KiB", Chunk}};
    for (const auto& [SizeName, Bytes] : Sizes) {
        for (bool Encrypting : {true, false}) {
            const std::string Suffix = std::string(Encrypting ? "encrypt/" : "decrypt/") + SizeName;
            for (TRC5Kernel K : RC5Kernels)
                if (RC5KernelSupported(K))
                    benchmark::RegisterBenchmark(("rc5/" + std::string(RC5KernelName(K)) + "/" + Suffix).c_str(), Kernel,
                                                 K, Encrypting, Bytes);
            benchmark::RegisterBenchmark(("rc5/cryptopp/" + Suffix).c_str(), CryptoPP, Encrypting, Bytes);
        }
    }
    benchmark::RegisterBenchmark("stream/encrypt/60KiB", Stream, true);
    benchmark::RegisterBenchmark("stream/decrypt/60KiB", Stream, false);
}

// The core's clock in GHz as a chain of dependent additions (one cycle each) runs it, for cycles
// per byte where the machine lends no cycle counter (a virtual machine); 0 where unknown.
double MeasuredGHz()
{
#if defined(__x86_64__)
    constexpr uint64_t Turns = 20'000'000;
    double Best = 0;
    for (int Round = 0; Round < 5; ++Round) {
        uint64_t X = 0;
        const auto Start = std::chrono::steady_clock::now();
        for (uint64_t I = 0; I < Turns; ++I)
            asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                         "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                         : "+r"(X));
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Best = std::max(Best, 10.0 * Turns / Seconds / 1e9);
    }
    return Best;
#else
    return 0;
#endif
}

// The usual console output, then one table: MB/s (10^6 bytes a second; the median when the runs
// are repeated), cycles per byte at the measured clock, and the ratio to Crypto++ for the same
// operation and size.
class TSummary : public benchmark::ConsoleReporter {
public:
    TSummary() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const auto& R : Runs) {
            const auto Rate = R.counters.find("bytes_per_second");
            if (R.error_occurred || Rate == R.counters.end())
                continue;
            const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
            if (R.run_type == Run::RT_Aggregate && !Median)
                continue;
            const std::string Name = R.run_name.str();
            if (!FRates.count(Name))
                FOrder.push_back(Name);
            if (Median || !FMedian.count(Name))
                FRates[Name] = Rate->second.value / 1e6;
            if (Median)
                FMedian[Name] = true;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double GHz = MeasuredGHz();
        std::printf("\nclock as measured: %.2f GHz\n%-30s %10s %8s %12s\n", GHz, "summary", "MB/s", "c/B", "x Crypto++");
        for (const auto& Name : FOrder) {
            // rc5/<kernel>/<operation>/<size>: the peer is rc5/cryptopp/<operation>/<size>.
            std::string Peer;
            if (Name.rfind("rc5/", 0) == 0) {
                const size_t Op = Name.find('/', 4);
                Peer = "rc5/cryptopp" + Name.substr(Op);
            } else if (Name.rfind("stream/", 0) == 0) {
                Peer = "rc5/cryptopp" + Name.substr(6);
            }
            const auto P = FRates.find(Peer);
            const double CyclesPerByte = FRates[Name] > 0 ? GHz * 1e3 / FRates[Name] : 0;
            if (P != FRates.end() && P->second > 0)
                std::printf("%-30s %10.0f %8.2f %11.1fx\n", Name.c_str(), FRates[Name], CyclesPerByte,
                            FRates[Name] / P->second);
            else
                std::printf("%-30s %10.0f %8.2f %12s\n", Name.c_str(), FRates[Name], CyclesPerByte, "");
        }
    }

private:
    std::vector<std::string> FOrder;
    std::map<std::string, double> FRates;
    std::map<std::string, bool> FMedian;
};

// The peer must compute the same cipher, or the comparison means nothing.
bool PeerAgrees()
{
    const TRC5 Cipher(Password);
    CryptoPP::ECB_Mode<CryptoPP::RC5>::Encryption Enc;
    Enc.SetKeyWithRounds(Cipher.KeyBuffer(), 64, RC5Rounds);
    auto Ours = Filled(4096);
    auto Theirs = Ours;
    Enc.ProcessData(Theirs.data(), Theirs.data(), Theirs.size());
    for (TRC5Kernel K : RC5Kernels) {
        if (!RC5KernelSupported(K))
            continue;
        auto Data = Ours;
        RC5EncryptBlocks(K, Cipher.ExpandedKey(), Data.data(), Data.size() / 8);
        if (Data != Theirs)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!PeerAgrees()) {
        std::fputs("bench_kernels: Crypto++'s RC5 and ours disagree\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    Register();
    TSummary Summary;
    benchmark::RunSpecifiedBenchmarks(&Summary);
    benchmark::Shutdown();
    return 0;
}
