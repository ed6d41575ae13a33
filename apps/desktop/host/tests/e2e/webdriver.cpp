/*
 * Controls a program under test through WebDriver's HTTP interface. Start launches the driver
 * process and stores its base address, NewSession stores the session id, and the later commands
 * build their paths from both, so the calls must come in that order. Every command passes through
 * Request, which turns the HTTP answer into a Response and describes a failed one in the shared
 * last error.
 */
#include "webdriver.h"

#include <curl/curl.h>

#include <chrono>
#include <thread>

namespace quorvel::host::e2e {
namespace {

using nlohmann::json;

// The member name under which the WebDriver standard wraps an element reference. FindElement reads
// it, and ClickHolding writes it to aim the pointer.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// curl calls this for each piece of the body, which has no terminating null. Returning any other
// count would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

Response WebDriver::Request(const std::string& method, const std::string& path, const json& body,
                            long timeout_s) {
  Response response;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return response;
  std::string url = base_url_ + path;
  // A null body means no payload. WebDriver expects a JSON object with each POST, so an empty one
  // is sent in that case.
  std::string payload = body.is_null() ? std::string() : body.dump();
  std::string received;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (method == "POST") {
    if (payload.empty()) payload = "{}";
    // curl keeps this pointer without copying the text, so the payload must stay alive and
    // unchanged until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_s);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // With false as the third argument, bad JSON gives a discarded value and no exception. The
    // Response then keeps its HTTP status and a null value.
    json parsed = json::parse(received, nullptr, false);
    if (parsed.is_object() && parsed.contains("value")) response.value = parsed["value"];
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Written on failure only, so after a success the text still describes an earlier failed
  // request.
  if (!response.ok()) {
    last_error_ = method + " " + path + " -> " + std::to_string(response.status) + " " +
                  response.value.dump();
  }
  return response;
}

bool WebDriver::Start() {
  int port = FreeLocalPort();
  if (port <= 0) return false;
  if (!process_.Start({"WebKitWebDriver", "--port=" + std::to_string(port)})) {
    last_error_ = "cannot start WebKitWebDriver";
    return false;
  }
  base_url_ = "http://127.0.0.1:" + std::to_string(port);
  // Pauses 100 times for 100 ms, so a driver that refuses connections gets about 10 seconds.
  // Attempts that run into their own 2-second limit make it longer.
  for (int i = 0; i < 100; ++i) {
    if (Request("GET", "/status", nullptr, 2).ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  last_error_ = "WebKitWebDriver did not answer on port " + std::to_string(port);
  return false;
}

bool WebDriver::NewSession(const std::string& binary, const std::vector<std::string>& args) {
  json capabilities = {
      {"capabilities",
       {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  // The answer comes only after the program has been launched, hence a longer limit than the
  // default of 60 seconds.
  Response response = Request("POST", "/session", capabilities, 90);
  if (!response.ok() || !response.value.contains("sessionId")) return false;
  session_ = response.value["sessionId"].get<std::string>();
  return true;
}

void WebDriver::EndSession() {
  if (!session_.empty()) Request("DELETE", "/session/" + session_, nullptr, 30);
  // Clearing the id makes a second call do nothing, so TearDown, a test and the destructor can all
  // call this.
  session_.clear();
}

Response WebDriver::Navigate(const std::string& url) {
  return Request("POST", "/session/" + session_ + "/url", {{"url", url}});
}

Response WebDriver::CurrentUrl() { return Request("GET", "/session/" + session_ + "/url"); }

Response WebDriver::Execute(const std::string& script, const json& args) {
  return Request("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", script}, {"args", args}});
}

std::string WebDriver::FindElement(const std::string& css) {
  Response response = Request("POST", "/session/" + session_ + "/element",
                              {{"using", "css selector"}, {"value", css}});
  if (!response.ok() || !response.value.contains(kElementKey)) return {};
  return response.value[kElementKey].get<std::string>();
}

Response WebDriver::Click(const std::string& element) {
  return Request("POST", "/session/" + session_ + "/element/" + element + "/click");
}

Response WebDriver::ClickHolding(const std::string& element, const std::string& key) {
  // WebDriver runs the entries of both lists in step, one from each per tick, so the lists have
  // equal length. Tick 0 presses the key, 1 moves the pointer, 2 and 3 press and release the
  // button, and 4 releases the key; pauses fill the rest.
  json pause = {{"type", "pause"}, {"duration", 0}};
  json keys = json::array({pause, pause, pause, pause, pause});
  if (!key.empty()) {
    keys[0] = {{"type", "keyDown"}, {"value", key}};
    keys[4] = {{"type", "keyUp"}, {"value", key}};
  }
  // The offset 0, 0 is measured from the centre of the element.
  json pointer = json::array(
      {pause,
       {{"type", "pointerMove"}, {"origin", {{kElementKey, element}}}, {"x", 0}, {"y", 0}},
       {{"type", "pointerDown"}, {"button", 0}},
       {{"type", "pointerUp"}, {"button", 0}},
       pause});
  json actions = {{"actions",
                   {{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}},
                    {{"type", "pointer"},
                     {"id", "mouse"},
                     {"parameters", {{"pointerType", "mouse"}}},
                     {"actions", pointer}}}}};
  Response response = Request("POST", "/session/" + session_ + "/actions", actions);
  // Releases whatever is still held if the sequence stopped halfway. The caller gets the answer to
  // the click, not to this request.
  Request("DELETE", "/session/" + session_ + "/actions");
  return response;
}

Response WebDriver::SetWindowSize(int width, int height) {
  return Request("POST", "/session/" + session_ + "/window/rect",
                 {{"width", width}, {"height", height}});
}

}  // namespace quorvel::host::e2e
