// libmex of the stand-in host: the error call.
#include "standin_host.h"

standin_error::standin_error(const char* message) : text(message) {}
standin_error::~standin_error() = default;

extern "C" void mexErrMsgTxt(const char* message) { throw standin_error(message); }
