/* The stand-in host's MEX library: the error call throws to the caller of
 * mexFunction, which plays the host's part. */

#define KESPAR_HOST_BUILD
#include "mxtest.h"

#include <cstring>

extern "C" void mexErrMsgTxt(const char* message)
{
    mxtestError error;
    std::strncpy(error.message, message, sizeof error.message - 1);
    error.message[sizeof error.message - 1] = '\0';
    throw error;
}
