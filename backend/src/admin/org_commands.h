// The admin commands about organisations, members, accounts and invitations. Each returns the
// process exit code and prints errors in French on stderr.
#pragma once

#include "domains/people/invitations.h"
#include "domains/people/organisation_admin.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::admin {

struct MemberOptions {
  functions::MemberSpec spec;
  bool password_from_stdin = false;
};

struct ScopeOptions {
  std::string org;
  std::string member;  // uid or e-mail
  std::vector<std::string> services;
};

struct RoleOptions {
  std::string org;
  std::string member;  // uid or e-mail
  std::string role;
  bool is_manager = false;
};

struct AccountOptions {
  std::string email;
  std::optional<std::string> uid;
  bool password_from_stdin = false;
};

int create_organisation(const std::string& data_dir, const functions::OrganisationSpec& spec);
int set_organisation_active(const std::string& data_dir, const std::string& org, bool active);
int add_service(const std::string& data_dir, const std::string& org,
                const functions::ServiceSpec& spec);
int add_member(const std::string& data_dir, const std::string& org, MemberOptions options);
int set_role(const std::string& data_dir, const RoleOptions& options);
int remove_member(const std::string& data_dir, const std::string& org, const std::string& member);
// Disabled accounts cannot sign in, and their tokens are refused at once.
int set_account_disabled(const std::string& data_dir, const std::string& member, bool disabled);
int set_scope(const std::string& data_dir, const ScopeOptions& options);
int create_account(const std::string& data_dir, const AccountOptions& options);
int invite(const std::string& data_dir, const std::string& org,
           const functions::InvitationSpec& spec);
// Sets the password read from stdin, or (without it) mails a reset link.
int reset_password(const std::string& data_dir, const std::string& email, bool from_stdin);

// Prints the error in French and returns 1.
int fail(const Status& error);

}  // namespace quorvel::admin
