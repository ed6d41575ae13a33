#include "frame_reader.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

void read_frames(const std::vector<int>& fds, const std::atomic<bool>& stop,
                 const std::function<void(std::size_t)>& on_message) {
  const int poller = ::epoll_create1(0);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, fds[i], &event);
  }
  std::vector<std::string> pending_bytes(fds.size());
  std::vector<std::size_t> message_lengths(fds.size());
  std::array<epoll_event, 256> events{};
  std::array<char, 65536> chunk{};
  while (!stop) {
    const int ready = ::epoll_wait(poller, events.data(), events.size(), 20);
    for (int e = 0; e < ready; ++e) {
      const auto index = events[e].data.u64;
      auto& bytes = pending_bytes[index];
      // One read per wake-up: what did not fit is reported again by the next epoll_wait.
      const auto got = ::recv(fds[index], chunk.data(), chunk.size(), 0);
      if (got <= 0) continue;
      bytes.append(chunk.data(), static_cast<std::size_t>(got));
      std::size_t at = 0;
      for (;;) {
        if (bytes.size() - at < 2) break;
        const auto length_code = static_cast<unsigned char>(bytes[at + 1]) & 0x7f;
        std::size_t header = 2;
        std::uint64_t length = length_code;
        if (length_code == 126) header = 4;
        if (length_code == 127) header = 10;
        if (bytes.size() - at < header) break;
        if (header > 2) {
          length = 0;
          for (std::size_t b = 2; b < header; ++b)
            length = (length << 8) | static_cast<unsigned char>(bytes[at + b]);
        }
        if (bytes.size() - at < header + length) break;
        const bool final_frame = (static_cast<unsigned char>(bytes[at]) & 0x80) != 0;
        const auto opcode = static_cast<unsigned char>(bytes[at]) & 0x0f;
        if (opcode < 8) message_lengths[index] += length;  // data frames, continuations included
        if (final_frame && opcode < 8) {
          on_message(message_lengths[index]);
          message_lengths[index] = 0;
        }
        at += header + length;
      }
      bytes.erase(0, at);
    }
  }
  ::close(poller);
}
