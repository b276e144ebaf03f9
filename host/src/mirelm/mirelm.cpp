// The Dorrin host library. Loading it is what binds a process to the host:
// callers find the host's bin folder as this file's folder, and its
// dependency on Plexcore.so brings the host's core along.
extern "C" __attribute__((visibility("default"))) const char* mirelm_host_name()
{
    return "Tessellon Dorrin";
}
