# Where the package library finds the host-access library: only in its own
# folder, found through its real path, whatever that folder is called. Each
# case runs in an R process of its own, since the library stays loaded once
# it has been.
installed <- system.file(package = "tesslink")
rscript <- file.path(R.home("bin"), "Rscript")

# A private copy of the installed package in a new library folder.
copy_package <- function(folder_name) {
  lib <- file.path(tempfile("lib"), folder_name)
  dir.create(lib, recursive = TRUE)
  file.copy(installed, lib, recursive = TRUE)
  lib
}

run_r <- function(code, env = character()) {
  out <- suppressWarnings(system2(rscript, c("--vanilla", "-e", shQuote(code)),
                                  stdout = TRUE, stderr = TRUE, env = env))
  list(text = paste(out, collapse = "\n"), status = attr(out, "status"))
}

load_code <- function(lib) {
  sprintf("library(tesslink, lib.loc = '%s'); cat('routines', length(getDLLRegisteredRoutines('nimbrel_nuvex')$.Call), '\\n')", lib)
}

# Absent from the package's folder, present on PATH and the loader path: not
# loaded, and loading the package fails with the text of the platform's file.
lib <- copy_package("lib")
libs <- file.path(lib, "tesslink", "libs")
elsewhere <- tempfile("elsewhere")
dir.create(elsewhere)
file.copy(file.path(libs, "sablon_nuvex.so"), elsewhere)
file.remove(file.path(libs, "sablon_nuvex.so"))
res <- run_r(load_code(lib), env = c(
  sprintf("PATH=%s:%s", elsewhere, Sys.getenv("PATH")),
  sprintf("LD_LIBRARY_PATH=%s", elsewhere)))
expect_true(grepl("Failed to load 'sablon_nuvex.so'", res$text, fixed = TRUE), info = res$text)
expect_false(grepl("routines 40", res$text, fixed = TRUE))

# A folder whose name is not ASCII.
lib <- copy_package("lib-caf\u00e9-\u00fcn\u00ef")
res <- run_r(load_code(lib))
expect_true(grepl("routines 40", res$text, fixed = TRUE), info = res$text)

# Loaded through a symbolic link in another folder: the sibling is looked for
# beside the real file, not beside the link.
lib <- copy_package("lib")
libs <- file.path(lib, "tesslink", "libs")
real <- tempfile("real")
dir.create(real)
for (f in c("nimbrel_nuvex.so", "sablon_nuvex.so", "libwinc.so.1")) file.copy(file.path(libs, f), real)
file.remove(file.path(libs, c("nimbrel_nuvex.so", "sablon_nuvex.so")))
file.symlink(file.path(real, "nimbrel_nuvex.so"), file.path(libs, "nimbrel_nuvex.so"))
res <- run_r(load_code(lib))
expect_true(grepl("routines 40", res$text, fixed = TRUE), info = res$text)

# Unloaded and loaded again in one process: the library stays mapped and
# registers its routines again; the host-access library is not loaded twice.
code <- paste(
  "library(tesslink)",
  "libs <- system.file('libs', package = 'tesslink')",
  "before <- sum(grepl('sablon_nuvex.so', readLines('/proc/self/maps'), fixed = TRUE))",
  "library.dynam.unload('nimbrel_nuvex', system.file(package = 'tesslink'))",
  "cat('unloaded', 'nimbrel_nuvex' %in% names(getLoadedDLLs()), '\\n')",
  "dyn.load(file.path(libs, 'nimbrel_nuvex.so'))",
  "after <- sum(grepl('sablon_nuvex.so', readLines('/proc/self/maps'), fixed = TRUE))",
  "cat('routines', length(getDLLRegisteredRoutines('nimbrel_nuvex')$.Call), '\\n')",
  "cat('same mappings', before == after, '\\n')",
  sep = "; ")
res <- run_r(code)
expect_true(grepl("unloaded FALSE", res$text, fixed = TRUE), info = res$text)
expect_true(grepl("routines 40", res$text, fixed = TRUE), info = res$text)
expect_true(grepl("same mappings TRUE", res$text, fixed = TRUE), info = res$text)

# The unload notice reaches the debug output when the process ends.
sink_file <- tempfile("debug", fileext = ".txt")
res <- run_r("library(tesslink)", env = sprintf("WINC_DEBUG_OUTPUT=%s", sink_file))
expect_true(file.exists(sink_file))
if (file.exists(sink_file)) {
  expect_equal(readChar(sink_file, 1000), "nimbrel_nuvex Terminated!\n")
}
