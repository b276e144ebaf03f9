# The Dorrin edition from standalone R: the package's Dorrin build binds the
# Dorrin installation through its runtime binding, then the portal says it
# is not supported. WINC_REGISTRY_DIR names the Dorrin installation's registry.
args <- commandArgs(trailingOnly = TRUE)
library(tesslink, lib.loc = args[1])
cat("Dorrin edition (library nimbrel):", is.loaded("tess_initialize", PACKAGE = "nimbrel"), "\n")
status <- .Call("tess_initialize")
cat("  bound host version:", status$version, "\n")
cat("  host path (its bin folder):", status$path, "\n")
refusal <- tryCatch(.Call("tess_portal", "https://one.example/portal", "demo", "secret", NULL),
                    error = function(e) conditionMessage(e))
cat("  portal sign-in:", refusal, "\n")
cat("  portal status:", if (is.null(.Call("tess_portal", NULL, NULL, NULL, NULL))) "NULL" else "a list", "\n")
