// `admin backup --to <folder>` (while the server runs) and `admin restore --from <folder>` (into
// an absent or empty data folder, before the server starts on it).
#include "admin/backup.h"
#include "admin/cli_builder.h"
#include "admin/org_commands.h"

#include <iostream>
#include <memory>

namespace quorvel::admin {

void add_backup_commands(CLI::App* admin, const CliBuilder& cli) {
  auto target = std::make_shared<std::string>();
  auto* backup = cli.command(admin, "backup", "Copy the data folder, server running or not");
  backup->add_option("--to", *target, "New folder for the backup")->required();
  cli.choose(backup, [target, &data_dir = cli.data_dir] {
    if (auto done = backup_data_dir(data_dir, *target); !done.ok()) return fail(done);
    std::cout << "Sauvegarde écrite dans " << *target << ".\n";
    return 0;
  });

  auto source = std::make_shared<std::string>();
  auto* restore =
      cli.command(admin, "restore", "Fill an absent or empty data folder from a backup");
  restore->add_option("--from", *source, "Backup folder")->required();
  cli.choose(restore, [source, &data_dir = cli.data_dir] {
    if (auto done = restore_data_dir(*source, data_dir); !done.ok()) return fail(done);
    std::cout << "Données restaurées dans " << data_dir << ".\n";
    return 0;
  });
}

}  // namespace quorvel::admin
