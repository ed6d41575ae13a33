/*
 * Waits on many sockets with one epoll instance and turns their bytes into whole WebSocket
 * messages. Each socket has its own buffer for an incomplete frame and another for a message split
 * over frames, both found by its index in `fds`. The descriptors are switched to non-blocking and
 * stay open: closing them is left to the caller, after the call has returned.
 */
#include "frame_reader.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr unsigned kPing = 9;
constexpr std::size_t kMaxControlPayload = 125;

// A pong carrying the ping's payload. A client's frames are masked; a zero mask leaves the
// payload as it is.
void send_pong(int fd, std::string_view payload) {
  // The protocol limits control payloads to 125 bytes, which also lets the length fit beside the
  // mask bit in one byte.
  if (payload.size() > kMaxControlPayload) return;
  // Final frame with opcode 10, then the mask bit with the length, then four zero mask bytes: "hi"
  // goes out as 8a 82 00 00 00 00 68 69.
  std::string frame = {'\x8a', static_cast<char>(0x80 | payload.size()), 0, 0, 0, 0};
  frame.append(payload);
  (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
}

}  // namespace

void read_messages(
    const std::vector<int>& fds, const std::atomic<bool>& stop,
    const std::function<void(std::size_t socket, std::string_view payload)>& on_message) {
  const int poller = ::epoll_create1(0);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, fds[i], &event);
  }
  std::vector<std::string> pending_bytes(fds.size());
  std::vector<std::string> fragments(fds.size());  // a message split over several frames
  std::array<epoll_event, 256> events{};
  std::array<char, 65536> chunk{};
  while (!stop) {
    // The 20 ms limit bounds how long a change of `stop` goes unseen when no data arrives.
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
        const auto length_code = static_cast<unsigned char>(bytes[at + 1]) & 0x7fU;
        std::size_t header = 2;
        std::uint64_t length = length_code;
        // Codes 126 and 127 are not lengths: they announce a length in the next two or eight
        // bytes.
        if (length_code == 126) header = 4;
        if (length_code == 127) header = 10;
        if (bytes.size() - at < header) break;
        if (header > 2) {
          // The extended length is big-endian: bytes 01 2c give 1 * 256 + 44 = 300.
          length = 0;
          for (std::size_t b = 2; b < header; ++b)
            length = (length << 8U) | static_cast<unsigned char>(bytes[at + b]);
        }
        // An incomplete frame stays at the front of the buffer and is parsed again from its header
        // when more bytes come.
        if (bytes.size() - at < header + length) break;
        const bool final_frame = (static_cast<unsigned char>(bytes[at]) & 0x80U) != 0;
        const auto opcode = static_cast<unsigned char>(bytes[at]) & 0x0fU;
        const std::string_view payload(bytes.data() + at + header, length);
        auto& message = fragments[index];
        if (opcode < 8) {  // data frames, continuations included
          // A message in a single frame is handed over straight from the receive buffer, without a
          // copy.
          if (final_frame && message.empty()) {
            on_message(index, payload);
          } else {
            message.append(payload);
            if (final_frame) {
              on_message(index, message);
              message.clear();
            }
          }
        } else if (opcode == kPing) {
          send_pong(fds[index], payload);
        }
        at += header + length;
      }
      // Erased once after the loop, because `payload` points into this buffer and each erase moves
      // what is left.
      bytes.erase(0, at);
    }
  }
  ::close(poller);
}

void read_frames(const std::vector<int>& fds, const std::atomic<bool>& stop,
                 const std::function<void(std::size_t)>& on_message) {
  read_messages(fds, stop,
                [&](std::size_t, std::string_view payload) { on_message(payload.size()); });
}
