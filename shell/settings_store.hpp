// The per-user settings store: HKEY_CURRENT_USER\Software\<executable base name>64 with the
// subkeys Custom (the tray menus' look, quiet mode, update reminder, autostart state),
// SelfCert (the certificate pages' state) and Update (the update check switch and the
// update and external-address hosts).
//
// Defaults are written only where a value is missing; the options window's reset buttons
// overwrite. The two key pass phrases of SelfCert are kept protected by the platform's data
// protection for the current user, never in the clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.hpp"
#include "shell/color_text.hpp"
#include "shell/default_hosts.hpp"
#include "shell/look_settings.hpp"
#include "shell/ports.hpp"
#include "shell/program_start.hpp"

namespace vr::shell {

VR_EXCEPTION_CLASS(ERegistryException, Exception);

// The default private-key pass phrase written to SelfCert when it is missing.
extern std::u16string DefaultPrivKeyPassword;

class SettingsStore {
 public:
  SettingsStore(IRegistry& registry, IDataProtection& protection, std::u16string exeBaseName);

  // "Software\<base>64\" + subkey, relative to HKEY_CURRENT_USER.
  std::u16string KeyPath(std::u16string_view subkey) const;

  void WriteCustomDefaults();
  void WriteSelfCertDefaults();
  void WriteDefaultCustomColors();
  void WriteDefaultBarSettings();
  // Reads the look variables; throws ERegistryException for a missing integer or Boolean.
  void LoadCustomSettings();
  // Reads only the look variables the tray menus' owner drawing uses (the item, highlight
  // and separator values of both menus and StyleMenuItems): what a popup reads again after
  // the look was edited. Throws as LoadCustomSettings.
  void LoadTrayMenuLook();
  // WriteCustomDefaults, WriteSelfCertDefaults and LoadCustomSettings in this order, as a
  // configuration load does them, reading each Custom value once.
  void WriteDefaultsAndLoadLook();
  void LoadLeftSeparatorFont();
  void LoadRightSeparatorFont();

  // A colour picked in the options window (named by its text value and integer twin): both look
  // variables take it at once. The pick is not stored; it stands until the next configuration
  // load, or until the stored pair is found changed from what it held at the pick (an edit by
  // hand, taken when the tray look is taken again). Other writes to the key leave it.
  void PickLookColour(std::u16string_view textName, std::u16string_view intName, int32_t colour);
  // Both forms of a colour from the store into their look variables (a pick of it ends): a
  // missing text reads as empty, a text of another type throws ERegistryException; an integer
  // twin that is missing or of another type leaves its variable.
  void LoadLookColour(std::u16string_view textName, std::u16string_view intName);

  void SetQuietMode(bool enable);
  bool IsQuietMode();
  void SetCheckUpdate(bool enable);
  bool IsCheckUpdate();

  // Plain access by the platform's rules: a missing string reads as empty; a missing or
  // mistyped integer throws ERegistryException; Booleans are numbers, non-zero is True.
  std::u16string ReadString(std::u16string_view subkey, std::u16string_view name);
  int32_t ReadInteger(std::u16string_view subkey, std::u16string_view name);
  bool ReadBool(std::u16string_view subkey, std::u16string_view name);
  bool ValueExists(std::u16string_view subkey, std::u16string_view name);
  void WriteString(std::u16string_view subkey, std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view subkey, std::u16string_view name, int32_t value);
  void WriteBool(std::u16string_view subkey, std::u16string_view name, bool value);

  // SelfCert values as the options window reads and writes them; the key pass phrases go
  // through the data protection.
  static bool IsProtectedName(std::u16string_view name);
  std::u16string ReadSelfCertText(std::u16string_view name);
  void WriteSelfCertText(std::u16string_view name, std::u16string_view value);

  // Hosts (and ports) of the update page and the external-address service. The start-up check
  // reads the page over HTTP (UpdatePort, 80 unless set); "Verify Updates" reads it and
  // downloads over HTTPS (UpdateHttpsPort, 443 unless set).
  std::u16string UpdateHost();
  uint16_t UpdatePort();
  uint16_t UpdateHttpsPort();
  std::u16string ExternalIpHost();
  uint16_t ExternalIpPort();
  // The download host of the autostart program and the OpenSSL files (HTTPS, port 443 unless set).
  std::u16string DownloadHost();
  uint16_t DownloadPort();

 private:
  std::u16string ReadProtected(std::u16string_view key, std::u16string_view name);
  bool WriteProtected(std::u16string_view key, std::u16string_view name, std::u16string_view value);
  uint16_t ReadPort(std::u16string_view name, uint16_t def);
  // keepPick: a pick of the colour stands while the stored pair is as it was at the pick.
  void TakeColour(std::u16string_view textName, std::u16string_view intName, bool keepPick);
  void ForgetPicks();

  IRegistry& reg_;
  IDataProtection& protection_;
  std::u16string base_;
};

}  // namespace vr::shell
