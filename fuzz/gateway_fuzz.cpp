// libFuzzer harness for mexFunction, with the gateway linked in: each input
// becomes one call through the stand-in host, checked against the argument
// rules and the kernel (runGatewayInput, tests/gateway/gateway_inputs.cpp,
// through which the runners also replay this harness's seeds on every module
// they load).
#include "gateway_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    runGatewayInput(mexFunction, data, size);
    return 0;
}
