// Declares `admin org …`, `admin service …`, `admin member …`, `admin scope set`,
// `admin account create`, `admin invite` and `admin reset-password`.
#include "admin/cli_builder.h"
#include "admin/org_commands.h"

#include <memory>

namespace quorvel::admin {

namespace {

// Optional text options: CLI11 leaves a std::string empty when not given.
std::optional<std::string> given(const std::string& value) {
  // An option given as an empty string counts as absent too: `--team ""` gives nullopt, not an
  // empty id.
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

// The options below are bound to shared objects, because parsing fills them after this function
// has returned; each action holds the pointers that keep its own targets alive. Actions read the
// values only when they run.
void add_organisation_commands(CLI::App* admin, const CliBuilder& cli) {
  auto* org = admin->add_subcommand("org", "Organisations");
  org->require_subcommand(1);

  auto spec = std::make_shared<functions::OrganisationSpec>();
  // The flag says the opposite of the field it sets, so it has its own variable and is inverted in
  // the action.
  auto inactive = std::make_shared<bool>(false);
  auto* create = cli.command(org, "create", "Create an organisation or update its fields");
  create->add_option("--id", spec->id, "Organisation id")->required();
  create->add_option("--name", spec->name, "Name")->required();
  create->add_option("--logo-url", spec->logo_url, "Logo address");
  // The delimiter lets one argument carry the list: `--mood-days 1,3,5` gives three entries.
  create->add_option("--mood-days", spec->mood_days, "Check-in days, 1 = Monday … 7 = Sunday")
      ->delimiter(',');
  create->add_flag("--inactive", *inactive, "Create it suspended");
  cli.choose(create, [spec, inactive, &data_dir = cli.data_dir] {
    // Assigned on each run, not only with --inactive: running the command again on an existing
    // organisation without the flag passes is_active = true along with the other fields.
    spec->is_active = !*inactive;
    return create_organisation(data_dir, *spec);
  });

  // Declares two commands from one body: false gives `deactivate`, true gives `reactivate`. The id
  // is created inside the loop so that each command has its own, and `active` is captured by value
  // because the loop variable is gone when the action runs.
  for (const bool active : {false, true}) {
    auto id = std::make_shared<std::string>();
    auto* sub = cli.command(org, active ? "reactivate" : "deactivate",
                            active ? "Restore a suspended organisation"
                                   : "Suspend an organisation: its members see the suspension");
    sub->add_option("--org", *id, "Organisation id")->required();
    cli.choose(sub, [id, active, &data_dir = cli.data_dir] {
      return set_organisation_active(data_dir, *id, active);
    });
  }

  auto service = std::make_shared<functions::ServiceSpec>();
  auto service_org = std::make_shared<std::string>();
  // Held as plain text because the service's parent_id is optional; the action converts it, so
  // leaving out --parent gives nullopt, the root service of the help text.
  auto parent = std::make_shared<std::string>();
  auto* services = admin->add_subcommand("service", "Services (departments)");
  services->require_subcommand(1);
  auto* add = cli.command(services, "add", "Create or rename a service");
  add->add_option("--org", *service_org, "Organisation id")->required();
  add->add_option("--id", service->id, "Service id")->required();
  add->add_option("--name", service->name, "Name")->required();
  add->add_option("--parent", *parent, "Parent service id (none: a root service)");
  cli.choose(add, [service, service_org, parent, &data_dir = cli.data_dir] {
    service->parent_id = given(*parent);
    return add_service(data_dir, *service_org, *service);
  });
}

// Declares the commands about people: members, manager scopes, accounts, invitations and password
// resets. As above, options are bound to shared objects owned by the actions, and fields that may
// be absent are parsed as text, then passed through given() when the action runs.
void add_member_commands(CLI::App* admin, const CliBuilder& cli) {
  auto* members = admin->add_subcommand("member", "Members of an organisation");
  members->require_subcommand(1);

  auto member = std::make_shared<MemberOptions>();
  auto member_org = std::make_shared<std::string>();
  auto uid = std::make_shared<std::string>();
  auto primary = std::make_shared<std::string>();
  auto team = std::make_shared<std::string>();
  auto* add = cli.command(members, "add", "Create a member: account, profile and wallet");
  add->add_option("--org", *member_org, "Organisation id")->required();
  add->add_option("--email", member->spec.email, "Sign-in address")->required();
  add->add_option("--first-name", member->spec.first_name, "First name");
  add->add_option("--last-name", member->spec.last_name, "Last name");
  // Not required: the role already set in the spec applies when the option is left out, and the
  // help shows it. set-role, in contrast, requires the role.
  add->add_option("--role", member->spec.role, "admin, manager or member")->capture_default_str();
  add->add_flag("--manager", member->spec.is_manager, "Manager rights for a member");
  // Bound to a list without a delimiter, so several services are given by repeating the option; a
  // comma would stay part of the id. `scope set` does split on commas.
  add->add_option("--service", member->spec.service_ids, "Service id (repeatable)");
  add->add_option("--primary-service", *primary, "The member's own service");
  add->add_option("--team", *team, "Team id");
  add->add_option("--uid", *uid, "Account id (generated when absent)");
  // Records only the wish to read a password. The reading happens when the command runs, so
  // parsing never waits on stdin.
  add->add_flag("--password-stdin", member->password_from_stdin,
                "Read the password from stdin (otherwise the member sets one by reset link)");
  cli.choose(add, [member, member_org, uid, primary, team, &data_dir = cli.data_dir] {
    // Converted here and not at declaration, since the strings are still empty until the command
    // line is parsed.
    member->spec.uid = given(*uid);
    member->spec.primary_service_id = given(*primary);
    member->spec.team_id = given(*team);
    return add_member(data_dir, *member_org, *member);
  });

  auto role = std::make_shared<RoleOptions>();
  // The variable cannot be called set_role: the name would hide the function that the action
  // calls. The scope and invite commands below are named the same way for the same reason.
  auto* set_role_command = cli.command(members, "set-role", "Change a member's role");
  set_role_command->add_option("--org", role->org, "Organisation id")->required();
  set_role_command->add_option("--member", role->member, "uid or e-mail")->required();
  set_role_command->add_option("--role", role->role, "admin, manager or member")->required();
  // The flag is sent along with the role on each run; leaving it out passes the value the options
  // start with, not the member's present setting.
  set_role_command->add_flag("--manager", role->is_manager, "Manager rights for a member");
  cli.choose(set_role_command,
             [role, &data_dir = cli.data_dir] { return set_role(data_dir, *role); });

  auto removed_org = std::make_shared<std::string>();
  auto removed_member = std::make_shared<std::string>();
  auto* remove = cli.command(members, "remove",
                             "Take a member out of the organisation (profile kept, inactive)");
  remove->add_option("--org", *removed_org, "Organisation id")->required();
  remove->add_option("--member", *removed_member, "uid or e-mail")->required();
  cli.choose(remove, [removed_org, removed_member, &data_dir = cli.data_dir] {
    return remove_member(data_dir, *removed_org, *removed_member);
  });

  auto scope = std::make_shared<ScopeOptions>();
  auto* scopes = admin->add_subcommand("scope", "Manager scopes");
  scopes->require_subcommand(1);
  auto* set_scope_command =
      cli.command(scopes, "set", "The services a manager oversees (with their sub-services)");
  set_scope_command->add_option("--org", scope->org, "Organisation id")->required();
  set_scope_command->add_option("--member", scope->member, "uid or e-mail")->required();
  // `--services a,b` gives two ids. The option is required, so leaving it out is a parse error and
  // cannot be taken for an empty scope.
  set_scope_command->add_option("--services", scope->services, "Service ids")
      ->delimiter(',')
      ->required();
  cli.choose(set_scope_command,
             [scope, &data_dir = cli.data_dir] { return set_scope(data_dir, *scope); });

  auto account = std::make_shared<AccountOptions>();
  // Kept apart from the account options because their uid is optional; given() turns a missing
  // --uid into nullopt.
  auto account_uid = std::make_shared<std::string>();
  auto* accounts = admin->add_subcommand("account", "Accounts without a membership");
  accounts->require_subcommand(1);
  auto* create = cli.command(accounts, "create", "Create an account that belongs to nothing");
  create->add_option("--email", account->email, "Sign-in address")->required();
  create->add_option("--uid", *account_uid, "Account id (generated when absent)");
  create->add_flag("--password-stdin", account->password_from_stdin,
                   "Read the password from stdin");
  cli.choose(create, [account, account_uid, &data_dir = cli.data_dir] {
    account->uid = given(*account_uid);
    return create_account(data_dir, *account);
  });

  // Same pattern as deactivate and reactivate: true declares `disable`, false declares `enable`,
  // each with its own target string and its own captured copy of the flag. They sit under
  // `account` and take no --org, since the block applies to the account and not to one membership.
  for (const bool disabled : {true, false}) {
    auto target = std::make_shared<std::string>();
    auto* sub = cli.command(
        accounts, disabled ? "disable" : "enable",
        disabled ? "Block an account: no sign-in, its tokens are refused" : "Unblock an account");
    sub->add_option("--member", *target, "uid or e-mail")->required();
    cli.choose(sub, [target, disabled, &data_dir = cli.data_dir] {
      return set_account_disabled(data_dir, *target, disabled);
    });
  }

  // Only the primary service needs a separate string, being optional in the spec; the other
  // options write straight into it.
  auto invitation = std::make_shared<functions::InvitationSpec>();
  auto invitation_org = std::make_shared<std::string>();
  auto invitation_primary = std::make_shared<std::string>();
  auto* invite_command =
      cli.command(admin, "invite", "Invite someone to an organisation by e-mail");
  invite_command->add_option("--org", *invitation_org, "Organisation id")->required();
  invite_command->add_option("--email", invitation->email, "Address to invite")->required();
  invite_command->add_option("--first-name", invitation->first_name, "First name");
  invite_command->add_option("--last-name", invitation->last_name, "Last name");
  invite_command->add_option("--role", invitation->role, "admin, manager or member")
      ->capture_default_str();
  invite_command->add_option("--primary-service", *invitation_primary, "The member's own service");
  cli.choose(invite_command,
             [invitation, invitation_org, invitation_primary, &data_dir = cli.data_dir] {
               invitation->primary_service_id = given(*invitation_primary);
               return invite(data_dir, *invitation_org, *invitation);
             });

  // This command takes the account's e-mail only, where the member commands also accept a uid.
  // Without the flag the action asks for a reset link; with it, the new password is read from
  // stdin.
  auto reset_email = std::make_shared<std::string>();
  auto reset_stdin = std::make_shared<bool>(false);
  auto* reset = cli.command(admin, "reset-password",
                            "Mail a reset link, or set the password read from stdin");
  reset->add_option("--email", *reset_email, "Account address")->required();
  reset->add_flag("--password-stdin", *reset_stdin, "Read the new password from stdin");
  cli.choose(reset, [reset_email, reset_stdin, &data_dir = cli.data_dir] {
    return reset_password(data_dir, *reset_email, *reset_stdin);
  });
}

}  // namespace quorvel::admin
