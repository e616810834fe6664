// A file descriptor that is closed with its owner.
#pragma once

#include <unistd.h>

#include <utility>

class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Hands the descriptor over to whoever closes it next.
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};
