## [message, outputs] = call_with (command, args, nout)
## Calls command (args{:}) asking for nout outputs. message is the error it
## ended with, or "" when it returned; outputs holds what it returned.
function [message, outputs] = call_with (command, args, nout)
  message = "";
  outputs = cell (1, nout);
  try
    if (nout == 0)
      command (args{:});
    else
      [outputs{:}] = command (args{:});
    endif
  catch err
    message = err.message;
  end_try_catch
endfunction
