#include "task_heap.h"

#include "heap_misuse.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex> // std::lock_guard
#include <type_traits>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace winc::task_heap {
namespace {

constexpr std::size_t slab_bytes = std::size_t(2) << 20;
// The heap's address range: picked when the library loads, mapped a slab at
// a time as slabs are carved, so that the process's address space holds only
// the slabs in use.
constexpr std::size_t most_reserved = sizeof(void*) == 8 ? std::size_t(16) << 30 : std::size_t(256) << 20;
constexpr std::size_t slab_count = most_reserved / slab_bytes;

// Under a limit of the address space (as some clusters set, or R's
// unix::rlimit_as later on) the heap takes a sixteenth of it at most, so
// that the process keeps room to map. Read again for every slab carved.
std::size_t share_of_address_space()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most_reserved;
    const std::size_t share = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 16, most_reserved));
    return share & ~(slab_bytes - 1);
}
// Empty slabs kept for reuse before they go back to the system: up to 64 MiB,
// what glibc leaves at the top of its heap at most, so that a selection after
// the last one finds its pages in place. Each class's current slab stays
// too, so that up to 96 MiB (48 MiB in 32 bits) of emptied slabs remain.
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
    // freed_mark(this) while the block is free, so that a second free finds
    // it; cleared when the block is handed out.
    std::uintptr_t mark;
};

// Keyed to the address, so that a copy of a freed block's bytes elsewhere
// does not look freed.
std::uintptr_t freed_mark(const free_block* block)
{
    return reinterpret_cast<std::uintptr_t>(block) ^ static_cast<std::uintptr_t>(0x6a09e667f3bcc909ULL);
}

// What the system was last told of a slab's pages.
enum class page_advice : std::uint8_t { none, ordinary, huge };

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
    page_advice advice = page_advice::none;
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
    // A class's first slab is on ordinary pages: a selection of ten rows then
    // faults in a few 4 KiB pages per class, not a 2 MiB huge page each. A
    // class that needs a second slab asks for huge pages from then on.
    bool had_slab = false;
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

bool under_valgrind()
{
#if __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND != 0;
#else
    // Valgrind's preloaded part names itself.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
#endif
}

// Constant-initialised, so that its slab table stays untouched zero pages
// until slabs are carved; pick_range() runs when the library loads.
class heap {
public:
    // Finds room for the whole range, then leaves it unmapped: the system
    // puts later mappings at the top of a free range, so the slabs, carved
    // upwards from its bottom, find their addresses free.
    void pick_range() noexcept
    {
        const std::size_t bytes = share_of_address_space();
        if (bytes == 0) return;
        void* probe = mmap(nullptr, bytes + slab_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (probe == MAP_FAILED) return;
        munmap(probe, bytes + slab_bytes);
        // Slabs start on a 2 MiB boundary, where a huge page can back them.
        begin_ = (reinterpret_cast<std::uintptr_t>(probe) + slab_bytes - 1) & ~(slab_bytes - 1);
        range_end_ = begin_ + bytes;
        end_.store(begin_, std::memory_order_release);
    }

    bool owns(const void* block) const noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        return address >= begin_ && address < end_.load(std::memory_order_acquire);
    }

    void* allocate(std::size_t bytes) noexcept
    {
        if (begin_ == 0) return nullptr;
        const std::size_t size_class = class_of(bytes);
        size_class_state& state = classes_[size_class];
        std::lock_guard guard(state.lock);
        slab* s = state.current;
        if (!s || (!s->free_list && s->carved == s->capacity)) {
            if ((s = state.with_room.first)) {
                state.with_room.remove(*s);
            } else if (!(s = fresh_slab(state, size_class))) {
                return nullptr;
            }
            state.current = s;
        }
        ++s->live;
        free_block* block = s->free_list;
        if (block) {
            s->free_list = block->next;
        } else {
            block = reinterpret_cast<free_block*>(base_of(*s) + std::uintptr_t(s->carved++) * s->block_bytes);
        }
        block->mark = 0;
        return block;
    }

    void release(void* block) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        slab& s = slab_at(address);
        size_class_state& state = classes_[s.size_class];
        std::lock_guard guard(state.lock);
        free_block* freed = handed_out(s, address, detail::free_call);
        --s.live;
        freed->mark = freed_mark(freed);
        if (&s == state.current && s.live == 0) {
            // Start again from the front: the next blocks reuse touched pages in order.
            s.free_list = nullptr;
            s.carved = 0;
            return;
        }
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

    std::size_t usable_size(const void* block) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        slab& s = slab_at(address);
        std::lock_guard guard(classes_[s.size_class].lock);
        handed_out(s, address, detail::realloc_call);
        return s.block_bytes;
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
    slab& slab_at(std::uintptr_t address) { return slabs_[(address - begin_) / slab_bytes]; }

    // The block at `address` of slab s, which must be one handed out and not
    // yet freed: a compare or two per check. Called with its class's lock held.
    static free_block* handed_out(const slab& s, std::uintptr_t address, const detail::heap_call& call) noexcept
    {
        const auto offset = static_cast<std::uint32_t>(address & (slab_bytes - 1));
        if (s.block_bytes == 0 || offset % s.block_bytes != 0) detail::heap_misuse(call, detail::invalid_pointer);
        auto* block = reinterpret_cast<free_block*>(address);
        if (block->mark == freed_mark(block) || block == s.free_list) detail::heap_misuse(call, call.freed_already);
        if (s.live == 0) detail::heap_misuse(call, call.none_live);
        if (offset / s.block_bytes >= s.carved) detail::heap_misuse(call, detail::invalid_pointer);
        return block;
    }

    // Called with the class's lock held; takes the slabs' lock after it.
    slab* fresh_slab(size_class_state& state, std::size_t size_class) noexcept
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
        const page_advice advised = s->advice;
        *s = slab{};
        s->size_class = static_cast<std::uint8_t>(size_class);
        s->block_bytes = class_bytes[size_class];
        s->capacity = static_cast<std::uint32_t>(slab_bytes / s->block_bytes);
        s->advice = state.had_slab ? page_advice::huge : page_advice::ordinary;
        state.had_slab = true;
        if (s->advice != advised) {
            madvise(reinterpret_cast<void*>(base_of(*s)), slab_bytes,
                    s->advice == page_advice::huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        }
        return s;
    }

    // Maps the next slab of the range; called with the slabs' lock held. Once
    // a slab cannot be had (the range used up or taken by another mapping,
    // the limit of the address space reached) the heap stays as large as it
    // is, and later blocks go to malloc.
    slab* carve_slab() noexcept
    {
        const std::uintptr_t pages = begin_ + std::uintptr_t(carved_slabs_) * slab_bytes;
        if (pages >= range_end_) return nullptr;
        if (pages - begin_ + slab_bytes > share_of_address_space()) {
            range_end_ = pages;
            return nullptr;
        }
        void* mapped = mmap(reinterpret_cast<void*>(pages), slab_bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped != MAP_FAILED && mapped != reinterpret_cast<void*>(pages)) {
            // A kernel before 4.17 reads the flag as a mere hint.
            munmap(mapped, slab_bytes);
            mapped = MAP_FAILED;
        }
        if (mapped == MAP_FAILED) {
            range_end_ = pages;
            return nullptr;
        }
        end_.store(pages + slab_bytes, std::memory_order_release);
        return &slabs_[carved_slabs_++];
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
    std::atomic<std::uintptr_t> end_{0}; // of the slabs carved so far
    std::uintptr_t range_end_ = 0;       // how far they may go; under the slabs' lock
    std::array<size_class_state, class_bytes.size()> classes_;
    spin_lock slabs_lock_;
    std::size_t carved_slabs_ = 0;
    slab_list kept_;     // empty, pages still in place
    std::size_t kept_count_ = 0;
    slab_list returned_; // empty, pages given back
    std::array<slab, slab_count> slabs_{};
};

constinit heap the_heap;
constinit bool stepped_aside = false;

// Never destroyed (it has nothing to destroy): blocks may still be freed
// while the process exits.
static_assert(std::is_trivially_destructible_v<heap>);

} // namespace

bool start() noexcept
{
    stepped_aside = switched_off() || under_valgrind();
    if (stepped_aside) return false;
    the_heap.pick_range();
    pthread_atfork([] { the_heap.lock_all(); }, [] { the_heap.unlock_all(); }, [] { the_heap.unlock_all(); });
    return true;
}

bool steps_aside() noexcept { return stepped_aside; }

void* allocate(std::size_t bytes) noexcept { return the_heap.allocate(bytes); }

bool owns(const void* block) noexcept { return the_heap.owns(block); }

std::size_t usable_size(const void* block) noexcept { return the_heap.usable_size(block); }

void release(void* block) noexcept { the_heap.release(block); }

} // namespace winc::task_heap
