// The network interfaces of the options window: the adapter snapshot, the texts of its coded
// fields, the rows of the adapter list and of the interface dialog, the traffic cells and the
// dialog's clipboard text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.hpp"

namespace vr::options {

// One adapter of a snapshot. The address lists are name=value lines; for IPv4Address the
// names are the addresses and the values their masks.
struct TAdapter {
  std::u16string Name, Alias, MACAddress;
  uint64_t MaxSpeed = 0;  // bits per second
  uint32_t MTU = 0;
  uint8_t Typ = 0;
  uint8_t AdminStatus = 0;
  uint8_t OperStatus = 0;
  bool DHCPEnabled = false;
  std::vector<std::u16string> IPv4Address, IPv6Address, Gateways_v4, Gateways_v6, DHCPServers_v4, DHCPServers_v6,
      PrimaryWINS_v4, PrimaryWINS_v6, DNSServers_v4, DNSServers_v6;
  std::u16string DNSSuffix;
  uint32_t IntfIdx = 0;
};

// The network configuration: a snapshot of the adapters, the best route's interface and the
// live traffic counters.
class INetworkConfiguration {
 public:
  virtual ~INetworkConfiguration() = default;
  // Takes a new snapshot.
  virtual void RefreshData() = 0;
  virtual int AdapterCount() const = 0;
  // A copy of the adapter as of the last snapshot.
  virtual TAdapter Adapter(int index) const = 0;
  // Interface index of the route to the internet; nullopt when there is none.
  virtual std::optional<uint32_t> BestInterfaceIndex() const = 0;
  // Received and sent bytes of an interface; false when it cannot be read.
  virtual bool TrafficCounters(uint32_t intfIdx, uint64_t& received, uint64_t& sent) const = 0;
};

std::u16string AdapterTypeText(uint8_t typ);
std::u16string OperStatusText(uint8_t status);
std::u16string AdminStatusText(uint8_t status);

// The platform's interface values in the terms of the adapter record: the IANA interface type,
// the interface's operational status (1 up ... 7 lower layer down) and an on-link prefix length.
uint8_t AdapterTypeFromIfType(uint32_t ifType);
uint8_t OperStatusFromIfOperStatus(uint32_t ifOperStatus);
std::u16string PrefixLengthToMask(uint32_t prefixLength);
// "00-11-22-33-44-55".
std::u16string MacAddressText(const uint8_t* bytes, size_t length);

// "1.50 KB", "1.00 GB", ... with decimalSeparator between the units and the two decimals.
std::u16string ByteText(uint64_t count, char16_t decimalSeparator = u'.');

// A list as comma text: entries holding a blank, comma or double quote are put in double quotes
// (inner quotes doubled).
std::u16string CommaText(const std::vector<std::u16string>& lines);

// One row of the adapter list: the caption and its eleven sub-items.
struct AdapterRow {
  std::u16string caption;
  std::vector<std::u16string> subItems;  // Download, Upload, IPv4, IPv6, Mask, MAC, Type, Operational,
                                         // Admin, Speed, MTU
  bool bestRoute = false;                // image 0, drawn bold
};

struct ListColumn {
  const char16_t* caption;
  int width;
  bool right;
};
const std::vector<ListColumn>& AdapterListColumns();

// DisplayData: the rows of the list from the snapshot.
std::vector<AdapterRow> BuildAdapterRows(const INetworkConfiguration& nc);

// Timer2Timer: refreshes the two traffic cells of each connected adapter's row.
void UpdateTrafficCells(const INetworkConfiguration& nc, std::vector<AdapterRow>& rows,
                        char16_t decimalSeparator = u'.');

// The interface dialog's 21 rows (Property, Value).
struct PropertyRow {
  std::u16string property;
  std::u16string value;
  std::u16string ClipboardLine() const { return property + u" : " + value; }
};
std::vector<PropertyRow> BuildInterfaceRows(const TAdapter& a);
// The clipboard text: the lines separated by LF CR (in this order), none after the last.
std::u16string InterfaceClipboardText(const std::vector<PropertyRow>& rows);

// What the clipboard copy needs from the platform.
class IIntfClipboard {
 public:
  virtual ~IIntfClipboard() = default;
  // Puts the text on the clipboard: nothing when it is there, else the step that failed.
  virtual ClipboardResult PutText(const std::u16string& text) = 0;
  virtual void ShowPlain(const std::u16string& text) = 0;
  virtual void ShowInformation(const std::u16string& text) = 0;
};
// CopyClipBoardClick: the success text only after a copy that happened; a failure is shown
// plainly with the step that failed and the system's text of the error.
void CopyInterfaceRows(IIntfClipboard& clip, const std::vector<PropertyRow>& rows);

// The interface dialog's data: a new snapshot each time it becomes visible; showing it again
// while visible keeps the adapter it was opened for.
class TIntfDialogModel {
 public:
  explicit TIntfDialogModel(std::function<std::unique_ptr<INetworkConfiguration>()> makeConfiguration)
      : make_(std::move(makeConfiguration)) {}
  // Called when the list is double-clicked with the selected index (or none). True when the
  // dialog must be shown (or brought forward).
  bool Show(std::optional<int> selectedIndex);
  void Close() { visible_ = false; }
  bool Visible() const { return visible_; }
  const std::vector<PropertyRow>& Rows() const { return rows_; }

 private:
  std::function<std::unique_ptr<INetworkConfiguration>()> make_;
  bool visible_ = false;
  std::vector<PropertyRow> rows_;
};

// A fresh snapshot seen in the row order of the adapter list: adapter i is the one whose
// interface index is rowIndexes[i] (the list's row i), found by interface index and not by its
// place in the fresh snapshot; an adapter that went away reads as an empty record.
class RowAlignedConfiguration : public INetworkConfiguration {
 public:
  RowAlignedConfiguration(std::unique_ptr<INetworkConfiguration> fresh, std::vector<uint32_t> rowIndexes)
      : fresh_(std::move(fresh)), rows_(std::move(rowIndexes)) {}
  void RefreshData() override { fresh_->RefreshData(); }
  int AdapterCount() const override { return static_cast<int>(rows_.size()); }
  TAdapter Adapter(int index) const override;
  std::optional<uint32_t> BestInterfaceIndex() const override { return fresh_->BestInterfaceIndex(); }
  bool TrafficCounters(uint32_t intfIdx, uint64_t& received, uint64_t& sent) const override {
    return fresh_->TrafficCounters(intfIdx, received, sent);
  }

 private:
  std::unique_ptr<INetworkConfiguration> fresh_;
  std::vector<uint32_t> rows_;
};

// The interface indexes of a snapshot's adapters in order.
std::vector<uint32_t> InterfaceIndexes(const INetworkConfiguration& nc);

// True when two snapshots show the same adapters with the same addresses and states (what the
// adapter list shows apart from the traffic cells): the poll that stands in for change events
// where the system never sends them.
bool SameAdapterList(const INetworkConfiguration& a, const INetworkConfiguration& b);

// The program-wide index of the adapter chosen in the list.
extern int SelectedAdapterIndex;

}  // namespace vr::options
