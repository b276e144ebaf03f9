// An OGR layer reads one sequence at a time: its attribute filter, ignored
// fields, read position and Arrow stream are the layer's, not the reader's.
// Each cursor claims the layer it reads; claiming suspends the previous
// reader, which re-applies its settings and resumes where it was when it
// reads again. Single-threaded, as the host objects are.
#pragma once

class OGRLayer;

namespace host {

class layer_reader {
public:
    // Let go of everything that depends on the layer's state (an open
    // stream); the reader resumes later. Must not throw.
    virtual void suspend() noexcept = 0;

protected:
    ~layer_reader() = default;
};

// Makes `reader` the layer's reader, suspending the one before it. True when
// `reader` already was.
bool claim_layer(OGRLayer* layer, layer_reader* reader);
// Forgets the claim when `reader` holds it; true then.
bool release_layer(OGRLayer* layer, layer_reader* reader) noexcept;
// The layer's reader, if any, is suspended and its claim forgotten (the
// layer is about to be given up).
void suspend_reader(OGRLayer* layer) noexcept;

} // namespace host
