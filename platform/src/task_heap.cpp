#include "task_heap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex> // std::lock_guard

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace winc::task_heap {
namespace {

constexpr std::size_t slab_bytes = std::size_t(2) << 20;
// Address space only: a slab's pages are committed when it is first used.
constexpr std::size_t most_reserved = sizeof(void*) == 8 ? std::size_t(16) << 30 : std::size_t(256) << 20;
constexpr std::size_t slab_count = most_reserved / slab_bytes;

// Under a limit of the address space (as some clusters set) the reservation
// takes a sixteenth of it at most, so that the process keeps room to map.
std::size_t reservation_bytes()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most_reserved;
    const std::size_t share = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 16, most_reserved));
    return share & ~(slab_bytes - 1);
}
// Empty slabs kept for reuse before they go back to the system: up to 64 MiB,
// what glibc leaves at the top of its heap at most, so that a selection after
// the last one finds its pages in place.
constexpr std::size_t kept_slabs = sizeof(void*) == 8 ? 32 : 8;

constexpr std::array<std::uint16_t, 16> class_bytes = {16,  32,  48,  64,  80,  96,  112, 128,
                                                      160, 192, 224, 256, 320, 384, 448, 512};
static_assert(class_bytes.back() == largest_block);

std::size_t class_of(std::size_t bytes)
{
    if (bytes <= 128) return bytes ? (bytes - 1) / 16 : 0;
    if (bytes <= 256) return 8 + (bytes - 129) / 32;
    return 12 + (bytes - 257) / 64;
}

// Held for a few dozen instructions, and rarely wanted by two threads at
// once: a spin costs less than a mutex's call and its unlock's check.
class spin_lock {
public:
    void lock() noexcept
    {
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) sched_yield();
        }
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

struct free_block {
    free_block* next;
};

// The bookkeeping of one slab, kept outside it so that an empty slab's
// pages can go back to the system.
struct slab {
    free_block* free_list = nullptr;
    // Links in its class's list of slabs with room, or in a list of empty slabs.
    slab* previous = nullptr;
    slab* next = nullptr;
    std::uint32_t live = 0;   // blocks handed out
    std::uint32_t carved = 0; // blocks taken from the untouched end
    std::uint32_t capacity = 0;
    std::uint16_t block_bytes = 0;
    std::uint8_t size_class = 0;
    bool listed = false;
};

// Slabs other than the current one that have free blocks. A slab on it
// always has live blocks: an empty one goes back to the system.
struct slab_list {
    slab* first = nullptr;

    void add(slab& s)
    {
        s.previous = nullptr;
        s.next = first;
        if (first) first->previous = &s;
        first = &s;
        s.listed = true;
    }
    void remove(slab& s)
    {
        (s.previous ? s.previous->next : first) = s.next;
        if (s.next) s.next->previous = s.previous;
        s.previous = s.next = nullptr;
        s.listed = false;
    }
};

struct size_class_state {
    spin_lock lock;
    slab* current = nullptr;
    slab_list with_room;
};

bool switched_off()
{
#ifdef WINC_TASK_HEAP_OFF
    return true;
#else
    const char* setting = std::getenv("WINC_TASK_HEAP");
    return setting && std::strcmp(setting, "off") == 0;
#endif
}

class heap {
public:
    heap()
    {
        if (switched_off()) return;
        const std::size_t bytes = reservation_bytes();
        if (bytes == 0) return;
        void* reserved = mmap(nullptr, bytes + slab_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) return;
        // Slabs start on a 2 MiB boundary, where a huge page can back them.
        const auto start = reinterpret_cast<std::uintptr_t>(reserved);
        begin_ = (start + slab_bytes - 1) & ~(slab_bytes - 1);
        end_ = begin_ + bytes;
        if (begin_ > start) munmap(reserved, begin_ - start);
        if (const std::uintptr_t tail = start + bytes + slab_bytes - end_) munmap(reinterpret_cast<void*>(end_), tail);
    }

    bool owns(const void* block) const noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        return address >= begin_ && address < end_;
    }

    void* allocate(std::size_t bytes) noexcept
    {
        if (begin_ == end_) return nullptr;
        const std::size_t size_class = class_of(bytes);
        size_class_state& state = classes_[size_class];
        std::lock_guard guard(state.lock);
        slab* s = state.current;
        if (!s || (!s->free_list && s->carved == s->capacity)) {
            if ((s = state.with_room.first)) {
                state.with_room.remove(*s);
            } else if (!(s = fresh_slab(size_class))) {
                return nullptr;
            }
            state.current = s;
        }
        ++s->live;
        if (free_block* block = s->free_list) {
            s->free_list = block->next;
            return block;
        }
        return reinterpret_cast<void*>(base_of(*s) + std::uintptr_t(s->carved++) * s->block_bytes);
    }

    void release(void* block) noexcept
    {
        slab& s = slabs_[(reinterpret_cast<std::uintptr_t>(block) - begin_) / slab_bytes];
        size_class_state& state = classes_[s.size_class];
        std::lock_guard guard(state.lock);
        --s.live;
        if (&s == state.current && s.live == 0) {
            // Start again from the front: the next blocks reuse touched pages in order.
            s.free_list = nullptr;
            s.carved = 0;
            return;
        }
        auto* freed = static_cast<free_block*>(block);
        freed->next = s.free_list;
        s.free_list = freed;
        if (&s == state.current) return;
        if (s.live == 0) {
            if (s.listed) state.with_room.remove(s);
            give_back(s);
        } else if (!s.listed) {
            state.with_room.add(s);
        }
    }

    std::size_t usable_size(const void* block) const noexcept
    {
        return slabs_[(reinterpret_cast<std::uintptr_t>(block) - begin_) / slab_bytes].block_bytes;
    }

    // A fork copies the heap as it stands: no lock may be held mid-change.
    void lock_all() noexcept
    {
        for (size_class_state& state : classes_) state.lock.lock();
        slabs_lock_.lock();
    }
    void unlock_all() noexcept
    {
        slabs_lock_.unlock();
        for (size_class_state& state : classes_) state.lock.unlock();
    }

private:
    std::uintptr_t base_of(const slab& s) const { return begin_ + std::uintptr_t(&s - slabs_.data()) * slab_bytes; }

    // Called with the class's lock held; takes the slabs' lock after it.
    slab* fresh_slab(std::size_t size_class) noexcept
    {
        std::lock_guard guard(slabs_lock_);
        slab* s = nullptr;
        if ((s = kept_.first)) {
            kept_.remove(*s);
            --kept_count_;
        } else if ((s = returned_.first)) {
            returned_.remove(*s);
        } else if (!(s = carve_slab())) {
            return nullptr;
        }
        *s = slab{};
        s->size_class = static_cast<std::uint8_t>(size_class);
        s->block_bytes = class_bytes[size_class];
        s->capacity = static_cast<std::uint32_t>(slab_bytes / s->block_bytes);
        return s;
    }

    // The next never-used slab of the reserved range, its pages committed;
    // called with the slabs' lock held.
    slab* carve_slab() noexcept
    {
        // The reserved range holds at most slabs_.size() slabs.
        if (begin_ + std::uintptr_t(carved_slabs_) * slab_bytes >= end_) return nullptr;
        slab* s = &slabs_[carved_slabs_];
        auto* pages = reinterpret_cast<void*>(base_of(*s));
        if (mprotect(pages, slab_bytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
        madvise(pages, slab_bytes, MADV_HUGEPAGE);
        ++carved_slabs_;
        return s;
    }

    void give_back(slab& s) noexcept
    {
        std::lock_guard guard(slabs_lock_);
        if (kept_count_ < kept_slabs) {
            kept_.add(s);
            ++kept_count_;
            return;
        }
        madvise(reinterpret_cast<void*>(base_of(s)), slab_bytes, MADV_DONTNEED);
        returned_.add(s);
    }

    std::uintptr_t begin_ = 0;
    std::uintptr_t end_ = 0;
    std::array<size_class_state, class_bytes.size()> classes_;
    spin_lock slabs_lock_;
    std::size_t carved_slabs_ = 0;
    slab_list kept_;     // empty, pages still in place
    std::size_t kept_count_ = 0;
    slab_list returned_; // empty, pages given back
    std::array<slab, slab_count> slabs_{};
};

heap& the_heap()
{
    // Never destroyed: blocks may still be freed while the process exits.
    static heap* const instance = [] {
        auto* made = new heap;
        pthread_atfork([] { the_heap().lock_all(); }, [] { the_heap().unlock_all(); },
                       [] { the_heap().unlock_all(); });
        return made;
    }();
    return *instance;
}

} // namespace

void* allocate(std::size_t bytes) noexcept { return the_heap().allocate(bytes); }

bool owns(const void* block) noexcept { return the_heap().owns(block); }

std::size_t usable_size(const void* block) noexcept { return the_heap().usable_size(block); }

void release(void* block) noexcept { the_heap().release(block); }

} // namespace winc::task_heap
