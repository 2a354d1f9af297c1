// The "Self Signed" tab's fields that the options window keeps in SelfCert between windows:
// read when a window is shown, written when it is closed. The two key pass phrases are never
// written here (the store keeps what it holds) and every window starts with them empty.
#pragma once

#include <string>
#include <vector>

#include "certs/self_signed_tab.hpp"
#include "options/network_info.hpp"
#include "shell/ports.hpp"
#include "shell/settings_store.hpp"

namespace vr::options {

// The texts every window starts with: the CA information label and the address field.
inline constexpr std::u16string_view kOwnCALabelAtShow =
    u"CA Information\r\nFirst load the Certificate Authority to create an SSL Certificate.\n\rDo not forget to enter "
    u"its Password.";
inline constexpr std::u16string_view kWebIpAtShow = u"127.0.0.1";

// The empty rows the alternative names' grid has below the stored names.
inline constexpr int kSanSpareRows = 10;

// Showing: the kept fields into form (the grid gets a row per stored alternative name and
// kSanSpareRows more) (nothing when SelfCert cannot be opened; a mistyped
// value or a missing number leaves its field as it is), then the fields every window starts with:
// common name, key pass phrases and CA certificate file empty, the address 127.0.0.1, the
// CA label, the alternative names empty.
void LoadSelfCertFields(shell::IRegistry& registry, shell::SettingsStore& store, certs::TSelfSignedForm& form);

// Closing: the alternative names (CertSANGrid) and the other kept fields from form.
void StoreSelfCertFields(shell::IRegistry& registry, shell::SettingsStore& store, const certs::TSelfSignedForm& form);

// The address list of the local server field, one entry per adapter and family: each adapter's
// IPv4 addresses in adapter order (left out where they read 0.0.0.0, the adapter having none
// assigned yet; an adapter without IPv4 gives an empty entry), then each adapter's IPv6 addresses where it has any, and 127.0.0.1 at the top.
// Nothing is merged: the loopback adapter's 127.0.0.1 shows again in its place. Raises what the
// network raises.
std::vector<std::u16string> WebIpAddresses(const INetworkConfiguration& network);
inline constexpr std::u16string_view kInsertingIncorrectData = u"Inserting incorrect data!";

}  // namespace vr::options
