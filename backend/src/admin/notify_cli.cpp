// `admin notify`: sends one notification to a member, as the features do (same texts, once per
// key). For operators' announcements and for scripts and tests that need a notification now.
#include "admin/admin_session.h"
#include "admin/cli_builder.h"
#include "admin/org_commands.h"
#include "domains/notifications/notify.h"

#include <iostream>
#include <memory>

namespace quorvel::admin {

namespace {

struct NotifyOptions {
  domains::notifications::Notice notice;
  std::string member;               // uid or e-mail
  std::vector<std::string> data;    // key=value
  std::vector<std::string> values;  // key=value
};

// Splits each item at its first `=`, so `when=a=b` gives key `when` and value `a=b`, and `name=`
// gives an empty value. An item without `=` or with nothing before it fails the whole list. When a
// key is repeated, the last value wins.
Result<std::map<std::string, std::string>> pairs(const std::vector<std::string>& items,
                                                 const char* option) {
  std::map<std::string, std::string> out;
  for (const auto& item : items) {
    const auto equals = item.find('=');
    if (equals == std::string::npos || equals == 0) {
      return Status{Code::kInvalidArgument,
                    std::string(option) + " attend clé=valeur (reçu « " + item + " »)."};
    }
    out[item.substr(0, equals)] = item.substr(equals + 1);
  }
  return out;
}

// Both lists are parsed before the session opens, so a mistyped pair is refused without opening
// the data folder. The options are taken by value because the notice is completed here with the
// uid and the pairs.
int notify_member(const std::string& data_dir, NotifyOptions options) {
  auto data = pairs(options.data, "--data");
  if (!data.ok()) return fail(data.status());
  auto values = pairs(options.values, "--value");
  if (!values.ok()) return fail(values.status());
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  auto uid = session.value()->resolve_uid(options.member);
  if (!uid.ok()) return fail(uid.status());
  options.notice.uid = uid.value();
  // Data pairs are added to the notice one key at a time, while the text values replace the whole
  // map.
  for (const auto& [key, value] : data.value()) options.notice.data[key] = value;
  options.notice.values = values.value();
  auto sent = domains::notifications::notify(session.value()->store(), options.notice);
  if (!sent.ok()) return fail(sent.status());
  // A notification already sent under the same key is not an error: the exit code is 0 and only
  // the message differs, so a script can repeat the command.
  std::cout << (sent.value() ? "Notification envoyée.\n" : "Déjà envoyée (même clé).\n");
  return 0;
}

}  // namespace

void add_notify_command(CLI::App* admin, const CliBuilder& cli) {
  // CLI11 writes into this object during parsing, after this function has returned. The action's
  // copy of the pointer keeps it alive until then.
  auto options = std::make_shared<NotifyOptions>();
  auto* sub = cli.command(admin, "notify", "Send a member a notification (once per key)");
  sub->add_option("--org", options->notice.org_id, "Organisation id")->required();
  sub->add_option("--member", options->member, "uid or e-mail")->required();
  sub->add_option("--type", options->notice.type, "Type, e.g. gift_received")->required();
  sub->add_option("--key", options->notice.key, "Unique per member and type")->required();
  sub->add_option("--data", options->data, "Context the client opens: eventId=…, gameId=…");
  sub->add_option("--value", options->values, "Text values: from=…, amount=…, name=…, when=…");
  cli.choose(sub,
             [options, &data_dir = cli.data_dir] { return notify_member(data_dir, *options); });
}

}  // namespace quorvel::admin
