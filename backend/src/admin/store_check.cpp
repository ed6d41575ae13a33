// `quorvel-server admin check`: reads every stored document and lists those that cannot be
// decoded (reads leave them out, so nothing else would show them). Exits 1 when it finds any.
#include "admin/cli_builder.h"
#include "admin/org_commands.h"
#include "store/open_store.h"
#include "store/store.h"

#include <filesystem>
#include <iostream>

namespace quorvel::admin {

namespace {

int check_documents(const std::string& data_dir) {
  if (!store::configured_database_url() &&
      !std::filesystem::exists(store::sqlite_store_file(data_dir))) {
    return fail({Code::kNotFound, "Aucune base de documents dans « " + data_dir + " »."});
  }
  auto opened = store::open_configured_store({data_dir});
  if (!opened.ok()) return fail({Code::kUnavailable, opened.status().message()});
  auto scan = (*opened)->find_undecodable();
  (*opened)->close();
  if (!scan.ok()) return fail({Code::kInternal, scan.status().message()});
  for (const auto& path : scan->paths) std::cout << "illisible : " << path << "\n";
  std::cout << scan->documents << " documents vérifiés, " << scan->paths.size()
            << " illisible(s).\n";
  return scan->paths.empty() ? 0 : 1;
}

}  // namespace

void add_check_command(CLI::App* admin, const CliBuilder& cli) {
  auto* check = cli.command(admin, "check",
                            "Read every stored document and list those that cannot be decoded "
                            "(exit code 1 when there are any)");
  cli.choose(check, [&data_dir = cli.data_dir] { return check_documents(data_dir); });
}

}  // namespace quorvel::admin
