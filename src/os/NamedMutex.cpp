#include "os/NamedMutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "os/Clock.h"
#include "os/ObjectName.h"
#include "os/Process.h"
#include "os/ThreadSanitizer.h"


namespace os {
namespace {

// ThreadSanitizer's runtime does not see pthread_mutex_clocklock (it has no interceptor for it),
// so a timed wait tells it of the lock itself; otherwise the release reads as the unlock of an
// unlocked mutex and every access the mutex orders as a race.
int clockLock(pthread_mutex_t* m, const struct timespec& deadline) {
#ifdef ZD_THREAD_SANITIZER
    __tsan_mutex_pre_lock(m, __tsan_mutex_try_lock);
#endif
    int rc;
    do {
        rc = ::pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
    } while (rc == EINTR);
#ifdef ZD_THREAD_SANITIZER
    const bool locked = rc == 0 || rc == EOWNERDEAD;
    __tsan_mutex_post_lock(m, __tsan_mutex_try_lock | (locked ? 0 : __tsan_mutex_try_lock_failed), 0);
#endif
    return rc;
}

constexpr uint32_t kMagic = 0x5A444D58;  // set once the mutex inside is initialised
constexpr size_t kMaxShmName = 240;      // below NAME_MAX, leading slash included

struct SharedBlock {
    std::atomic<uint32_t> magic;
    pthread_mutex_t mutex;
};

// Open-file-description locks on two bytes of the shared-memory file coordinate the processes:
// byte 0 serialises set-up and tear-down, a shared lock on byte 1 marks each open object. Both
// vanish with the process, so a crash never leaves a stale claim.
constexpr off_t kGuardByte = 0;
constexpr off_t kUserByte = 1;

bool lockByte(int fd, off_t byte, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// True when name still refers to the file open as fd (a closer may have removed it meanwhile).
bool stillLinked(int fd, const std::string& name) {
    const int other = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (other < 0) return false;
    struct stat a {}, b {};
    const bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
                      a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

bool initMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    if (::pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              ::pthread_mutex_init(mutex, &attr) == 0;
    ::pthread_mutexattr_destroy(&attr);
    return ok;
}

SharedBlock* mapBlock(int fd) {
    const int flags = fd >= 0 ? MAP_SHARED : MAP_SHARED | MAP_ANONYMOUS;
    void* p = ::mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, flags, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<SharedBlock*>(p);
}

class PosixNamedMutex final : public NamedMutex {
public:
    PosixNamedMutex(std::string shmName, int fd, SharedBlock* block)
        : shmName_(std::move(shmName)), fd_(fd), block_(block), openerPid_(::getpid()) {}
    ~PosixNamedMutex() override;

    WaitResult wait(uint32_t timeoutMs) override;
    bool release() override;

private:
    void noteAcquired();

    std::string shmName_;  // empty for a private mutex
    int fd_;
    SharedBlock* block_;
    pid_t openerPid_;
    // What the owning thread holds through this object, so that destruction can give it back.
    std::atomic<uint32_t> ownerThread_{0};
    uint32_t levels_ = 0;
};

PosixNamedMutex::~PosixNamedMutex() {
    const bool inherited = ::getpid() != openerPid_;
    if (!inherited && ownerThread_.load() == threadId()) {
        while (levels_ > 0 && ::pthread_mutex_unlock(&block_->mutex) == 0) --levels_;
    }
    // The last process to close the name removes it. Another process holding a user claim, or
    // a copy inherited through fork, keeps it alive.
    if (!inherited && fd_ >= 0 && lockByte(fd_, kGuardByte, F_WRLCK, true)) {
        if (lockByte(fd_, kUserByte, F_WRLCK, false) && stillLinked(fd_, shmName_)) {
            ::shm_unlink(shmName_.c_str());
        }
    }
    ::munmap(block_, sizeof(SharedBlock));
    if (fd_ >= 0) ::close(fd_);  // drops both byte locks
}

void PosixNamedMutex::noteAcquired() {
    const uint32_t me = threadId();
    if (ownerThread_.load() == me && levels_ > 0) {
        ++levels_;
    } else {
        ownerThread_.store(me);
        levels_ = 1;
    }
}

WaitResult PosixNamedMutex::wait(uint32_t timeoutMs) {
    pthread_mutex_t* m = &block_->mutex;
    int rc;
    if (timeoutMs == kInfinite) {
        rc = ::pthread_mutex_lock(m);
    } else if (timeoutMs == 0) {
        rc = ::pthread_mutex_trylock(m);
    } else {
        struct timespec deadline {};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        const int64_t ns = realDuration(timeoutMs).count() + deadline.tv_nsec;
        deadline.tv_sec += static_cast<time_t>(ns / 1000000000);
        deadline.tv_nsec = static_cast<long>(ns % 1000000000);
        rc = clockLock(m, deadline);
    }
    switch (rc) {
        case 0:
            noteAcquired();
            return WaitResult::Acquired;
        case EOWNERDEAD:
            // The previous owner died holding it: take it over and make it usable again.
            ::pthread_mutex_consistent(m);
            ownerThread_.store(0);
            noteAcquired();
            return WaitResult::Abandoned;
        case ETIMEDOUT:
        case EBUSY:
            return WaitResult::Timeout;
        default:
            return WaitResult::Failed;
    }
}

bool PosixNamedMutex::release() {
    if (::pthread_mutex_unlock(&block_->mutex) != 0) return false;
    if (ownerThread_.load() == threadId() && levels_ > 0 && --levels_ == 0) ownerThread_.store(0);
    return true;
}

std::unique_ptr<NamedMutex> openPrivate() {
    SharedBlock* block = mapBlock(-1);
    if (block == nullptr) return nullptr;
    if (!initMutex(&block->mutex)) {
        ::munmap(block, sizeof(SharedBlock));
        return nullptr;
    }
    return std::make_unique<PosixNamedMutex>(std::string(), -1, block);
}

// One attempt at opening; sets retry when a closer removed the name under our feet.
std::unique_ptr<NamedMutex> openShared(const std::string& shmName, bool& retry) {
    retry = false;
    const int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    auto fail = [fd]() -> std::unique_ptr<NamedMutex> {
        ::close(fd);
        return nullptr;
    };
    // Set-up under the guard, so that a creator's half-done work is never seen, and a creator
    // that died half way is simply redone.
    if (!lockByte(fd, kGuardByte, F_WRLCK, true)) return fail();
    if (!stillLinked(fd, shmName)) {
        retry = true;
        return fail();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail();
    if (st.st_size < static_cast<off_t>(sizeof(SharedBlock)) && ::ftruncate(fd, sizeof(SharedBlock)) != 0) {
        return fail();
    }
    SharedBlock* block = mapBlock(fd);
    if (block == nullptr) return fail();
    if (block->magic.load(std::memory_order_acquire) != kMagic) {
        if (!initMutex(&block->mutex)) {
            ::munmap(block, sizeof(SharedBlock));
            return fail();
        }
        block->magic.store(kMagic, std::memory_order_release);
    }
    // No closer holds byte 1 exclusively while we hold the guard, so this does not block.
    if (!lockByte(fd, kUserByte, F_RDLCK, true)) {
        ::munmap(block, sizeof(SharedBlock));
        return fail();
    }
    lockByte(fd, kGuardByte, F_UNLCK, false);
    return std::make_unique<PosixNamedMutex>(shmName, fd, block);
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string& name) {
    if (name.empty()) return openPrivate();
    const std::string shmName = systemObjectName("/zd.mutex.", name, kMaxShmName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool retry = false;
        std::unique_ptr<NamedMutex> mutex = openShared(shmName, retry);
        if (!retry) return mutex;
    }
    return nullptr;
}

}  // namespace os
