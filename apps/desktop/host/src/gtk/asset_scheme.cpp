/*
 * Answers page requests for the program's own scheme out of the asset pack. A request's address is
 * parsed, its host checked, its path resolved to a pack entry, and the bytes go back as a stream
 * with a content type. A bad address, an unknown path and a failed read all end in the same
 * not-found error.
 */
#include "gtk/asset_scheme.h"

#include <string>

#include "core/app_identity.h"
#include "core/asset_lookup.h"
#include "core/content_type.h"

namespace quorvel::host {
namespace {

// Finishing does not take over the error, so it is freed here.
void FinishWithError(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void ServeAsset(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* pack = static_cast<const AssetPack*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The path stays percent-encoded here; the lookup decodes it once.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  // The null test comes first because an unparsable address has no host to read.
  if (parsed == nullptr || g_strcmp0(g_uri_get_host(parsed), kAppHost) != 0) {
    if (parsed != nullptr) g_uri_unref(parsed);
    return FinishWithError(request, std::string("asset not found: ") + uri);
  }
  // Copied because the path belongs to `parsed`, released on the next line.
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);

  auto resolved = ResolveAssetPath(
      path, [pack](std::string_view candidate) { return pack->Contains(candidate); });
  std::optional<std::string> content = resolved ? pack->Read(*resolved) : std::nullopt;
  if (!content) return FinishWithError(request, "asset not found: " + path);

  // WebKit reads the stream after this function returns, so the content moves to the heap and is
  // deleted with the last reference to `bytes`.
  auto* heap = new std::string(std::move(*content));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  std::string type(ContentTypeForPath(*resolved));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // Pages reading responses (fetch) see the same type in the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // The response takes ownership of `headers`, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

// The cast only fits the untyped callback argument; ServeAsset reads the pack as const again. With
// no destroy callback, the context never frees it.
void RegisterAssetScheme(WebKitWebContext* context, const AssetPack* pack) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, ServeAsset,
                                         const_cast<AssetPack*>(pack), nullptr);
}

}  // namespace quorvel::host
