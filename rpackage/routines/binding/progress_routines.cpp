// tess_progress_label and tess_progress_pos: the host's progress display,
// called at once on the calling thread (the R thread in process). Nothing
// happens without a connected host or with an argument that does not read.
#include "dispatch/host_object.h"
#include "r/r_readers.h"
#include "entry/routines.h"

namespace tess::r::routines {

SEXP tess_progress_label(SEXP label)
{
    void* host = current_host();
    wide_string text;
    if (host && read_wide_argument(label, "label", text))
        host_progress_label(host, text.c_str());
    return R_NilValue;
}

SEXP tess_progress_pos(SEXP position)
{
    void* host = current_host();
    int value = 0;
    if (host && read_int(position, value))
        host_progress_pos(host, value);
    return R_NilValue;
}

} // namespace tess::r::routines
