#pragma once
// Restore's installs go through the install engine's helper runs: the same helper, quoting,
// capture and record in the installed-device list.
#include "install/HelperRun.h"
#include "install/backup/Restore.h"
#include "service/RegList.h"

namespace zel {

class THelperRestoreInstaller : public TRestoreInstaller {
 public:
  THelperRestoreInstaller(THelperSet helpers, THelperRunOptions options, TRegListEnv installed)
      : FHelpers(std::move(helpers)), FOptions(std::move(options)),
        FInstalled(std::move(installed)) {}
  void Install(TRestoreItem& item) override;

 private:
  THelperSet FHelpers;
  THelperRunOptions FOptions;
  TRegListEnv FInstalled;
};

}  // namespace zel
