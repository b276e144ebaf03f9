// The Dorrin build's memory default and the words of its host object. None
// of it needs R, so the 32-bit tree runs it too.
#include "dispatch/host_object.h"
#include "in_process/host_switch.h"
#include "in_process/start_texts.h"
#include "in_process/tool_runner.h"

#include "dorrin_host_object_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tess::r::testing {
namespace {

// The host reads the words at these byte offsets in either process width.
static_assert(sizeof(void*) != 4 || sizeof(tess::dorrin_host_object) == 16);
static_assert(sizeof(void*) != 4 || sizeof(tess::host_object) == 8);

// The machine's memory, capped at 3072 MB from 3 GiB up; R_MAX_MEM_SIZE
// is read as in the Nuvex build, without the cap.
TEST(dorrin_edition, the_memory_default_is_capped_but_r_max_mem_size_is_not)
{
    constexpr uint64_t gib = uint64_t{1} << 30;
    const struct {
        const char* value;
        uint64_t total;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, 2 * gib, "2048"},
        {nullptr, 3 * gib - (uint64_t{1} << 20), "3071"},
        {nullptr, 3 * gib, "3072"},
        {nullptr, 3 * gib + gib / 2, "3072"},
        {nullptr, 4 * gib, "3072"},
        {nullptr, 8 * gib, "3072"},
        {"6G", 2 * gib, "6*1024L"},
        {"8192M", 2 * gib, "8192"},
        {"6GB", 8 * gib, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memory_limit_text(c.value, c.total), c.expected) << (c.value ? c.value : "(unset)") << " " << c.total;
}

// Records which callback position the library calls.
class dorrin_host final : public dorrin_host_object {
public:
    explicit dorrin_host(int marker)
    {
        word_1 = &this->marker;
        word_2 = &this->marker;
        this->marker = marker;
    }
    bool poll_break() override
    {
        calls.push_back(0);
        return true;
    }
    void host_message(const wide_char* text, int severity) override
    {
        calls.push_back(1);
        messages.emplace_back(text ? text : u"", severity);
    }
    void reserved_2() override { calls.push_back(2); }
    void reserved_3() override { calls.push_back(3); }
    void progress_pos(int position) override
    {
        calls.push_back(4);
        positions.push_back(position);
    }
    void progress_label(const wide_char* text) override
    {
        calls.push_back(5);
        labels.emplace_back(text ? text : u"");
    }

    void** word(size_t index) { return reinterpret_cast<void**>(this) + index; }

    int marker = 0;
    std::vector<int> calls;
    std::vector<std::pair<std::u16string, int>> messages;
    std::vector<int> positions;
    std::vector<std::u16string> labels;
};

TEST(dorrin_edition, the_host_object_words_on_adoption_and_on_a_switch)
{
    dorrin_host a(1), b(2);
    ASSERT_EQ(*a.word(3), nullptr);
    EXPECT_EQ(switch_host(&a), disconnect_host);
    EXPECT_EQ(*a.word(1), nullptr);
    EXPECT_EQ(*a.word(2), nullptr);
    EXPECT_EQ(*a.word(3), reinterpret_cast<void*>(&run_tool));

    // A's words 1 and 2 are written again by the host, not by the switch.
    a.word_1 = &a.marker;
    a.word_2 = &a.marker;
    EXPECT_EQ(switch_host(&b), &a);
    EXPECT_EQ(*a.word(3), nullptr);
    EXPECT_EQ(*a.word(1), &a.marker);
    EXPECT_EQ(*a.word(2), &a.marker);
    EXPECT_EQ(*b.word(1), nullptr);
    EXPECT_EQ(*b.word(2), nullptr);
    EXPECT_EQ(*b.word(3), reinterpret_cast<void*>(&run_tool));

    EXPECT_EQ(switch_host(disconnect_host), disconnect_host);
    EXPECT_EQ(*b.word(3), nullptr);
    EXPECT_EQ(current_host(), nullptr);
}

TEST(dorrin_edition, callbacks_are_called_at_positions_0_1_4_and_5)
{
    dorrin_host host(1);
    EXPECT_TRUE(host_poll_break(&host));
    host_message(&host, u"text", 2);
    host_progress_pos(&host, 40);
    host_progress_label(&host, u"step");
    EXPECT_EQ(host.calls, (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(host.messages, (std::vector<std::pair<std::u16string, int>>{{u"text", 2}}));
    EXPECT_EQ(host.positions, std::vector<int>{40});
    EXPECT_EQ(host.labels, std::vector<std::u16string>{u"step"});
}

} // namespace
} // namespace tess::r::testing
