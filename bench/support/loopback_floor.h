// The fastest this machine delivers a fan-out: as many WebSocket frames of the same size, written
// with plain send() from as many threads as the server gives live queries, to the same reader,
// with nothing in between. The server's write→snapshot latency is read against it, as its
// throughput is read against Redis: both share the machine's two cores with their clients.
#pragma once

#include "percentiles.h"

#include <cstddef>

Percentiles measure_loopback_floor(int connections, std::size_t payload_bytes, int sender_threads,
                                   int rounds);
