#include "platform/WorkShare.h"

#include "platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// One caller's pieces, on the caller's stack until every helper that joined has left.
struct TShared {
    const std::function<void(size_t)>* Body;
    size_t Pieces;
    std::atomic<size_t> Next{0};
    int Users = 0;  // helpers working on it; under the mutex
};

void RunPieces(TShared& Work)
{
    for (size_t I; (I = Work.Next.fetch_add(1, std::memory_order_relaxed)) < Work.Pieces;)
        (*Work.Body)(I);
}

class TWorkShare {
public:
    static TWorkShare& Instance()
    {
        static TWorkShare Share;
        return Share;
    }

    ~TWorkShare()
    {
        {
            std::lock_guard Lock(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        FHelpers.clear();  // joins
    }

    void Run(size_t Pieces, const std::function<void(size_t)>& Body, const std::function<void()>* Meanwhile = nullptr)
    {
        TShared Work{&Body, Pieces};
        {
            std::lock_guard Lock(FMutex);
            StartHelpers();
            FOpen.push_back(&Work);
        }
        FWake.notify_all();
        std::exception_ptr Raised;
        if (Meanwhile) {
            try {
                (*Meanwhile)();
            } catch (...) {
                Raised = std::current_exception();
            }
        }
        RunPieces(Work);
        {
            std::unique_lock Lock(FMutex);
            Close(&Work);
            FLeft.wait(Lock, [&] { return Work.Users == 0; });
        }
        if (Raised)
            std::rethrow_exception(Raised);
    }

    size_t Helpers()
    {
        std::lock_guard Lock(FMutex);
        return FHelpers.size();
    }

private:
    TWorkShare() = default;

    // Under the mutex.
    void StartHelpers()
    {
        if (FStarted)
            return;
        FStarted = true;
        const size_t Wanted = std::min<size_t>(ProcessorsToRunOn(), 64) - 1;
        // Helpers take no signals: those go to the threads that expect them, as before.
        sigset_t All, Old;
        ::sigfillset(&All);
        ::pthread_sigmask(SIG_BLOCK, &All, &Old);
        try {
            while (FHelpers.size() < Wanted)
                FHelpers.emplace_back([this] { Help(); });
        } catch (const std::system_error&) {
            // No more threads to be had (a process limit): fewer helpers, or the caller alone.
        }
        ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    }

    // Under the mutex: no helper joins it any more.
    void Close(TShared* Work) { std::erase(FOpen, Work); }

    void Help()
    {
        std::unique_lock Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [&] { return FStopping || !FOpen.empty(); });
            if (FStopping)
                return;
            TShared* Work = FOpen.front();
            ++Work->Users;
            Lock.unlock();
            RunPieces(*Work);
            Lock.lock();
            Close(Work);  // every piece is taken: no one else need look at it
            if (--Work->Users == 0)
                FLeft.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;  // work to share, or the end
    std::condition_variable FLeft;  // a helper left a caller's work
    std::vector<TShared*> FOpen;    // callers' work with pieces perhaps not yet taken
    bool FStarted = false;
    bool FStopping = false;
    std::vector<std::jthread> FHelpers;  // last: joined before the rest goes
};

}  // namespace

void ShareWork(size_t Pieces, const std::function<void(size_t Piece)>& Body)
{
    if (Pieces == 1)
        Body(0);
    else if (Pieces > 1)
        TWorkShare::Instance().Run(Pieces, Body);
}

void ShareWork(size_t Pieces, const std::function<void(size_t Piece)>& Body, const std::function<void()>& Meanwhile)
{
    if (Pieces == 0)
        Meanwhile();
    else
        TWorkShare::Instance().Run(Pieces, Body, &Meanwhile);
}

size_t WorkShareHelpers() { return TWorkShare::Instance().Helpers(); }
