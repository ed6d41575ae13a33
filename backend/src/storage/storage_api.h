// The file storage endpoints (docs/protocol-storage.md):
//   POST /v1/storage/upload?name=…   store the request body (signed-in members, per-path rules);
//   POST /v1/storage/downloadUrl     {"name"} → {"downloadURL"} for members of the name's org;
//   GET|HEAD /v1/storage/o/{name}?token=…  the bytes; the token is the credential, so the address
//                                    works in <img> without a header; single ranges supported.
// Each request runs on a small pool of its own (net/worker_pool.h), never on the I/O thread.
#pragma once

#include "auth/caller.h"
#include "net/http_server.h"
#include "net/worker_pool.h"
#include "storage/object_store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::storage {

class StorageApi {
 public:
  // Says whether an organisation is active; members of a suspended one may neither upload nor
  // ask for download addresses.
  using OrganisationActive = std::function<bool(std::string_view org_id)>;

  // `public_url` ("https://quorvel.example.org") is the base of download addresses; without it
  // they are built on the Host the member reached the server at.
  StorageApi(ObjectStore& objects, const auth::TokenVerifier& verifier,
             std::optional<std::string> public_url, OrganisationActive organisation_active = {});
  ~StorageApi();
  StorageApi(const StorageApi&) = delete;
  StorageApi& operator=(const StorageApi&) = delete;

  // Registers the endpoints on the server.
  void install(net::HttpServer& server);

  // Answers one request when its target is a storage endpoint.
  boost::asio::awaitable<std::optional<http::Response>> handle(const http::Request& request);

 private:
  // Blocking: run on the disk pool.
  http::Response upload(const http::Request& request);
  http::Response download_url(const http::Request& request);
  http::Response download(const http::Request& request, std::string_view encoded_name);
  [[nodiscard]] std::string download_address(const http::Request& request,
                                             const StoredObject& object) const;
  // permission-denied when `name` belongs to a suspended organisation.
  [[nodiscard]] Status check_organisation_active(std::string_view name) const;

  ObjectStore& objects_;
  const auth::TokenVerifier& verifier_;
  std::optional<std::string> public_url_;
  OrganisationActive organisation_active_;
  net::WorkerPool disk_;
};

// QUORVEL_PUBLIC_URL without trailing slashes, when set.
std::optional<std::string> public_url_from_environment();

}  // namespace quorvel::storage
