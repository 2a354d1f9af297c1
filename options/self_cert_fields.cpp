#include "options/self_cert_fields.hpp"

#include <algorithm>
#include <vector>

#include "options/options_form.hpp"
#include "platform/exceptions.hpp"
#include "shell/name_value_lists.hpp"

namespace vr::options {

namespace {

constexpr std::u16string_view kKey = u"SelfCert";

// The kept text fields, by value name.
struct TextField {
  std::u16string_view name;
  std::u16string certs::TSelfSignedForm::*field;
};
constexpr TextField kTexts[] = {
    {u"CAPkeyFile_Text", &certs::TSelfSignedForm::CAPkeyFile},
    {u"CertAddress_Text", &certs::TSelfSignedForm::Address},
    {u"CertContactEmail_Text", &certs::TSelfSignedForm::ContactEmail},
    {u"CertCountry_Text", &certs::TSelfSignedForm::Country},
    {u"CertLocality_Text", &certs::TSelfSignedForm::Locality},
    {u"CertOrganization_Text", &certs::TSelfSignedForm::Organization},
    {u"CertOrganizationalUnit_Text", &certs::TSelfSignedForm::OrganizationalUnit},
    {u"CertState_Text", &certs::TSelfSignedForm::State},
    {u"CertValidity_Text", &certs::TSelfSignedForm::Validity},
};
// Read when shown, then emptied or reset for every window; written when closed.
constexpr TextField kTextsResetAtShow[] = {
    {u"CACertFile_Text", &certs::TSelfSignedForm::CACertFile},
    {u"CertCommonName_Text", &certs::TSelfSignedForm::CommonName},
    {u"OAuthWebIP_Text", &certs::TSelfSignedForm::OAuthWebIP},
};
struct NumberField {
  std::u16string_view name;
  int certs::TSelfSignedForm::*field;
};
constexpr NumberField kNumbers[] = {
    {u"CertSerNumType_ItemIndex", &certs::TSelfSignedForm::SerNumType},
    {u"CertSignDigestType_ItemIndex", &certs::TSelfSignedForm::SignDigest},
    {u"PrivKeyCipher_ItemIndex", &certs::TSelfSignedForm::PrivKeyCipher},
    {u"PrivKeyType_ItemIndex", &certs::TSelfSignedForm::PrivKeyType},
};

}  // namespace

void LoadSelfCertFields(shell::IRegistry& registry, shell::SettingsStore& store, certs::TSelfSignedForm& form) {
  if (registry.OpenKey(store.KeyPath(kKey))) {
    // A mistyped value (or a missing number) leaves its field as it is: one bad value does
    // not keep the window from opening.
    for (const auto& t : kTexts) {
      try {
        form.*t.field = store.ReadString(kKey, t.name);
      } catch (const Exception&) {
      }
    }
    for (const auto& n : kNumbers) {
      try {
        form.*n.field = store.ReadInteger(kKey, n.name);
      } catch (const Exception&) {
      }
    }
    // The alternative names' grid: a row for each stored name and ten more (emptied below).
    try {
      form.SanRows.assign(static_cast<size_t>(CertSanGridEntryCount(store.ReadString(kKey, u"CertSANGrid"))) +
                              kSanSpareRows,
                          certs::TSanRow{});
    } catch (const Exception&) {
    }
  }
  // What every window starts with. (The common name, the CA certificate file and the two pass
  // phrases read here would be emptied at once: they are not read.)
  form.CommonName.clear();
  form.PrivKeyPassword.clear();
  form.CACertFile.clear();
  form.CAPkeyPw.clear();
  form.OAuthWebIP = kWebIpAtShow;
  form.LabelOwnCA = kOwnCALabelAtShow;
  for (auto& row : form.SanRows) row = certs::TSanRow{};
}

void StoreSelfCertFields(shell::IRegistry& registry, shell::SettingsStore& store, const certs::TSelfSignedForm& form) {
  if (!registry.OpenKey(store.KeyPath(kKey))) return;
  std::vector<std::u16string> names;
  for (const auto& row : form.SanRows) names.push_back(row.Name);
  store.WriteString(kKey, u"CertSANGrid", CertSanGridText(names));
  for (const auto& t : kTextsResetAtShow) store.WriteString(kKey, t.name, form.*t.field);
  for (const auto& t : kTexts) store.WriteString(kKey, t.name, form.*t.field);
  for (const auto& n : kNumbers) store.WriteInteger(kKey, n.name, form.*n.field);
}

std::vector<std::u16string> WebIpAddresses(const INetworkConfiguration& network) {
  std::vector<std::u16string> out;
  const int count = network.AdapterCount();
  for (int i = 0; i < count; ++i) {
    std::u16string v4 = shell::JoinNames(network.Adapter(i).IPv4Address);
    if (v4 != u"0.0.0.0") out.push_back(std::move(v4));
  }
  for (int i = 0; i < count; ++i) {
    std::u16string v6 = CommaText(network.Adapter(i).IPv6Address);
    if (!v6.empty()) out.push_back(std::move(v6));
  }
  out.insert(out.begin(), std::u16string(kWebIpAtShow));
  return out;
}

}  // namespace vr::options
