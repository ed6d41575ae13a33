/*
 * Exercises the command router from dispatch to reply, with recording doubles in place of the
 * windows and the platform services. The fixture registers the host commands for each test, and
 * Call sends one command through the router and hands back its reply. Tests then compare that
 * reply with what the doubles recorded, so a refused command can be shown to have had no effect.
 * Badge count parsing and the JSON form of a reply are tested directly, without the fixture.
 */
#include "core/command_router.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvel::host {
namespace {

using nlohmann::json;

// A window that records what is done to it. Its title and its size of 1280 by 820 are fixed, and
// the query test expects exactly these values back.
class RecordingWindow : public HostWindow {
 public:
  explicit RecordingWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  WindowState State() const override {
    WindowState s;
    s.title = "Quorvel";
    s.inner_width = 1280;
    s.inner_height = 820;
    return s;
  }
  void Show() override { actions.emplace_back("show"); }
  void Unminimize() override { actions.emplace_back("unminimize"); }
  void SetFocus() override { actions.emplace_back("focus"); }
  // Deliveries are kept in order of arrival, so a test can tell which window got an event and how
  // many times.
  void DeliverEvent(const std::string& event, const json& payload) override {
    events.push_back({event, payload});
  }
  std::vector<std::string> actions;
  std::vector<std::pair<std::string, json>> events;

 private:
  std::string label_;
};

// One object stands in for all three platform services. The opener methods reply before they
// return, which Call depends on.
class RecordingServices : public ExternalOpener, public BadgePublisher, public ProcessControl {
 public:
  void OpenUrl(const std::string& url, Reply reply) override {
    opened.push_back(url);
    reply(CommandResult::Ok());
  }
  void RevealItem(const std::string& path, Reply reply) override {
    revealed.push_back(path);
    reply(CommandResult::Ok());
  }
  void Publish(uint32_t count) override { badges.push_back(count); }
  void Exit(int code) override { exit_code = code; }
  void Restart() override { restarted = true; }

  std::vector<std::string> opened, revealed;
  std::vector<uint32_t> badges;
  // Stays empty until Exit runs, which keeps "never asked to exit" apart from an exit with code 0.
  std::optional<int> exit_code;
  bool restarted = false;
};

class CommandRouterTest : public testing::Test {
 protected:
  // The context is filled in before the commands are registered. A test later changes
  // context_.deep_link and expects the new value in a reply, so commands must read the fixture's
  // context when they are called, not a snapshot taken here.
  CommandRouterTest() : main_("main"), other_("other") {
    context_.version = "0.2.12";
    context_.shell_version = "test";
    context_.opener = &services_;
    context_.badge = &services_;
    context_.process = &services_;
    // The window list is produced on request and points at fixture members, so the router side
    // must not delete these windows.
    context_.windows = [this] { return std::vector<HostWindow*>{&main_, &other_}; };
    RegisterHostCommands(router_, context_);
  }

  CommandResult Call(HostWindow& window, const std::string& command, const json& args = nullptr) {
    std::optional<CommandResult> result;
    router_.Dispatch(window, command, args, [&](CommandResult r) { result = std::move(r); });
    EXPECT_TRUE(result.has_value()) << command << " never replied";
    return result.value_or(CommandResult::Error(ErrorKind::kFailed, "no reply"));
  }

  // Members are destroyed in reverse order, so the router goes first, while the context, services
  // and windows it was given still exist.
  RecordingWindow main_, other_;
  RecordingServices services_;
  HostContext context_;
  CommandRouter router_;
};

TEST(ParseBadgeCountTest, AcceptsOnlyUnsigned32BitIntegers) {
  struct Case {
    const char* args;
    std::optional<uint32_t> count;  // nothing: refused
  };
  const Case cases[] = {
      {R"({"count":0})", 0u},
      {R"({"count":12})", 12u},
      {R"({"count":4294967295})", 4294967295u},
      {R"({"count":12.0})", 12u},
      {R"({"count":-1})", std::nullopt},
      {R"({"count":1.5})", std::nullopt},
      {R"({"count":4294967296})", std::nullopt},
      {R"({"count":"5"})", std::nullopt},
      {R"({"count":null})", std::nullopt},
      {R"({"count":true})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(null)", std::nullopt},
      {R"([3])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = ParseBadgeCount(json::parse(c.args));
    // This asks whether a count is expected, not whether it is nonzero, so the case with count 0
    // takes the accepting branch.
    if (c.count) {
      ASSERT_TRUE(std::holds_alternative<uint32_t>(parsed)) << c.args;
      EXPECT_EQ(std::get<uint32_t>(parsed), *c.count) << c.args;
    } else {
      ASSERT_TRUE(std::holds_alternative<CommandResult>(parsed)) << c.args;
      const auto& error = std::get<CommandResult>(parsed);
      EXPECT_EQ(error.error_kind(), ErrorKind::kInvalidArgs) << c.args;
      // The message has to name both the argument and the command, so that the caller can see
      // which call was wrong.
      EXPECT_NE(error.message().find("`count`"), std::string::npos) << error.message();
      EXPECT_NE(error.message().find("`set_badge_count`"), std::string::npos) << error.message();
    }
  }
}

TEST_F(CommandRouterTest, SetBadgeCountPublishesValidCountsFromAnyWindow) {
  EXPECT_TRUE(Call(main_, "set_badge_count", {{"count", 12}}).ok());
  EXPECT_TRUE(Call(other_, "set_badge_count", {{"count", 0}}).ok());
  // The refused -1 must leave no trace: the list checked at the end holds only the three valid
  // counts, in call order.
  CommandResult refused = Call(main_, "set_badge_count", {{"count", -1}});
  EXPECT_EQ(refused.error_kind(), ErrorKind::kInvalidArgs);
  // A successful command with nothing to return carries a JSON null as its value.
  EXPECT_EQ(Call(main_, "set_badge_count", {{"count", 4294967295u}}).value(), nullptr);
  EXPECT_EQ(services_.badges, (std::vector<uint32_t>{12, 0, 4294967295u}));
}

// Covers two kinds of refusal: commands that even the main window lacks, and commands that main
// may use but the other window may not. Both must give kNotAllowed and leave the doubles
// untouched.
TEST_F(CommandRouterTest, RefusesWhatIsNotGrantedAndChangesNothing) {
  struct Case {
    RecordingWindow* window;
    const char* command;
    json args;
  };
  const Case cases[] = {
      {&main_, "window:close", nullptr},
      {&main_, "window:set_size", {{"width", 100}, {"height", 100}}},
      {&main_, "deep_link:register", {{"scheme", "evil"}}},
      {&other_, "window:show", nullptr},
      {&other_, "process:exit", nullptr},
      {&other_, "opener:open_url", {{"url", "https://example.com"}}},
  };
  for (const auto& c : cases) {
    CommandResult result = Call(*c.window, c.command, c.args);
    EXPECT_EQ(result.error_kind(), ErrorKind::kNotAllowed) << c.command;
    EXPECT_NE(result.message().find("not allowed"), std::string::npos) << result.message();
  }
  EXPECT_TRUE(main_.actions.empty() && other_.actions.empty());
  EXPECT_TRUE(services_.opened.empty());
  EXPECT_FALSE(services_.exit_code.has_value());
}

// Two refusals are kept apart: a well-formed URL with a scheme outside the scope gives
// kNotAllowed, while a url that is missing or not a string gives kInvalidArgs.
TEST_F(CommandRouterTest, OpenerKeepsToItsUrlScope) {
  EXPECT_TRUE(Call(main_, "opener:open_url", {{"url", "https://example.com/a"}}).ok());
  EXPECT_TRUE(Call(main_, "opener:open_url", {{"url", "mailto:a@example.com"}}).ok());
  EXPECT_EQ(Call(main_, "opener:open_url", {{"url", "file:///etc/passwd"}}).error_kind(),
            ErrorKind::kNotAllowed);
  EXPECT_EQ(Call(main_, "opener:open_url", {{"url", "quorvel://x"}}).error_kind(),
            ErrorKind::kNotAllowed);
  EXPECT_EQ(Call(main_, "opener:open_url", {{"url", 3}}).error_kind(), ErrorKind::kInvalidArgs);
  EXPECT_EQ(Call(main_, "opener:open_url").error_kind(), ErrorKind::kInvalidArgs);
  // Only the two accepted addresses may reach the opener, unchanged and in order.
  EXPECT_EQ(services_.opened,
            (std::vector<std::string>{"https://example.com/a", "mailto:a@example.com"}));
}

TEST_F(CommandRouterTest, AnswersApplicationWindowAndDeepLinkQueries) {
  EXPECT_EQ(Call(main_, "app:version").value(), "0.2.12");
  EXPECT_EQ(Call(main_, "app:name").value(), "Quorvel");
  EXPECT_EQ(Call(main_, "app:identifier").value(), "com.quorvel.desktop");
  EXPECT_EQ(Call(main_, "window:title").value(), "Quorvel");
  EXPECT_EQ(Call(main_, "window:inner_size").value(), (json{{"width", 1280}, {"height", 820}}));
  // Without a deep link the answer is null, not an empty array; with one, it is an array holding
  // that single URL.
  EXPECT_EQ(Call(main_, "deep_link:get_current").value(), nullptr);
  context_.deep_link = "quorvel://history";
  EXPECT_EQ(Call(main_, "deep_link:get_current").value(), json::array({"quorvel://history"}));
}

TEST_F(CommandRouterTest, WindowActionsAndProcessControlReachThePlatform) {
  for (const char* command : {"window:show", "window:unminimize", "window:set_focus"}) {
    EXPECT_TRUE(Call(main_, command).ok()) << command;
  }
  EXPECT_EQ(main_.actions, (std::vector<std::string>{"show", "unminimize", "focus"}));
  // The bad code must be refused before Exit is called, so exit_code is still empty on the next
  // line. The valid call then sets it to 3.
  EXPECT_EQ(Call(main_, "process:exit", {{"code", "x"}}).error_kind(), ErrorKind::kInvalidArgs);
  EXPECT_FALSE(services_.exit_code.has_value());
  EXPECT_TRUE(Call(main_, "process:exit", {{"code", 3}}).ok());
  EXPECT_EQ(services_.exit_code, 3);
  EXPECT_TRUE(Call(main_, "process:restart").ok());
  EXPECT_TRUE(services_.restarted);
}

// These commands pass the grant check but have no implementation in the host, so the answer must
// be kUnsupported and not kNotAllowed.
TEST_F(CommandRouterTest, GrantedButMissingOperationsRejectClearly) {
  for (const char* command :
       {"updater:check", "updater:download_and_install", "tray:new", "menu:popup", "path:join"}) {
    CommandResult result = Call(main_, command);
    EXPECT_EQ(result.error_kind(), ErrorKind::kUnsupported) << command;
    EXPECT_FALSE(result.message().empty());
  }
}

// An emit without a target goes to every window, the sender included, while emit_to reaches only
// the named one. So main ends with one event, "ping", and other with two, "ping" then "pong". The
// other window never calls event:listen, so delivery does not depend on it.
TEST_F(CommandRouterTest, EventsReachTheirTargets) {
  EXPECT_TRUE(Call(main_, "event:listen", {{"event", "ping"}}).ok());
  EXPECT_EQ(Call(main_, "event:listen").error_kind(), ErrorKind::kInvalidArgs);
  EXPECT_TRUE(Call(main_, "event:emit", {{"event", "ping"}, {"payload", 1}}).ok());
  EXPECT_TRUE(
      Call(main_, "event:emit_to", {{"target", "other"}, {"event", "pong"}, {"payload", 2}}).ok());
  // The size is asserted, not just expected, because the next line indexes the vector.
  ASSERT_EQ(main_.events.size(), 1u);
  EXPECT_EQ(main_.events[0].first, "ping");
  ASSERT_EQ(other_.events.size(), 2u);
  EXPECT_EQ(other_.events[1], (std::pair<std::string, json>{"pong", 2}));
}

// Fixes the shape of the reply JSON: "ok" is present either way, next to "value" on success or
// "error" with a kind and a message on failure. The kind is sent as text, so kNotAllowed becomes
// "not-allowed".
TEST(CommandResultTest, RepliesCarryValueOrErrorKind) {
  EXPECT_EQ(CommandResult::Ok(5).ToReply(), (json{{"ok", true}, {"value", 5}}));
  EXPECT_EQ(CommandResult::Error(ErrorKind::kNotAllowed, "no").ToReply(),
            (json{{"ok", false}, {"error", {{"kind", "not-allowed"}, {"message", "no"}}}}));
}

}  // namespace
}  // namespace quorvel::host
