// End-to-end tests of the real desktop program: each test starts Xvfb, WebKitWebDriver and the
// program in automation mode, then drives it like a user and a page would.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "webdriver.h"
#include "xvfb.h"

namespace quorvel::host::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Open appends its path to this directly, so paths start with a slash. The address after the
// opener test must be exactly this plus "/".
constexpr const char* kOrigin = "quorvel-app://localhost";
constexpr const char* kAltKey = "\xEE\x80\x8A";  // U+E00A, WebDriver's Alt key

// Calls the bridge from the page and returns {"ok": value} or {"error": {kind, message}}.
std::string InvokeScript(const std::string& command, const json& args) {
  // JSON text is also valid JavaScript, so quotes inside the command or its arguments cannot break
  // the script. The second handler turns a rejected promise into an ordinary value; left rejected,
  // it would come back as a WebDriver error and the tests could not compare its kind and message.
  return "return window.__QUORVEL__.invoke(" + json(command).dump() + ", " + args.dump() +
         ").then((value) => ({ ok: value }), (e) => ({ error: { kind: e.kind, message: e.message "
         "} }));";
}

// gtest builds a new fixture for each test, so every test gets its own bus, display, driver and
// home. SetUp prepares these but opens no window; a test calls StartProgram first, then Open, then
// Run or Invoke.
class HostE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests in one process share
    // the path, so what an earlier run left is removed first.
    home_ = fs::temp_directory_path() / ("quorvel-host-e2e-" + std::to_string(getpid()));
    fs::remove_all(home_);
    // The order matters: the bus puts its socket in the home, and a child gets the environment as
    // it stands when it is started. HOME, the bus address and DISPLAY must therefore all be set
    // before the driver starts.
    PrepareIsolatedDesktop();
    StartSessionBus();
    display_ = xvfb_.Start(15000);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_.c_str(), 1);
    ASSERT_TRUE(driver_.Start()) << driver_.last_error();
  }

  void TearDown() override {
    // The session ends before the home is deleted, because the program keeps its storage there.
    driver_.EndSession();
    fs::remove_all(home_);
  }

  // A private home: the web view's storage, and a recorder registered as the system's handler
  // for web and mail addresses, so links handed to the opener land in opened.txt.
  void PrepareIsolatedDesktop() {
    fs::create_directories(home_ / "data" / "applications");
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "cache");
    opened_file_ = home_ / "opened.txt";
    fs::path recorder = home_ / "record-url.sh";
    // Each opened address adds one line. It is passed to printf as an argument for %s and not as
    // the format, so a percent sequence in an address is written unchanged.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file_.string()
                            << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    // When the entry is launched, %u is replaced by the address, which the script receives as $1.
    // The file name matters: mimeapps.list below refers to the entry by it.
    std::ofstream(home_ / "data" / "applications" / "quorvel-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
           "x-scheme-handler/mailto;x-scheme-handler/tel;\nNoDisplay=true\n";
    std::ofstream(home_ / "config" / "mimeapps.list")
        << "[Default Applications]\n"
           "x-scheme-handler/http=quorvel-test-recorder.desktop\n"
           "x-scheme-handler/https=quorvel-test-recorder.desktop\n"
           "x-scheme-handler/mailto=quorvel-test-recorder.desktop\n"
           "x-scheme-handler/tel=quorvel-test-recorder.desktop\n";
    setenv("HOME", home_.c_str(), 1);
    // Desktop entries are looked up in "applications" under the data directory and the defaults in
    // mimeapps.list under the config directory, so these two variables make the recorder the
    // handler.
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    // Keeps GTK from connecting to the accessibility bus.
    setenv("NO_AT_BRIDGE", "1", 1);
  }

  // A private session bus, so nothing reaches or starts the machine's own.
  void StartSessionBus() {
    bus_address_ = "unix:path=" + (home_ / "bus").string();
    // With --nofork the daemon stays the direct child, so ChildProcess can signal and reap it.
    ASSERT_TRUE(bus_.Start(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_address_}));
    // Start returns once the process is spawned, not once it listens. The socket file shows that
    // the daemon has bound its address, so it is polled for up to 10 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(home_ / "bus") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(home_ / "bus")) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
  }

  void StartProgram(const char* binary, std::vector<std::string> extra_args = {}) {
    std::vector<std::string> args{"--automation"};
    // Extra arguments follow the automation switch; the deep link test passes its address to the
    // program this way.
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    ASSERT_TRUE(driver_.NewSession(binary, args)) << driver_.last_error();
  }

  void Open(const std::string& path) {
    ASSERT_TRUE(driver_.Navigate(kOrigin + path).ok()) << driver_.last_error();
  }

  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
  // the caller still gets a value, either the driver's error object or null, and its own
  // comparison then fails as well.
  json Run(const std::string& script) {
    Response response = driver_.Execute(script);
    EXPECT_TRUE(response.ok()) << driver_.last_error();
    return response.value;
  }

  json Invoke(const std::string& command, const json& args = json::object()) {
    return Run(InvokeScript(command, args));
  }

  // Polls `script` until it returns true or `timeout` passes.
  bool WaitFor(const std::string& script, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // Only the JSON boolean true ends the wait; a truthy value such as 1 does not, so scripts
      // must return a comparison. A script that fails also fails the test, through Run.
      if (Run(script) == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Gives "" while the file does not exist, so an empty result means that nothing has been handed
  // over yet.
  std::string OpenedUrls() const {
    std::ifstream in(opened_file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are destroyed in reverse order: the driver first, then the display, then the bus. Keep
  // the bus and display declared before the driver, whose program uses both.
  ChildProcess bus_;
  std::string bus_address_;
  fs::path home_;
  fs::path opened_file_;
  std::string display_;
  Xvfb xvfb_;
  WebDriver driver_;
};

// The expected position follows from the sizes: (1920 - 1280) / 2 = 320 and (1080 - 820) / 2 =
// 130. The sum leaves no room for a frame, and SetUp starts no window manager that would add one.
TEST_F(HostE2eTest, OpensOneCentredWindowWithItsSizeAndMinimumSize) {
  StartProgram(QUORVEL_FIXTURE_BINARY);
  Open("/");
  EXPECT_EQ(Invoke("window:title"), (json{{"ok", "Quorvel"}}));
  EXPECT_EQ(Run("return [window.innerWidth, window.innerHeight];"), json::array({1280, 820}));
  // Centred on the 1920 × 1080 screen.
  EXPECT_EQ(Invoke("window:outer_position"), (json{{"ok", {{"x", 320}, {"y", 130}}}}));
  EXPECT_EQ(Invoke("window:is_resizable"), (json{{"ok", true}}));
  EXPECT_EQ(Invoke("window:is_decorated"), (json{{"ok", true}}));

  // The page may see its new size only after the command has answered, so the size is polled and
  // not compared at once.
  driver_.SetWindowSize(1000, 700);
  EXPECT_TRUE(WaitFor("return window.innerWidth === 1000 && window.innerHeight === 700;",
                      std::chrono::seconds(5)))
      << Run("return [window.innerWidth, window.innerHeight];");
  // Smaller than the minimum: the window stops at 900 × 600.
  driver_.SetWindowSize(500, 400);
  // Both sides are below the limit, so both are raised: 500 to 900 and 400 to 600.
  EXPECT_TRUE(WaitFor("return window.innerWidth === 900 && window.innerHeight === 600;",
                      std::chrono::seconds(5)))
      << Run("return [window.innerWidth, window.innerHeight];");
}

TEST_F(HostE2eTest, ServesEachAddressFromTheEmbeddedExport) {
  StartProgram(QUORVEL_FIXTURE_BINARY);
  struct Case {
    const char* path;
    const char* page;
  };
  // The rows cover a trailing slash, a query with a fragment, an explicit .html and nested pages.
  // Addresses without a page of their own show the entry page.
  const Case cases[] = {
      {"/history", "history"},
      {"/history/", "history"},
      {"/history?tab=mood#x", "history"},
      {"/manager/live", "manager/live"},
      {"/manager/live.html", "manager/live"},
      {"/", "index"},
      {"/index.html", "index"},
      {"/no-such-page", "index"},
      {"/manager/nothing", "index"},
      {"/404", "index"},
      {"/404.html", "index"},
  };
  for (const auto& c : cases) {
    Open(c.path);
    // The marker is read from the loaded document, so it tells which page was served whatever the
    // address says.
    EXPECT_EQ(Run("return document.body.dataset.page;"), c.page) << c.path;
  }
  // The module script ran: scripts are served with a JavaScript content type.
  Open("/");
  // Module scripts are fetched and run separately from the page's markup, so the flag may appear a
  // little later.
  EXPECT_TRUE(WaitFor("return document.documentElement.dataset.module === 'loaded';",
                      std::chrono::seconds(5)));
  // Execute waits for the promise that the script returns. The comparison is exact, so a charset
  // suffix in the header would fail it.
  EXPECT_EQ(Run("return fetch('/assets/app.js').then((r) => r.headers.get('content-type'));"),
            "text/javascript");
}

// Covers plain answers, argument checks, an unsupported command and events. In the event script,
// emit is called only after the promise from listen resolves; sent earlier, the event could pass
// before the listener is registered and the promise would never settle.
TEST_F(HostE2eTest, BridgeAnswersGrantedCommandsAndChecksArguments) {
  StartProgram(QUORVEL_FIXTURE_BINARY);
  Open("/history");
  EXPECT_EQ(Run("return typeof window.__QUORVEL__.invoke;"), "function");
  EXPECT_EQ(Invoke("app:version"), (json{{"ok", "0.2.12"}}));
  EXPECT_EQ(Invoke("deep_link:get_current"), (json{{"ok", nullptr}}));
  // The accepted values run up to 4294967295, the largest unsigned 32-bit number.
  for (const char* accepted : {"0", "12", "4294967295"}) {
    EXPECT_EQ(Run(InvokeScript("set_badge_count",
                               json::parse(std::string("{\"count\":") + accepted + "}"))),
              (json{{"ok", nullptr}}))
        << accepted;
  }
  // One case each for a negative number, a fraction, a missing argument and a string. The message
  // has to name both the argument and the command.
  for (const json& refused :
       {json{{"count", -1}}, json{{"count", 1.5}}, json::object(), json{{"count", "5"}}}) {
    json result = Invoke("set_badge_count", refused);
    EXPECT_EQ(result["error"]["kind"], "invalid-args") << refused;
    std::string message = result["error"]["message"].get<std::string>();
    EXPECT_NE(message.find("count"), std::string::npos) << message;
    EXPECT_NE(message.find("set_badge_count"), std::string::npos) << message;
  }
  // The kind differs from "not-allowed": the call passes the permission check and the command
  // itself answers that it cannot do this.
  EXPECT_EQ(Invoke("updater:check")["error"]["kind"], "unsupported");
  // Events go round through the host to the page's listeners.
  EXPECT_EQ(Run("return new Promise((resolve) => {"
                "  window.__QUORVEL__.listen('ping', (e) => resolve(e.payload))"
                "    .then(() => window.__QUORVEL__.emit('ping', { n: 7 }));"
                "});"),
            (json{{"n", 7}}));
}

TEST_F(HostE2eTest, BadgeCountGoesOutAsTheUnityLauncherSignal) {
  fs::path signals = home_ / "signals.txt";
  // Being local, the monitor is stopped when the test body ends, before TearDown removes the home
  // and before the bus goes.
  ChildProcess monitor;
  // With "sh -c", the arguments after the script become $0 and $1, here the bus address and the
  // output file, so neither needs quoting into the script. The exec replaces the shell, which
  // leaves dbus-monitor itself as the child to stop.
  const std::string script =
      "exec dbus-monitor --address \"$0\" "
      "\"type='signal',interface='com.canonical.Unity.LauncherEntry'\" > \"$1\"";
  ASSERT_TRUE(monitor.Start({"sh", "-c", script, bus_address_, signals.string()}));
  StartProgram(QUORVEL_FIXTURE_BINARY);
  Open("/");
  for (int count : {12, 0}) {
    EXPECT_EQ(Invoke("set_badge_count", {{"count", count}}), (json{{"ok", nullptr}}));
  }
  auto read_signals = [&] {
    std::ifstream in(signals);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The signals reach the file through another process, so the file is polled. "boolean false" is
  // expected with the count of 0, which is sent last, so the signal for 12 should be there by
  // then.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (read_signals().find("boolean false") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string text = read_signals();
  size_t first = text.find("int64 12");
  // "int64 0" cannot match inside "int64 12", so comparing the two offsets gives the order of the
  // signals.
  size_t second = text.find("int64 0");
  EXPECT_NE(text.find("member=Update"), std::string::npos) << text;
  EXPECT_NE(text.find("\"application://com.quorvel.desktop.desktop\""), std::string::npos) << text;
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("boolean true"), std::string::npos) << text;
}

TEST_F(HostE2eTest, RefusesCommandsThatAreNotGrantedAndPagesFromElsewhere) {
  StartProgram(QUORVEL_FIXTURE_BINARY);
  Open("/");
  for (const char* command : {"window:close", "window:set_size", "window:set_title",
                              "deep_link:register", "deep_link:unregister"}) {
    // The same arguments go to every command. Had window:set_size run with 10 by 10, the size
    // check below would show it.
    json result = Invoke(command, {{"width", 10}, {"height", 10}, {"scheme", "evil"}});
    EXPECT_EQ(result["error"]["kind"], "not-allowed") << command;
    EXPECT_NE(result["error"]["message"].get<std::string>().find("not allowed"), std::string::npos);
  }
  // Nothing changed: the window is still there, same title and size.
  EXPECT_EQ(Invoke("window:title"), (json{{"ok", "Quorvel"}}));
  EXPECT_EQ(Run("return [window.innerWidth, window.innerHeight];"), json::array({1280, 820}));

  // A page from another origin gets the bridge object but every call is refused.
  ASSERT_TRUE(driver_.Navigate("data:text/html,<p>elsewhere</p>").ok()) << driver_.last_error();
  // The app's own pages may call app:version, as the bridge test shows, so this refusal comes from
  // the page's origin and not from the command.
  EXPECT_EQ(Invoke("app:version")["error"]["kind"], "not-allowed");
}

TEST_F(HostE2eTest, OpenerTakesBlankWebLinksAndLeavesOtherClicksAlone) {
  StartProgram(QUORVEL_FIXTURE_BINARY);
  Open("/");
  // The page records its clicks in this array. Waiting for it ensures that the recorder is in
  // place before the first click.
  ASSERT_TRUE(WaitFor("return Array.isArray(window.fixtureClicks);", std::chrono::seconds(5)));

  // Alt held: not intercepted.
  std::string link = driver_.FindElement("#blank-https");
  ASSERT_FALSE(link.empty()) << driver_.last_error();
  ASSERT_TRUE(driver_.ClickHolding(link, kAltKey).ok()) << driver_.last_error();
  // A "_blank" link with a scheme outside the opener's: not intercepted.
  std::string custom = driver_.FindElement("#blank-custom");
  ASSERT_TRUE(driver_.ClickHolding(custom, "").ok()) << driver_.last_error();
  // Both clicks must be recorded in order with their default action still allowed, which shows
  // that the opener left them alone.
  EXPECT_EQ(Run("return window.fixtureClicks;"),
            json::parse(R"([{"id":"blank-https","prevented":false},)"
                        R"({"id":"blank-custom","prevented":false}])"));

  // A plain click on a "_blank" https link goes to the system's handler, not the web view.
  ASSERT_TRUE(driver_.ClickHolding(link, "").ok()) << driver_.last_error();
  // The recorder runs as a separate process, so its line may arrive after the click has been
  // answered.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpenedUrls().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The file is only appended to, so a single line also shows that neither of the first two clicks
  // had added one.
  EXPECT_EQ(OpenedUrls(), "https://example.com/opened?from=fixture\n");
  EXPECT_EQ(Run("return window.fixtureClicks.at(-1);"),
            (json{{"id", "blank-https"}, {"prevented", true}}));
  // The address has not changed: the link did not also load in the web view.
  EXPECT_EQ(driver_.CurrentUrl().value, std::string(kOrigin) + "/");
}

TEST_F(HostE2eTest, TakesTheDeepLinkGivenAtStart) {
  struct Case {
    const char* argument;
    json expected;
  };
  // The second address has a different scheme, "quorvel-staging", so the program must report no
  // link, which arrives as null.
  const Case cases[] = {
      {"quorvel://history?tab=x", json::array({"quorvel://history?tab=x"})},
      {"quorvel-staging://event?id=E1", nullptr},
  };
  for (const auto& c : cases) {
    // The link is a start argument, so each case needs a new program. The session is ended inside
    // the loop because NewSession would overwrite the stored id and the old one could no longer be
    // closed.
    StartProgram(QUORVEL_FIXTURE_BINARY, {c.argument});
    Open("/");
    EXPECT_EQ(Invoke("deep_link:get_current"), (json{{"ok", c.expected}})) << c.argument;
    driver_.EndSession();
  }
}

TEST_F(HostE2eTest, RunsTheRealWebClient) {
  StartProgram(QUORVEL_HOST_BINARY);
  // An element inside the root shows that the client's script rendered something. The unknown path
  // must render too, since it gets the entry page.
  for (const char* path : {"/", "/history", "/no-such-page"}) {
    Open(path);
    EXPECT_TRUE(
        WaitFor("const root = document.getElementById('root');"
                "return !!root && root.childElementCount > 0;",
                std::chrono::seconds(10)))
        << path;
  }
  EXPECT_EQ(Invoke("app:version"), (json{{"ok", "0.2.12"}}));
}

// Uses no fixture, because SetUp would provide the display that has to be missing here.
TEST(HostStartupTest, EndsWithAFatalErrorAndNoWindowWhenTheApplicationCannotBeBuilt) {
  // Without a display the shell cannot be created.
  std::string command =
      std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + QUORVEL_FIXTURE_BINARY + " 2>&1";
  // popen reads standard output only, so the command sends stderr, where the failure is reported,
  // to the same pipe.
  FILE* program = popen(command.c_str(), "r");
  ASSERT_NE(program, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, program) != nullptr) output += buffer;
  // pclose returns a wait status, not the exit code: an exit with 1 usually appears as 256, hence
  // the macros.
  int status = pclose(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(output.find("building the application failed"), std::string::npos) << output;
}

}  // namespace
}  // namespace quorvel::host::e2e
