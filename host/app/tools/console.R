# The console of tessellon: one line (or the lines of an incomplete
# expression joined) evaluated in the global environment, each visible value
# printed. The status output tells the host whether the text was complete.
tool_exec <- function(params_in, params_out) {
  text <- params_in$line
  if (is.null(text) || !nzchar(text)) return(list("complete"))
  exprs <- tryCatch(parse(text = text, keep.source = FALSE), error = function(e) e)
  if (inherits(exprs, "error")) {
    if (grepl("unexpected (end of input|INCOMPLETE_STRING)", conditionMessage(exprs))) return(list("incomplete"))
    stop(sub("^<text>:", "", conditionMessage(exprs)), call. = FALSE)
  }
  for (e in exprs) {
    shown <- withVisible(eval(e, envir = globalenv()))
    if (shown$visible) print(shown$value)
  }
  list("complete")
}
