// The listeners' side of the latency measurements: reads WebSocket frames from many sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// Reads the messages arriving on `fds` until `stop`, calling `on_message` with the index of the
// socket in `fds` and the message's payload (valid during the call only). One thread, epoll, one
// `recv` per wake-up, frames parsed in place (the server's frames are unmasked): the listeners
// must cost as little as possible, so that the latency shows the sender. The server's pings are
// answered, so that a listener may stay longer than the server's idle timeout.
void read_messages(
    const std::vector<int>& fds, const std::atomic<bool>& stop,
    const std::function<void(std::size_t socket, std::string_view payload)>& on_message);

// The same, calling `on_message` with each message's payload length only.
void read_frames(const std::vector<int>& fds, const std::atomic<bool>& stop,
                 const std::function<void(std::size_t)>& on_message);
