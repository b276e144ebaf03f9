// Names of the host installation's files, in this platform's form.
#pragma once

namespace tess {

// The host core library in the installation's bin folder.
inline constexpr char16_t core_library_name[] = u"Plexcore.so";
inline constexpr char16_t bin_folder_name[] = u"bin";

} // namespace tess
