# Signs in to a portal of the stand-in host from R and prints the status
# list, the token by its length only. The password comes on standard input.
#   Rscript demo_portal.R URL USER < password
args <- commandArgs(trailingOnly = TRUE)
url <- args[1]
user <- args[2]
password <- readLines(file("stdin"), n = 1L, warn = FALSE)
suppressPackageStartupMessages(library(tesslink))
status <- .Call("tess_portal", url, user, password, NULL)
rm(password)
status$token <- sprintf("<%d characters>", nchar(status$token))
str(status)
wrong <- tryCatch(.Call("tess_portal", args[3], user, "not the password", NULL), error = conditionMessage)
cat("signing in to", args[3], "with a wrong password:", wrong, "\n")
