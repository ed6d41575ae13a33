/*
 * Carries out the admin commands and turns their outcome into an exit code. Each command opens a
 * session on the data folder through with_session, calls the organisation, account or invitation
 * service, and ends in report or fail: 0 with a message or id on stdout, 1 with the error on
 * stderr. Commands that need a password read it before the session opens, and those that name a
 * member first resolve the name to a uid.
 */
#include "admin/org_commands.h"

#include "admin/admin_session.h"
#include "common/base64url.h"

#include <iostream>

namespace quorvel::admin {

namespace {

// Passwords are read from stdin so they never appear in the process list or shell history.
Result<std::string> read_password() {
  std::string password;
  // Only the first line is used. End of input and an empty line are both refused.
  if (!std::getline(std::cin, password) || password.empty()) {
    return Status{Code::kInvalidArgument, "Mot de passe attendu sur l'entrée standard."};
  }
  // getline removes the line feed only, so input with Windows line endings would leave a carriage
  // return in the password: `secret\r` becomes `secret`.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

// The session lives just as long as the action runs, so the action may capture its caller's
// variables by reference but must not keep anything that belongs to the session. It must return
// the exit code.
template <typename Action>
int with_session(const std::string& data_dir, Action action) {
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  return action(*session.value());
}

// The success text is built by the caller even when the status is an error, so it may use only
// values already checked, such as a uid tested with ok().
int report(const Status& status, const std::string& success) {
  if (!status.ok()) return fail(status);
  std::cout << success << "\n";
  return 0;
}

}  // namespace

// Returns the exit code so that callers can write `return fail(...)`. Errors go to stderr, which
// leaves stdout to the result for scripts that capture it.
int fail(const Status& error) {
  std::cerr << "erreur : " << error.message() << " (" << code_name(error.code()) << ")\n";
  return 1;
}

int create_organisation(const std::string& data_dir, const functions::OrganisationSpec& spec) {
  return with_session(data_dir, [&](AdminSession& session) {
    return report(session.organisations().put_organisation(spec),
                  "Organisation « " + spec.id + " » enregistrée.");
  });
}

int set_organisation_active(const std::string& data_dir, const std::string& org, bool active) {
  return with_session(data_dir, [&](AdminSession& session) {
    return report(session.organisations().set_active(org, active),
                  active ? "Organisation « " + org + " » réactivée."
                         : "Organisation « " + org + " » désactivée.");
  });
}

int add_service(const std::string& data_dir, const std::string& org,
                const functions::ServiceSpec& spec) {
  return with_session(data_dir, [&](AdminSession& session) {
    return report(session.organisations().put_service(org, spec),
                  "Service « " + spec.id + " » enregistré.");
  });
}

// The options are a copy because the password read from stdin is stored in the spec. Without the
// flag the spec's password is passed on as it is.
int add_member(const std::string& data_dir, const std::string& org, MemberOptions options) {
  if (options.password_from_stdin) {
    auto password = read_password();
    if (!password.ok()) return fail(password.status());
    options.spec.password = password.value();
  }
  return with_session(data_dir, [&](AdminSession& session) {
    auto uid = session.organisations().add_member(org, options.spec);
    if (!uid.ok()) return fail(uid.status());
    // The uid is printed alone on its line so that a script can capture it, which matters when it
    // was generated.
    std::cout << uid.value() << "\n";
    return 0;
  });
}

int set_role(const std::string& data_dir, const RoleOptions& options) {
  return with_session(data_dir, [&](AdminSession& session) {
    // The member may be given as a uid or an e-mail; the service below takes the uid, so a name
    // that cannot be resolved stops the command before any change.
    auto uid = session.resolve_uid(options.member);
    if (!uid.ok()) return fail(uid.status());
    return report(session.organisations().set_role(options.org, uid.value(), options.role,
                                                   options.is_manager),
                  "Rôle de " + uid.value() + " : " + options.role + ".");
  });
}

int remove_member(const std::string& data_dir, const std::string& org, const std::string& member) {
  return with_session(data_dir, [&](AdminSession& session) {
    auto uid = session.resolve_uid(member);
    if (!uid.ok()) return fail(uid.status());
    return report(session.organisations().remove_member(org, uid.value()),
                  uid.value() + " ne fait plus partie de « " + org + " ».");
  });
}

int set_account_disabled(const std::string& data_dir, const std::string& member, bool disabled) {
  return with_session(data_dir, [&](AdminSession& session) {
    auto uid = session.resolve_uid(member);
    if (!uid.ok()) return fail(uid.status());
    // Goes to the platform's accounts and not to an organisation, which is why no organisation id
    // is needed.
    return report(session.platform().accounts().set_disabled(uid.value(), disabled),
                  disabled ? "Compte " + uid.value() + " désactivé."
                           : "Compte " + uid.value() + " réactivé.");
  });
}

int set_scope(const std::string& data_dir, const ScopeOptions& options) {
  return with_session(data_dir, [&](AdminSession& session) {
    auto uid = session.resolve_uid(options.member);
    if (!uid.ok()) return fail(uid.status());
    return report(
        session.organisations().set_manager_scope(options.org, uid.value(), options.services),
        "Périmètre de " + uid.value() + " enregistré.");
  });
}

int create_account(const std::string& data_dir, const AccountOptions& options) {
  std::string password;
  if (options.password_from_stdin) {
    auto read = read_password();
    if (!read.ok()) return fail(read.status());
    password = read.value();
  } else {
    // A random password that is never printed: nobody can sign in with it, so the owner has to set
    // one through a reset.
    password = "Qv-" + random_token(24);
  }
  return with_session(data_dir, [&](AdminSession& session) {
    // The empty claims object means that the account carries no orgId and belongs to no
    // organisation. An absent uid is passed on as nullopt.
    auto account = session.platform().accounts().create(
        {options.email, password, nlohmann::json::object(), options.uid});
    if (!account.ok()) return fail(account.status());
    std::cout << account.value().uid << "\n";
    return 0;
  });
}

int invite(const std::string& data_dir, const std::string& org,
           const functions::InvitationSpec& spec) {
  return with_session(data_dir, [&](AdminSession& session) {
    // On success the invitation's id is the only output, as the uid is for a new member.
    auto id = session.invitations().invite(org, spec);
    if (!id.ok()) return fail(id.status());
    std::cout << id.value() << "\n";
    return 0;
  });
}

int reset_password(const std::string& data_dir, const std::string& email, bool from_stdin) {
  std::string password;
  if (from_stdin) {
    auto read = read_password();
    if (!read.ok()) return fail(read.status());
    password = read.value();
  }
  return with_session(data_dir, [&](AdminSession& session) {
    auto& accounts = session.platform().accounts();
    auto account = accounts.find_by_email(email);
    // Checked for both ways of resetting, so an unknown address is reported to the operator and no
    // link is requested for it.
    if (!account) return fail({Code::kNotFound, "Aucun compte pour « " + email + " »."});
    if (from_stdin) {
      return report(accounts.set_password(account->uid, password),
                    "Mot de passe changé ; les sessions ouvertes sont fermées.");
    }
    // This way sets no password: it asks for a link, and the message accordingly says requested,
    // not delivered.
    session.platform().password_reset().request(email, "");
    std::cout << "Lien de réinitialisation demandé pour " << account->email
              << " (au plus trois par heure et par adresse).\n";
    return 0;
  });
}

}  // namespace quorvel::admin
