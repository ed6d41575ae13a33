/*
 * Builds the French messages with a plain-text body and an HTML body of the same content. Caller
 * values go into the text body as they are and into the HTML through html_escape, either directly
 * or inside button and html_page. The HTML is made in two layers: a mail function assembles the
 * paragraphs, then html_page wraps them in a full document titled with the subject.
 */
#include "mail/templates.h"

namespace quorvel::mail {

// Works in one pass, so the '&' of an entity it has just written is not escaped again: a<b becomes
// a&lt;b. A second call on that result would give a&amp;lt;b, so each value must be escaped
// exactly once. The bytes of accented UTF-8 letters match no case and pass unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

namespace {

// Escapes the title but inserts body_html as it is, so the caller must already have escaped the
// values in it.
std::string html_page(const std::string& title, const std::string& body_html) {
  return "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" +
         html_escape(title) +
         "</title></head><body style=\"font-family:Arial,sans-serif;color:#1f2937;max-width:560px;"
         "margin:auto;padding:24px\">" +
         body_html + "<p style=\"color:#6b7280;font-size:12px\">L'équipe Quorvel</p></body></html>";
}

// The link is escaped because it stands in a quoted attribute: ?a=1&b=2 is written ?a=1&amp;b=2,
// and the mail reader turns it back.
std::string button(const std::string& link, const std::string& label) {
  return "<p><a href=\"" + html_escape(link) +
         "\" style=\"display:inline-block;background:#635bff;color:#fff;padding:12px 20px;"
         "border-radius:8px;text-decoration:none\">" +
         html_escape(label) + "</a></p>";
}

}  // namespace

MailMessage password_reset_mail(const std::string& to, const std::string& link) {
  MailMessage message;
  message.to = to;
  message.subject = "Réinitialisation de votre mot de passe Quorvel";
  message.text =
      "Bonjour,\n\n"
      "Vous avez demandé à réinitialiser le mot de passe de votre compte Quorvel.\n"
      "Ouvrez ce lien pour choisir un nouveau mot de passe (valable une heure, une seule fois) "
      ":\n\n" +
      link +
      "\n\nSi vous n'êtes pas à l'origine de cette demande, ignorez ce message : votre mot de "
      "passe "
      "reste inchangé.\n\nL'équipe Quorvel\n";
  message.html = html_page(
      message.subject,
      "<p>Bonjour,</p><p>Vous avez demandé à réinitialiser le mot de passe de votre compte "
      "Quorvel.</p>" +
          button(link, "Choisir un nouveau mot de passe") +
          "<p>Ce lien est valable une heure et ne sert qu'une fois. Si vous n'êtes pas à l'origine "
          "de cette demande, ignorez ce message : votre mot de passe reste inchangé.</p>");
  return message;
}

MailMessage invitation_mail(const InvitationMailContent& content) {
  const std::string greeting =
      content.first_name.empty() ? "Bonjour," : "Bonjour " + content.first_name + ",";
  // The fallback has to fit inside each sentence below: with no name, a reminder's subject reads «
  // Rappel : votre équipe vous attend sur Quorvel ».
  const std::string organisation =
      content.organisation_name.empty() ? "votre équipe" : content.organisation_name;
  MailMessage message;
  message.to = content.to;
  message.subject = content.is_reminder
                        ? "Rappel : " + organisation + " vous attend sur Quorvel"
                        : "Vous êtes invité à rejoindre " + organisation + " sur Quorvel";
  std::string text = greeting + "\n\n" +
                     (content.is_reminder ? "Petit rappel : vous êtes invité à rejoindre "
                                          : "Vous êtes invité à rejoindre ") +
                     organisation + " sur Quorvel.\n";
  // greeting and organisation are still raw, as the text body uses them too, so they are escaped
  // at this point.
  std::string html = "<p>" + html_escape(greeting) + "</p><p>" +
                     (content.is_reminder ? "Petit rappel : vous êtes invité à rejoindre "
                                          : "Vous êtes invité à rejoindre ") +
                     html_escape(organisation) + " sur Quorvel.</p>";
  if (!content.custom_message.empty()) {
    text += "\nUn mot de votre collègue :\n« " + content.custom_message + " »\n";
    html += "<blockquote style=\"border-left:3px solid #635bff;margin:0;padding-left:12px\">" +
            html_escape(content.custom_message) + "</blockquote>";
  }
  text += "\nPour accepter l'invitation et choisir votre mot de passe, ouvrez ce lien :\n\n" +
          content.link + "\n\nL'équipe Quorvel\n";
  html += button(content.link, "Rejoindre l'équipe");
  message.text = std::move(text);
  // The subject holds the raw organisation name; html_page escapes it for the title.
  message.html = html_page(message.subject, html);
  return message;
}

}  // namespace quorvel::mail
