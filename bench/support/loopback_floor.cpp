/*
 * Times the bare cost of sending one frame to many loopback connections. Sender threads wait for a
 * round number to change, then write the same prebuilt frame to their share of the sockets, while
 * a single reader thread takes a sample per frame received. The main thread starts each round and
 * waits for `pending` to reach zero or for ten seconds to pass. Percentiles are computed after all
 * the threads have been joined.
 */
#include "loopback_floor.h"

#include "frame_reader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// An unmasked text frame, as a server writes it.
std::string text_frame(std::size_t payload_bytes) {
  // The byte 0x81 marks a final frame holding text.
  std::string frame(1, '\x81');
  if (payload_bytes < 126) {
    frame += static_cast<char>(payload_bytes);
  } else if (payload_bytes < 65536) {
    // Medium lengths take the code 126 and two bytes, high byte first: 300 is written as 126, 1,
    // 44.
    frame += static_cast<char>(126);
    frame += static_cast<char>(payload_bytes >> 8);
    frame += static_cast<char>(payload_bytes & 0xff);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((payload_bytes >> shift) & 0xff);
  }
  frame.append(payload_bytes, 'x');
  return frame;
}

void send_all(int fd, const std::string& bytes) {
  // `send` may accept only part of the bytes, so the loop goes on from where it stopped.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Connected loopback pairs: the accepted ends send (with TCP_NODELAY, as the server's), the
// connecting ends receive.
void connect_pairs(int count, std::vector<int>& senders, std::vector<int>& receivers) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at 0 for the kernel to choose, and `getsockname` writes the chosen one back
  // into `address`, which the connects below use.
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback floor: cannot listen");
  }
  const int one = 1;
  // One thread can do both ends because a connect completes through the listen backlog before
  // `accept` is called. Accepting after each connect keeps the two lists paired by index.
  for (int i = 0; i < count; ++i) {
    const int receiver = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("loopback floor: cannot connect");
    }
    const int sender = ::accept(listener, nullptr, nullptr);
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    senders.push_back(sender);
    receivers.push_back(receiver);
  }
  ::close(listener);
}

}  // namespace

Percentiles measure_loopback_floor(int connections, std::size_t payload_bytes, int sender_threads,
                                   int rounds) {
  std::vector<int> senders;
  std::vector<int> receivers;
  connect_pairs(connections, senders, receivers);
  const std::string frame = text_frame(payload_bytes);

  std::mutex mutex;
  std::condition_variable round_started;
  int round = 0;
  bool finished = false;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(sender_threads));
  for (int t = 0; t < sender_threads; ++t) {
    threads.emplace_back([&, t] {
      for (int seen = 0;;) {
        {
          std::unique_lock lock(mutex);
          // Waiting on the round number rather than on the notification alone means that a thread
          // still sending when a round starts does not miss it.
          round_started.wait(lock, [&] { return round != seen || finished; });
          if (finished) return;
          seen = round;
        }
        // Each thread takes every `sender_threads`-th socket, so no socket has two writers: with 4
        // threads, thread 1 serves 1, 5, 9 and so on.
        for (std::size_t i = t; i < senders.size(); i += sender_threads)
          send_all(senders[i], frame);
      }
    });
  }

  std::atomic<long> started_at_ns = 0;
  std::atomic<int> pending = 0;
  std::atomic<bool> stop = false;
  std::vector<double> samples;
  std::thread reader([&] {
    read_frames(receivers, stop, [&](std::size_t) {
      samples.push_back((Clock::now().time_since_epoch().count() - started_at_ns.load()) / 1e6);
      --pending;
    });
  });
  // As for the server: the first round warms up and is not measured.
  for (int r = 0; r <= rounds; ++r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (r == 1) samples.clear();
    // The count and the start time are set before the round number moves, since frames may arrive
    // as soon as a sender wakes. The samples therefore include the time to wake the threads.
    pending = connections;
    started_at_ns = Clock::now().time_since_epoch().count();
    {
      std::lock_guard lock(mutex);
      ++round;
    }
    round_started.notify_all();
    const auto wait_until = Clock::now() + std::chrono::seconds(10);
    while (pending > 0 && Clock::now() < wait_until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  {
    std::lock_guard lock(mutex);
    // Set under the mutex so that a thread between its check and its wait cannot miss the last
    // notification.
    finished = true;
  }
  round_started.notify_all();
  for (auto& thread : threads) thread.join();
  // The senders are done by now; the reader must end too before its descriptors are closed and
  // `samples` is moved from.
  stop = true;
  reader.join();
  for (const int fd : senders) ::close(fd);
  for (const int fd : receivers) ::close(fd);

  return percentiles_of(std::move(samples));
}
