#pragma once
// An owning file descriptor: closed when dropped, unless released.

#include <utility>

#include <unistd.h>

namespace zelk::util {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }

    explicit operator bool() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes it now; whether the close succeeded (errno tells why not).
    bool close() noexcept {
        if (fd_ < 0) return true;
        return ::close(release()) == 0;
    }

  private:
    int fd_ = -1;
};

}  // namespace zelk::util
