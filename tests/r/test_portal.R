# tess_portal against the stand-in host's local portal: the argument table,
# signing in before tess_initialize, the status list, and secrets that stay
# out of every message and of the debug output.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
debug_log <- tempfile("debug", fileext = ".log")
Sys.setenv(WINC_DEBUG_OUTPUT = debug_log)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
one <- "https://one.example/portal"
two <- "https://two.example/portal"
three <- "https://three.example/portal"
config <- tempfile("portals", fileext = ".json")
writeLines(sprintf('{"active_url": "%s", "portals": [
  {"url": "%s", "version": "11.3", "organization": "One"},
  {"url": "%s", "version": "10.9"},
  {"url": "%s"}]}', one, one, two, three), config)
Sys.setenv(TESS_HOST_PORTAL_FILE = config)
add_account <- function(url, user, password)
  stopifnot(system2(fixtures, c("portal-account", shQuote(config), url, user), input = password) == 0)
passwords <- c(ada = "Correct horse 1", bob = "b\u00f6b's battery")
add_account(one, "ada", passwords[["ada"]])
add_account(two, "bob", passwords[["bob"]])
portal <- function(url = NULL, username = NULL, password = NULL, token = NULL)
  .Call("tess_portal", url, username, password, token)
messages <- character()
failure <- function(...) tryCatch({ portal(...); NA_character_ },
                                  error = function(e) { messages <<- c(messages, conditionMessage(e)); conditionMessage(e) })

# ---- before tess_initialize: the portal is not guarded
expect_identical(portal(), list(offlines = c(one, two, three)))
status <- portal(one, "ada", passwords[["ada"]])
expect_identical(names(status), c("url", "version", "token", "user", "session", "organization", "offlines"))
expect_identical(status$url, one)
expect_identical(status$version, "11.3")
expect_identical(nchar(status$token), 43L)
expect_true(grepl("^[A-Za-z0-9_-]+$", status$token))
expect_identical(status$user, "ada")
expect_true(startsWith(status$session, "session-"))
expect_identical(status$organization, "One")
expect_identical(status$offlines, c(two, three))
tokens <- status$token

bound <- .Call("tess_initialize")
if (!is.null(bound$error)) exit_file(bound$error)

# ---- the argument table
cases <- list(
  list(args = list(1), message = "missing 'url' param"),
  list(args = list(character(0)), message = "missing 'url' param"),
  list(args = list(list(one)), message = "missing 'url' param"),
  list(args = list(one, 1), message = "invalid 'username' param"),
  list(args = list(one, "ada", TRUE), message = "invalid 'password' param"),
  list(args = list(one, "ada", character(0)), message = "invalid 'password' param"),
  list(args = list(one, NULL, NULL, 7), message = "invalid 'token' param"),
  # A text token reads neither the user nor the password and contacts nothing.
  list(args = list(two, 1, TRUE, "a-token"), message = "sign-in with a token is not supported"),
  list(args = list(two), message = "require 'username' and 'password'"),
  list(args = list(two, "bob"), message = "require 'username' and 'password'"),
  list(args = list(two, "bob", "wrong"), message = "Invalid user name or password."),
  list(args = list(two, "ada", passwords[["ada"]]), message = "Invalid user name or password."),
  list(args = list(toupper(two), "bob", passwords[["bob"]]), message = "unknown portal"),
  list(args = list(NA_character_), message = "NA where a text is required, argument: url"))
for (case in cases)
  expect_identical(do.call(failure, case$args), case$message, info = case$message)
expect_identical(portal(NULL, 1, TRUE, 3)$url, one, info = "a NULL url ignores the rest")

# ---- another portal: signing in keeps the active one; an already signed-in
# portal needs no credentials and becomes active
status <- portal(two, "bob", passwords[["bob"]])
expect_identical(status$url, one)
expect_identical(status$portals, two)
expect_identical(status$offlines, three)
status <- portal(two)
expect_identical(names(status), c("url", "version", "token", "user", "session", "organization", "portals",
                                  "offlines"))
expect_identical(status$url, two)
# The host answers an empty text, which reaches R as NA.
expect_identical(status$organization, NA_character_, info = "a portal the file names no organisation for")
expect_identical(status$user, "bob")
expect_identical(status$portals, one)
tokens <- c(tokens, status$token)
expect_identical(portal(one, "", "")$url, one)
expect_false(tokens[1] == tokens[2])

# ---- a sign-in overwrites every copy of the password it frees: another R,
# with the free scanner in front of the C library's free(), signs in with the
# scan armed around the call alone
scanner <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "lib", "libtess_free_scanner.so")
if (file.exists(scanner)) {
  child <- tempfile("scanned", fileext = ".R")
  writeLines(c(
    "library(tesslink)",
    sprintf("dyn.load('%s')", scanner),
    "args <- commandArgs(trailingOnly = TRUE)",
    "password <- readLines(Sys.getenv('TESS_FREE_SCAN_SECRET_FILE'), encoding = 'UTF-8')",
    "invisible(.Call('tess_portal', NULL, NULL, NULL, NULL))",
    "invisible(.C('tess_free_scan_arm'))",
    "status <- .Call('tess_portal', args[1], args[2], password, NULL)",
    "found <- .C('tess_free_scan_disarm', found = integer(1))$found",
    "cat(status$user, found, '\\n')"), child)
  scanned <- c(carol = "Zq8#Lw3!Rt6$Yp1%Nv4&Kc7*Hb2@", dave = "\u00dcn\u00efc\u00f6d\u00e9-p\u00e4ssw\u00f6rd-\u20ac-\U0001f511-42")
  for (user in names(scanned)) {
    secret_file <- tempfile("secret")
    writeLines(enc2utf8(scanned[[user]]), secret_file, useBytes = TRUE)
    add_account(one, user, scanned[[user]])
    out <- system2("Rscript", c(child, one, user), stdout = TRUE,
                   env = c(paste0("LD_PRELOAD=", scanner), paste0("TESS_FREE_SCAN_SECRET_FILE=", secret_file)))
    expect_identical(trimws(out), paste(user, 0), info = paste("freed copies of the password of", user))
    unlink(secret_file)
  }
}

# ---- no password or token in any message or in the debug output
for (secret in c(passwords, tokens)) {
  expect_false(any(grepl(secret, messages, fixed = TRUE)))
  expect_false(file.exists(debug_log) && any(grepl(secret, readLines(debug_log, warn = FALSE), fixed = TRUE)))
}
expect_false(exists(".tess_err", envir = globalenv()))
Sys.unsetenv(c("TESS_HOST_PORTAL_FILE", "WINC_DEBUG_OUTPUT"))
