// The listeners' side of the latency measurements: reads WebSocket frames from many sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

// Reads the messages arriving on `fds` until `stop`, calling `on_message` with each message's
// payload length. One thread, epoll, one `recv` per wake-up, frames parsed in place (the server's
// frames are unmasked): the listeners must cost as little as possible, so that the latency shows
// the sender.
void read_frames(const std::vector<int>& fds, const std::atomic<bool>& stop,
                 const std::function<void(std::size_t)>& on_message);
