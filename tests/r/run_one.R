# Runs one tinytest file against the installed package and ends with the line
# "TINYTEST_COUNT <passed> <failed>" that scripts/run-tests.sh reads.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1) stop("usage: Rscript run_one.R <test file>")
suppressPackageStartupMessages(library(tinytest))
results <- run_test_file(args[1], verbose = 0)
outcome <- as.data.frame(results)$result
failures <- results[!outcome]
if (length(failures)) print(failures)
cat(sprintf("%s: %d passed, %d failed\n", basename(args[1]), sum(outcome), sum(!outcome)))
cat("TINYTEST_COUNT", sum(outcome), sum(!outcome), "\n")
