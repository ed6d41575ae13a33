/*
 * Serves the HTML pages where a person sets a password from an e-mailed link, for a reset or an
 * invitation. answer() picks the page by path; a GET looks up the code from the query and shows a
 * form, which posts the code back in a hidden field. The POST looks the code up again before
 * acting on it. Dead codes get a 410 page, while errors the person can correct show the form again
 * with status 400.
 */
#include "auth/account_pages.h"

#include "auth/password.h"
#include "common/http_answers.h"
#include "mail/templates.h"

#include <spdlog/spdlog.h>

namespace quorvel::auth {

namespace {

using http::status;
using http::verb;
using mail::html_escape;

// Embedded in each page because the policy set in page() lets no stylesheet load.
constexpr std::string_view kStyle =
    "body{font-family:system-ui,Arial,sans-serif;background:#f5f5fb;color:#1f2937;margin:0}"
    "main{max-width:420px;margin:64px auto;background:#fff;border-radius:16px;padding:32px;"
    "box-shadow:0 4px 24px rgba(0,0,0,.08)}h1{font-size:22px;margin:0 0 8px}"
    "p{line-height:1.5}label{display:block;font-weight:600;margin:16px 0 6px}"
    "input{width:100%;box-sizing:border-box;padding:10px 12px;border:1px solid #d1d5db;"
    "border-radius:8px;font-size:16px}input:focus{outline:2px solid #635bff}"
    "button{margin-top:20px;width:100%;padding:12px;border:0;border-radius:8px;"
    "background:#635bff;color:#fff;font-size:16px;font-weight:600;cursor:pointer}"
    ".error{background:#fef2f2;color:#b91c1c;border-radius:8px;padding:10px 12px}"
    ".ok{background:#ecfdf5;color:#047857;border-radius:8px;padding:10px 12px}";

// Escapes the title but inserts the body as it is, so callers must escape every value they put
// into it.
http::Response page(const http::Request& request, status code, const std::string& title,
                    const std::string& body) {
  const std::string html =
      "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      "<title>" +
      html_escape(title) + " – Quorvel</title><style>" + std::string(kStyle) +
      "</style></head><body><main>" + body + "</main></body></html>";
  auto response = http::make_response(request, code, html, "text/html; charset=utf-8");
  // The form holds the code in a hidden field, so no cache may keep the page.
  response.set(http::field::cache_control, "no-store");
  // Blocks scripts, images and other loads, and allows inline styles. form-action and
  // frame-ancestors do not fall back to default-src, so they have to be named.
  response.set("Content-Security-Policy",
               "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
               "frame-ancestors 'none'");
  response.set("Referrer-Policy", "no-referrer");  // the address carries the code
  response.set("X-Content-Type-Options", "nosniff");
  return response;
}

// An empty message gives no markup, which lets the forms call this on first display as well as
// after an error.
std::string error_block(const std::string& message) {
  return message.empty() ? ""
                         : "<p class=\"error\" role=\"alert\">" + html_escape(message) + "</p>";
}

// The code is escaped because it comes from the request. minlength is only the browser's check;
// the submitted password is judged again on the server.
std::string password_fields(const std::string& code) {
  return "<input type=\"hidden\" name=\"code\" value=\"" + html_escape(code) +
         "\"><label for=\"password\">Nouveau mot de passe</label>"
         "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"new-password\" "
         "minlength=\"8\" required autofocus>"
         "<label for=\"confirm\">Confirmer le mot de passe</label>"
         "<input id=\"confirm\" name=\"confirm\" type=\"password\" autocomplete=\"new-password\" "
         "minlength=\"8\" required>"
         "<p style=\"color:#6b7280;font-size:14px\">Au moins 8 caractères.</p>";
}

http::Response invalid_link(const http::Request& request) {
  return page(request, status::gone, "Lien expiré",
              "<h1>Lien expiré</h1><p>Ce lien n'est plus valide. Il a peut-être déjà servi ou "
              "a expiré.</p><p>Demandez un nouveau lien depuis la page « Mot de passe oublié » "
              "de l'application.</p>");
}

struct Submitted {
  std::string code;
  std::string password;
  std::string confirm;
};

// A missing field becomes an empty string, so it takes the same path as a field left blank.
Submitted read_form(const http::Request& request) {
  const std::string_view body = request.body();
  return {form_field(body, "code").value_or(""), form_field(body, "password").value_or(""),
          form_field(body, "confirm").value_or("")};
}

}  // namespace

// Splits before decoding, so an encoded "&" or "=" inside a value is not taken for a separator.
// For "password" in "code=ab&password=x%21", the first pair ends at 7 and does not match; 8
// characters are dropped, and the second pair gives "x!". With duplicate names the first wins.
std::optional<std::string> form_field(std::string_view body, std::string_view name) {
  while (!body.empty()) {
    const auto amp = body.find('&');
    const auto pair = body.substr(0, amp);
    const auto eq = pair.find('=');
    if (http::percent_decode(pair.substr(0, eq), true) == name) {
      // A name without "=" gives an empty string, unlike an absent name, which gives nullopt.
      return eq == std::string_view::npos ? std::string()
                                          : http::percent_decode(pair.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// Returns nullopt for any other path, so that the caller can try its next handler.
std::optional<http::Response> AccountPages::answer(const http::Request& request) {
  const auto path = http::target_path(request);
  if (path != "/auth/reset-password" && path != "/auth/accept-invitation") return std::nullopt;
  if (request.method() != verb::get && request.method() != verb::post) {
    return page(request, status::method_not_allowed, "Erreur",
                "<h1>Méthode non prise en charge</h1>");
  }
  // An exception becomes a general 500 page; its text goes to the log and not to the visitor.
  try {
    return path == "/auth/reset-password" ? reset_page(request) : invitation_page(request);
  } catch (const std::exception& failure) {
    spdlog::error("account page failed: {}", failure.what());
    return page(request, status::internal_server_error, "Erreur",
                "<h1>Une erreur est survenue</h1><p>Réessayez dans un instant.</p>");
  }
}

http::Response AccountPages::reset_page(const http::Request& request) {
  // Used for the first display and for retries: an empty error gives status 200, any other text
  // gives 400 and appears above the fields.
  const auto form = [&](const std::string& code, const std::string& email,
                        const std::string& error) {
    return page(request, error.empty() ? status::ok : status::bad_request, "Nouveau mot de passe",
                "<h1>Nouveau mot de passe</h1><p>Choisissez le nouveau mot de passe du compte <b>" +
                    html_escape(email) + "</b>.</p>" + error_block(error) +
                    "<form method=\"post\" action=\"/auth/reset-password\">" +
                    password_fields(code) + "<button type=\"submit\">Enregistrer</button></form>");
  };
  // Opening the link only looks the code up; the password changes on the POST alone.
  if (request.method() == verb::get) {
    const auto code = http::query_parameter(request, "code").value_or("");
    const auto email = reset_.email_for(code);
    if (!email) return invalid_link(request);
    return form(code, *email, "");
  }
  const auto submitted = read_form(request);
  // Looked up again because the code may have lapsed since the form was shown, and because a retry
  // needs the address.
  const auto email = reset_.email_for(submitted.code);
  if (!email) return invalid_link(request);
  // Both entries are passed on, as this method does not compare them itself.
  const auto done = reset_.complete(submitted.code, submitted.password, submitted.confirm);
  if (!done.ok()) {
    // This status is treated as a dead code, for which a retry is pointless. Other failures show
    // the form again with the same code.
    if (done.code() == Code::kFailedPrecondition) return invalid_link(request);
    return form(submitted.code, *email, done.message());
  }
  return page(request, status::ok, "Mot de passe modifié",
              "<h1>Mot de passe modifié</h1><p class=\"ok\">Votre mot de passe a été changé. "
              "Vous pouvez vous connecter à Quorvel avec votre nouveau mot de passe.</p>");
}

http::Response AccountPages::invitation_page(const http::Request& request) {
  const auto invalid = [&] {
    return page(request, status::gone, "Invitation expirée",
                "<h1>Invitation expirée</h1><p>Cette invitation n'est plus valide. Demandez à un "
                "collègue ou à votre administrateur de vous en renvoyer une.</p>");
  };
  // Without an invitation handler no code can be looked up, so the page reports the invitation as
  // expired.
  if (invitations_ == nullptr) return invalid();
  // An empty first name gives "Bienvenue !" with no stray space, and an empty organisation name
  // falls back to "votre équipe".
  const auto form = [&](const std::string& code, const InvitationSummary& invitation,
                        const std::string& error) {
    const std::string organisation =
        invitation.organisation_name.empty() ? "votre équipe" : invitation.organisation_name;
    return page(
        request, error.empty() ? status::ok : status::bad_request, "Rejoindre Quorvel",
        "<h1>Bienvenue" +
            (invitation.first_name.empty() ? "" : " " + html_escape(invitation.first_name)) +
            " !</h1><p>Vous êtes invité à rejoindre <b>" + html_escape(organisation) +
            "</b> sur Quorvel. Choisissez le mot de passe de votre compte <b>" +
            html_escape(invitation.email) + "</b>.</p>" + error_block(error) +
            "<form method=\"post\" action=\"/auth/accept-invitation\">" + password_fields(code) +
            "<button type=\"submit\">Rejoindre l'équipe</button></form>");
  };
  if (request.method() == verb::get) {
    const auto code = http::query_parameter(request, "code").value_or("");
    const auto invitation = invitations_->summary(code);
    if (!invitation) return invalid();
    return form(code, *invitation, "");
  }
  const auto submitted = read_form(request);
  const auto invitation = invitations_->summary(submitted.code);
  if (!invitation) return invalid();
  // accept() takes a single password, so the password rule and the match with the confirmation are
  // checked here first. A typing mistake then returns to the form without touching the invitation.
  if (auto rule = check_new_password(submitted.password); !rule.ok()) {
    return form(submitted.code, *invitation, rule.message());
  }
  if (submitted.password != submitted.confirm) {
    return form(submitted.code, *invitation, "Les deux mots de passe ne correspondent pas.");
  }
  const auto accepted = invitations_->accept(submitted.code, submitted.password);
  if (!accepted.ok()) {
    // The invitation can lapse or be used elsewhere between summary() and accept(), so a valid
    // lookup does not rule this out.
    if (accepted.code() == Code::kFailedPrecondition) return invalid();
    return form(submitted.code, *invitation, accepted.message());
  }
  // The address comes from the summary read before accept(), so the code is not looked up again
  // after use.
  return page(request, status::ok, "Bienvenue",
              "<h1>C'est parti !</h1><p class=\"ok\">Votre compte est créé. Ouvrez Quorvel et "
              "connectez-vous avec <b>" +
                  html_escape(invitation->email) + "</b> et votre nouveau mot de passe.</p>");
}

}  // namespace quorvel::auth
