/*
 * Checks the decoder and the report together by comparing whole report texts, and the decoder
 * alone field by field. Bytes come from RecordBuilder, from fixture files or from a raw vector,
 * and most pass through Report, which decodes and then formats them. The expected texts show the
 * format: temperatures and voltages are stored in hundredths and printed with two decimals, fans
 * are whole numbers, and a group with a count of zero has no line.
 */
#include "sensordump/sensor_record.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sensordump/record_builder.hpp"

using namespace vr::sensordump;
using vr::sensordump::testing::RecordBuilder;

namespace {

std::string Report(const std::vector<std::uint8_t>& bytes) {
  auto record = DecodeSensorRecord(bytes);
  // Can't be mistaken for a report, since those begin with "Version: ".
  if (!record) return "<not decoded>";
  return FormatSensorReport(*record);
}

std::vector<std::uint8_t> Fixture(const char* name) {
  // Binary mode keeps the bytes as they are on platforms that translate line ends.
  std::ifstream in(std::string(VR_FIXTURES) + "/sensordump/" + name, std::ios::binary);
  // An unopened file yields an empty vector, which Report turns into "<not decoded>". That is just
  // what short.bin expects, so only this check would reveal that file as missing.
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a long value line: Joined("Fans:", 3, 10) gives "Fans: 0 10 20".
std::string Joined(const char* prefix, int count, int step) {
  std::string s = prefix;
  for (int i = 0; i < count; ++i) s += " " + std::to_string(i * step);
  return s;
}

struct ReportCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the record.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class SensorReport : public ::testing::TestWithParam<ReportCase> {};

// Exact comparison also catches fields a case leaves unset: with filler 0x7F, unset flags read as
// 0x7F7F and print as 32639.
TEST_P(SensorReport, PrintsExactly) { EXPECT_EQ(Report(GetParam().bytes), GetParam().expected); }

// Unused value slots and the unread bytes 4..11 are filled with junk (0x7F) in the
// builder cases, so anything read past a count or from the wrong offset shows.
INSTANTIATE_TEST_SUITE_P(
    Records, SensorReport,
    ::testing::Values(
        ReportCase{"Example",
                   RecordBuilder(kRecordSize, 0x7F)
                       .Version(1)
                       .Flags(0)
                       .Temperatures({4250, 3875, 5000})
                       .Fans({1200, 0})
                       .Counts(3, 2, 0)
                       .Bytes(),
                   "Version: 1\nFlags: 0\nTemperatures: 42.50 38.75 50.00\nFans: 1200 0\n"},
        ReportCase{"AllCountsZero", RecordBuilder(kRecordSize, 0x7F).Version(7).Flags(9).Counts(0, 0, 0).Bytes(),
                   "Version: 7\nFlags: 9\n"},
        ReportCase{"NegativeAndExtremeValues",
                   RecordBuilder(kRecordSize, 0x7F)
                       .Version(1)
                       .Temperatures({-150, -1, 0, 1, -2147483647 - 1, 2147483647})
                       .Fans({-1, 2147483647})
                       .Voltages({-5, 1205, 330})
                       .Bytes(),
                   "Version: 1\nFlags: 32639\n"
                   "Temperatures: -1.50 -0.01 0.00 0.01 -21474836.48 21474836.47\n"
                   "Fans: -1 2147483647\nVoltages: -0.05 12.05 3.30\n"},
        ReportCase{"VoltagesOnly", RecordBuilder().Version(2).Flags(1).Voltages({1200, 500}).Bytes(),
                   "Version: 2\nFlags: 1\nVoltages: 12.00 5.00\n"},
        ReportCase{"WidestVersionAndFlags", RecordBuilder().Version(65535).Flags(65535).Bytes(),
                   "Version: 65535\nFlags: 65535\n"},
        ReportCase{"ExactlyThirtyTwoValues",
                   [] {
                     RecordBuilder b;
                     // Fills every slot, so the limit of 32 is met exactly; the last value is 310.
                     for (int i = 0; i < 32; ++i) b.I32(kFansOffset + 4 * i, i * 10);
                     return b.Counts(0, 32, 0).Bytes();
                   }(),
                   "Version: 0\nFlags: 0\n" + Joined("Fans:", 32, 10) + "\n"},
        ReportCase{"CountAboveThirtyTwoPrintsThirtyTwo",
                   [] {
                     // The filler makes an overrun visible: an unwritten slot would print as
                     // 0x7F7F7F7F, which is 2139062143.
                     RecordBuilder b(kRecordSize, 0x7F);
                     for (int i = 0; i < 32; ++i) b.I32(kFansOffset + 4 * i, i * 100);
                     return b.Version(1).Flags(0).Counts(0, 40, 0).Bytes();
                   }(),
                   "Version: 1\nFlags: 0\n" + Joined("Fans:", 32, 100) + "\n"},
        ReportCase{"LargestCountsStopAtTheRecordsEnd",
                   [] {
                     RecordBuilder b(kRecordSize);
                     for (int i = 0; i < 32; ++i) {
                       b.I32(kTemperaturesOffset + 4 * i, i * 100);
                       b.I32(kFansOffset + 4 * i, i);
                       b.I32(kVoltagesOffset + 4 * i, i * 100);
                     }
                     // 65535 is the largest count 16 bits can hold. All three groups must still
                     // stop at 32 values, or the last would be read past the record's end.
                     return b.Counts(65535, 65535, 65535).Bytes();
                   }(),
                   [] {
                     std::string t = "Temperatures:", f = "Fans:", v = "Voltages:";
                     for (int i = 0; i < 32; ++i) {
                       // Slot i holds i * 100 hundredths, so slot 3 stores 300 and prints "3.00",
                       // while the fan in the same slot prints "3".
                       t += " " + std::to_string(i) + ".00";
                       f += " " + std::to_string(i);
                       v += " " + std::to_string(i) + ".00";
                     }
                     return "Version: 0\nFlags: 0\n" + t + "\n" + f + "\n" + v + "\n";
                   }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SensorRecordDecode, ReadsLittleEndianFieldsAtTheirOffsets) {
  // Distinct bytes in every field: a wrong offset, byte order or padding shows.
  RecordBuilder b;
  // Stored as 02 01 at offset 0; read in the wrong order, the version would be 513 instead of 258.
  // The counts are far above 32 and must come back unchanged, as the decoder doesn't limit them;
  // the report does.
  b.U16(0, 0x0102).U16(2, 0x0304).Counts(0x0506, 0x0708, 0x090A);
  // The first and last slots pin both ends of each array; slot 31 begins 124 bytes after the
  // start. The negative value is stored as BB CC DD EE, so its sign must survive reassembly.
  b.I32(kTemperaturesOffset, 0x11223344).I32(kTemperaturesOffset + 31 * 4, -0x11223345);
  b.I32(kFansOffset, 0x21222324).I32(kFansOffset + 31 * 4, 0x25262728);
  b.I32(kVoltagesOffset, 0x31323334).I32(kVoltagesOffset + 31 * 4, -2);
  const auto r = DecodeSensorRecord(b.Bytes());
  // ASSERT ends the test here, before an empty result is dereferenced.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, 0x0102);
  EXPECT_EQ(r->flags, 0x0304);
  EXPECT_EQ(r->temperatureCount, 0x0506);
  EXPECT_EQ(r->fanCount, 0x0708);
  EXPECT_EQ(r->voltageCount, 0x090A);
  EXPECT_EQ(r->temperatures[0], 0x11223344);
  EXPECT_EQ(r->temperatures[31], -0x11223345);
  EXPECT_EQ(r->fans[0], 0x21222324);
  EXPECT_EQ(r->fans[31], 0x25262728);
  EXPECT_EQ(r->voltages[0], 0x31323334);
  EXPECT_EQ(r->voltages[31], -2);
  // Raw bytes, not via the builder: 18..21 hold the first temperature.
  std::vector<std::uint8_t> raw(kRecordSize, 0);
  // Little-endian 18 FC FF FF is 0xFFFFFC18, or -1000. Writing it by hand keeps an error shared by
  // builder and decoder from cancelling out.
  raw[18] = 0x18;
  raw[19] = 0xFC;
  raw[20] = 0xFF;
  raw[21] = 0xFF;  // -1000
  EXPECT_EQ(DecodeSensorRecord(raw)->temperatures[0], -1000);
}

TEST(SensorRecordDecode, NeedsTheWholeRecordAndIgnoresWhatFollows) {
  // One byte short is already refused; there is no partial decoding.
  const std::vector<std::uint8_t> shortRecord(kRecordSize - 1, 0);
  EXPECT_FALSE(DecodeSensorRecord(shortRecord));
  EXPECT_FALSE(DecodeSensorRecord({}));
  // The extra 0xEE bytes after the record must affect neither decoding nor the report.
  RecordBuilder longer(4096, 0xEE);
  longer.Version(3).Flags(4).Counts(0, 0, 0);
  EXPECT_EQ(Report(longer.Bytes()), "Version: 3\nFlags: 4\n");
}

// The fuzz seeds are real records: their reports are the ones the cases above expect.
TEST(SensorRecordFixtures, SeedsDecodeToTheirReports) {
  EXPECT_EQ(Report(Fixture("example.bin")),
            "Version: 1\nFlags: 0\nTemperatures: 42.50 38.75 50.00\nFans: 1200 0\n");
  EXPECT_EQ(Report(Fixture("zero_counts.bin")), "Version: 2\nFlags: 3\n");
  // Covers two traps of printing hundredths: -1 has a whole part of 0 yet must keep its sign as
  // "-0.01", and -2147483648 has no positive counterpart in 32 bits.
  EXPECT_EQ(Report(Fixture("negative.bin")),
            "Version: 1\nFlags: 1\nTemperatures: -1.50 -0.01 -21474836.48 21474836.47\nFans: -1\n"
            "Voltages: -0.05 12.05\n");
  // The stored count is 40, but 32 values are printed.
  EXPECT_EQ(Report(Fixture("count40.bin")), "Version: 1\nFlags: 0\n" + Joined("Fans:", 32, 100) + "\n");
  EXPECT_EQ(Report(Fixture("short.bin")), "<not decoded>");
}

}  // namespace
