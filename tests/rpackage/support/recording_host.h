// A host object that records what the library hands it.
#pragma once

#include "dispatch/host_object.h"
#include "host_object_layout.h"

#include <string>
#include <utility>
#include <vector>

namespace tess::r::testing {

// Keeps each message, position and label in call order for tests to inspect. poll_break always
// answers false, so no break is ever requested.
class recording_host final : public tess::host_object {
public:
    bool poll_break() override { return false; }
    void host_message(const wide_char* text, int severity) override
    {
        // A null text is stored as an empty string, so the two can't be told apart.
        messages.emplace_back(text ? text : u"", severity);
    }
    void progress_pos(int position) override { positions.push_back(position); }
    void progress_label(const wide_char* text) override { labels.emplace_back(text ? text : u""); }

    std::vector<std::pair<std::u16string, int>> messages;
    std::vector<int> positions;
    std::vector<std::u16string> labels;
};

} // namespace tess::r::testing
