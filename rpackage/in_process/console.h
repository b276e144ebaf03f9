// R's console callbacks in process. R's input and output pass between the
// R thread and the host thread through the call dispatcher's queues.
#pragma once

namespace tess::r {

// R thread: hands the baton to the host thread and waits for a command.
// Input asked for by code that runs (readline(), browser()) gets end of
// input without a hand-off: the command's .tess_cmdN is still bound then,
// and handing the baton back would end the command early. 0 is end of input.
int read_console(const char* prompt, unsigned char* buffer, int length, int add_to_history);

// Any thread: text for the host (output types 0 and 1 are output, others
// warnings); without a host, text of other types than 0 goes to the debug
// output.
void write_console(const char* text, int length, int output_type);

// R's event check: the host's break request becomes R's pending interrupt.
void check_user_break();

void show_message(const char* text);

// R's YesNoCancel answer: 1 yes, -1 no, 0 cancel.
int yes_no_cancel(const char* text);

} // namespace tess::r
