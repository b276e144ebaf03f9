# Peak and retained resident memory of five rounds of a million-row
# table.select into R, each followed by rm() and gc(): with the task
# allocator's own heap, then (in a second R) with every block left to malloc
# (WINC_TASK_HEAP=off). Retained memory must stay flat across the rounds.
#
#   Rscript bench/select_memory_bench.R BUILD [ROWS]
#
# Peak is VmHWM after the select (reset before each round through
# /proc/self/clear_refs), retained is VmRSS after gc(); both in MiB.
usage <- "usage: Rscript select_memory_bench.R BUILD [ROWS]"
script <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
source(file.path(dirname(script), "bench_setup.R"))
source(file.path(dirname(script), "bench_points.R"))
store <- point_store()

status_mib <- function(key) {
  line <- grep(paste0("^", key, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line)) / 1024
}
reset_peak <- function() {
  # "5" resets the peak resident size (Linux 4.0 and later).
  tryCatch(writeLines("5", "/proc/self/clear_refs"), error = function(e) NULL)
}

rounds <- function(label) {
  invisible(gc())
  cat(sprintf("%s: %.0f MiB resident before the first round\n", label, status_mib("VmRSS")))
  for (round in 1:5) {
    reset_peak()
    columns <- tesslink_select_columns(store)
    if (!identical(length(columns$count), rows)) stop("the selection read the wrong number of rows")
    peak <- status_mib("VmHWM")
    rm(columns)
    invisible(gc())
    cat(sprintf("  round %d: peak %6.0f MiB, retained %6.0f MiB\n", round, peak, status_mib("VmRSS")))
  }
}

if (nzchar(Sys.getenv("TESS_BENCH_MALLOC_ONLY"))) {
  rounds("malloc only (WINC_TASK_HEAP=off)")
} else {
  rounds("task heap")
  env <- c("WINC_TASK_HEAP=off", "TESS_BENCH_MALLOC_ONLY=1")
  status <- system2(file.path(R.home("bin"), "Rscript"), c(shQuote(script), shQuote(build), rows), env = env)
  if (status != 0) stop("the malloc-only rounds failed")
}
