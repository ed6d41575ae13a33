/*
 * Hands a rendered message to its destination, either a file in a folder or an SMTP server reached
 * through libcurl. make_transport picks one from the settings, and callers then see only deliver,
 * which finishes its work before it returns a Status. The file transport names its file after the
 * id and ignores the MailMessage; the SMTP one ignores the id and takes the recipient from the
 * MailMessage.
 */
#include "mail/transport.h"

#include <curl/curl.h>

#include <cstring>
#include <fstream>

namespace quorvel::mail {

namespace {

class EmlFolderTransport final : public Transport {
 public:
  explicit EmlFolderTransport(std::filesystem::path folder) : folder_(std::move(folder)) {}

  Status deliver(std::int64_t id, const MailMessage& /*message*/, const std::string& eml) override {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const auto final_path = folder_ / ("message-" + std::to_string(id) + ".eml");
    // Written under a hidden name in the same folder, then renamed, so message-7.eml does not
    // appear half written. Delivering id 7 again replaces that file instead of adding a second
    // one.
    const auto temporary = folder_ / ("." + std::to_string(id) + ".eml.tmp");
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << eml;
      out.flush();
      // The flush comes first, so a full disk shows here, before the rename; so does a folder that
      // could not be created.
      if (!out) return Status{Code::kInternal, "écriture impossible dans " + folder_.string()};
    }
    std::filesystem::rename(temporary, final_path, error);
    if (error) return Status{Code::kInternal, error.message()};
    return Status::Ok();
  }

 private:
  std::filesystem::path folder_;
};

struct UploadSource {
  const std::string* text;
  std::size_t offset = 0;
};

// libcurl takes a return of 0 as the end of the message. With 100000 bytes and room for 65536 per
// call, the calls return 65536, 34464 and then 0, since offset stops at the end of the text.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* source = static_cast<UploadSource*>(user);
  const std::size_t room = size * count;
  const std::size_t left = source->text->size() - source->offset;
  const std::size_t n = std::min(room, left);
  std::memcpy(buffer, source->text->data() + source->offset, n);
  source->offset += n;
  return n;
}

class SmtpTransport final : public Transport {
 public:
  SmtpTransport(SmtpSettings settings, std::string from)
      : settings_(std::move(settings)), from_(std::move(from)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }

  Status deliver(std::int64_t /*id*/, const MailMessage& message, const std::string& eml) override {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return Status{Code::kInternal, "libcurl indisponible"};
    UploadSource source{&eml};
    const std::string sender = "<" + envelope_address(from_) + ">";
    const std::string recipient = "<" + message.to + ">";
    curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, settings_.url.c_str());
    if (!settings_.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    // Credentials and member addresses never travel in clear unless explicitly allowed.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     settings_.allow_plaintext ? static_cast<long>(CURLUSESSL_TRY)
                                               : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    // libcurl keeps only a pointer to this list, as it does for source, so both must last until
    // the transfer has ended.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) return Status{Code::kUnavailable, curl_easy_strerror(result)};
    return Status::Ok();
  }

 private:
  SmtpSettings settings_;
  std::string from_;
};

}  // namespace

// Takes the last brackets: in Ab <xyz> they stand at 3 and 7, so substr(4, 3) gives xyz. A sender
// without such a pair comes back whole.
std::string envelope_address(const std::string& from) {
  const auto open = from.rfind('<');
  const auto close = from.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    return from.substr(open + 1, close - open - 1);
  }
  return from;
}

std::unique_ptr<Transport> make_transport(const MailSettings& settings) {
  if (settings.smtp) return std::make_unique<SmtpTransport>(*settings.smtp, settings.from);
  return std::make_unique<EmlFolderTransport>(settings.eml_folder);
}

}  // namespace quorvel::mail
