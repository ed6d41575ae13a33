/*
 * A small HTTP server on the loopback address that plays the model in tests. One background thread
 * takes connections in turn: it reads a whole request, keeps its body, counts it, and answers as
 * the current mode says, with a good analysis or one kind of failure. The test thread sets the
 * mode and reads the body and the count meanwhile, so the body is kept under a mutex. The
 * constructor returns with the port already listening, and the destructor waits for the thread.
 */
#include "analysis/model_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace quorvel::testing {

namespace {

using nlohmann::json;

// An analysis of the full expected shape in which only the summary varies, so that a mode built on
// it differs from a valid answer by its summary, its size or its delay alone.
std::string analysis_text(const std::string& summary) {
  return json{{"summary", summary},
              {"overallConfidence", "high"},
              {"keySignals",
               {{{"type", "positive"},
                 {"title", "Collaboration solide"},
                 {"description", "La collaboration tient bon."},
                 {"confidence", "high"},
                 {"evidence", {"Collaboration 4,0/5"}}}}},
              {"dimensionAnalysis",
               {{{"dimensionLabel", "Collaboration"},
                 {"status", "stable"},
                 {"interpretation", "Stable."}}}},
              {"recommendations",
               {{{"priority", 2},
                 {"title", "Alléger la charge"},
                 {"horizon", "30d"},
                 {"confidence", "medium"},
                 {"why", "La charge pèse."},
                 {"how", {"Revoir les priorités"}}}}},
              {"watchouts", json::array()},
              {"limitations", {"Données agrégées."}}}
      .dump();
}

std::string completion(const std::string& content) {
  return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump();
}

// One send may take only part of the data, hence the loop. The client may have hung up already,
// after a timeout or on a huge body; MSG_NOSIGNAL turns that into an error that ends the loop,
// where SIGPIPE would end the test process.
void send_all(int client, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const auto n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void respond(int client, int status, const std::string& body) {
  send_all(client, "HTTP/1.1 " + std::to_string(status) +
                       " X\r\nContent-Type: application/json\r\nConnection: close\r\n"
                       "Content-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace

ModelStandIn::ModelStandIn() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("stand-in: no socket");
  // The port is left at zero, so the system picks a free one and getsockname reads it back. Test
  // processes running side by side thus do not compete for a fixed port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("stand-in: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, when nothing can throw any more and the listener is ready for the thread.
  thread_ = std::thread([this] { serve(); });
}

ModelStandIn::~ModelStandIn() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // An answer in progress is finished first, so this can take the 4 seconds of the late mode.
  thread_.join();
}

std::string ModelStandIn::endpoint() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions";
}

std::string ModelStandIn::last_request() {
  const std::lock_guard lock(mutex_);
  return last_request_;
}

void ModelStandIn::serve() {
  while (!stopping_) {
    pollfd ready{.fd = listener_, .events = POLLIN, .revents = 0};
    // Wakes at least every 100 ms to look at stopping_, even when no one connects.
    if (::poll(&ready, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void ModelStandIn::answer(int client) {
  std::string request;
  char buffer[8192];
  std::size_t wanted = std::string::npos;
  // The length to wait for is known only once the head is complete. With the blank line at offset
  // 200 and a Content-Length of 500, wanted is 200 + 4 + 500 = 704 bytes. Without that header the
  // body counts as empty.
  while (wanted == std::string::npos || request.size() < wanted) {
    const auto n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    const auto end = request.find("\r\n\r\n");
    if (end != std::string::npos && wanted == std::string::npos) {
      const auto header = request.find("Content-Length: ");
      const auto length = header == std::string::npos ? 0 : std::stoul(request.substr(header + 16));
      wanted = end + 4 + length;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    const auto end = request.find("\r\n\r\n");
    last_request_ = end == std::string::npos ? request : request.substr(end + 4);
  }
  // Counted before the answer is sent, so a request the client gives up on counts too.
  ++requests_;
  switch (mode_.load()) {
    case Mode::kValid:
      return respond(client, 200, completion(analysis_text("Analyse du modèle : semaine stable.")));
    case Mode::kScript:
      return respond(
          client, 200,
          completion(analysis_text("<img src=x onerror=alert(1)><script>alert(2)</script>")));
    case Mode::kServerError:
      return respond(client, 500, R"({"error":"model crashed"})");
    case Mode::kLate:
      std::this_thread::sleep_for(std::chrono::seconds(4));
      return respond(client, 200, completion(analysis_text("Trop tard.")));
    case Mode::kNotJson:
      return respond(client, 200, completion("Bien sûr ! Voici une analyse en prose, sans JSON."));
    case Mode::kWrongShape:
      // Valid JSON, but with none of the fields an analysis needs.
      return respond(client, 200, completion(R"({"analysis": "tout va bien", "score": 12})"));
    case Mode::kHuge:
      // The shape is valid; what sets this answer apart is its summary of 10,485,760 bytes.
      return respond(client, 200,
                     completion(analysis_text(std::string(std::size_t{10} * 1024 * 1024, 'a'))));
  }
}

}  // namespace quorvel::testing
