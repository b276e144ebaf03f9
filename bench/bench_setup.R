# What the R benchmarks share: the build folder and row count from the
# command line, the build's R library and registry, and the bound host.
# Sourced with the calling script's usage text in `usage`.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 1) stop(usage)
build <- normalizePath(args[1])
rows <- if (length(args) > 1) as.integer(args[2]) else 1000000L
runs <- 3L

if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) Sys.setenv(WINC_REGISTRY_DIR = file.path(build, "registry"))
.libPaths(c(file.path(build, "rlib"), .libPaths()))
suppressPackageStartupMessages(library(tesslink))
bound <- .Call("tess_initialize")
if (!is.null(bound$error)) stop("the host did not bind: ", bound$error)
