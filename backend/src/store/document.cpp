/*
 * Derives a document's id and parent collection from its path, writes its JSON form, and offers a
 * blocking version of the store's callback-based commit.
 */
#include "store/store.h"
#include "store/value_codec.h"

#include <future>

namespace quorvel::store {

// The last path segment: "users/42" gives "42", and a path without a slash is its own id. The view
// points into `path`.
std::string_view Document::id() const {
  const auto slash = path.rfind('/');
  return std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string_view Document::collection() const {
  const auto slash = path.rfind('/');
  return std::string_view(path).substr(0, slash == std::string::npos ? 0 : slash);
}

// The shared empty map is static because the view keeps a pointer to it after this returns.
DocumentView Document::view() const {
  static const Map kEmpty;
  return {id(), data ? data.get() : &kEmpty};
}

void encode_document(const Document& document, std::string& out) {
  out += R"({"path":)";
  encode_string(document.path, out);
  out += R"(,"id":)";
  encode_string(document.id(), out);
  if (!document.exists) {
    out += R"(,"exists":false})";
    return;
  }
  out += R"(,"exists":true,"data":)";
  // The cached text is reused only if it was made from the very map the document now holds;
  // otherwise the data is encoded afresh.
  if (document.encoded && document.data && document.encoded->of == document.data) {
    out += document.encoded->text;
  } else {
    encode_map(document.data ? *document.data : Map{}, out);
  }
  out += R"(,"createTime":)";
  encode_timestamp(document.create_time, out);
  out += R"(,"updateTime":)";
  encode_timestamp(document.update_time, out);
  out += R"(,"version":)";
  out += std::to_string(document.version);
  out += '}';
}

std::string encode_document(const Document& document) {
  std::string out;
  encode_document(document, out);
  return out;
}

// The callback refers to a promise on this stack, which is sound because get() blocks until the
// result is set. It must not be called on a thread that the commit needs in order to deliver its
// result.
Result<CommitResult> Store::commit_and_wait(CommitRequest request) {
  std::promise<Result<CommitResult>> promise;
  auto future = promise.get_future();
  commit(std::move(request),
         [&promise](Result<CommitResult> result) { promise.set_value(std::move(result)); });
  return future.get();
}

}  // namespace quorvel::store
