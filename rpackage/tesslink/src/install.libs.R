# R's default copies only *.so files; libwinc.so.1 must go beside the other two,
# where their RUNPATH $ORIGIN finds it.
libs <- c("nimbrel_nuvex.so", "sablon_nuvex.so", "libwinc.so.1")
missing <- libs[!file.exists(libs)]
if (length(missing)) stop("tesslink: not built: ", paste(missing, collapse = ", "))
dest <- file.path(R_PACKAGE_DIR, paste0("libs", R_ARCH))
dir.create(dest, recursive = TRUE, showWarnings = FALSE)
if (!all(file.copy(libs, dest, overwrite = TRUE))) stop("tesslink: cannot copy the libraries to ", dest)
