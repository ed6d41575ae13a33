#include "embedded_export.h"

// Defined by the assembler file that includes the packed export (embed_export.S.in).
extern "C" const char quorvel_web_export_begin[];
extern "C" const char quorvel_web_export_end[];

namespace quorvel::host {

std::string_view EmbeddedExport() {
  return {quorvel_web_export_begin,
          static_cast<size_t>(quorvel_web_export_end - quorvel_web_export_begin)};
}

}  // namespace quorvel::host
