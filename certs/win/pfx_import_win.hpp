// PFX import into the local computer's personal certificate store through the
// system's PFX interface (PFXImportCertStore).
#pragma once

#include <string>

#include "certs/self_signed_tab.hpp"

namespace vr::certs::win {

class WinPfxImporter : public IPfxImporter {
 public:
  // The certificates that carry a private key go to the personal store ("MY") of the
  // local computer, the others of the file (its chain) to its intermediate store ("CA").
  TPfxImportResult Import(const std::u16string& file, const std::u16string& password) override;
};

}  // namespace vr::certs::win
