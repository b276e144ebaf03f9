// Whether the serving module may be unloaded: live objects and LockServer
// locks keep it. Each module links its own copy, so the count is per module.
#pragma once

namespace host {

void object_created();
void object_destroyed();
void lock_server(bool lock);
bool module_in_use();

} // namespace host
