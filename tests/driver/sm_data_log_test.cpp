// CSV data log: file name, time stamp, value forms, the 190 columns, the 120 s window and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SMCsvLine.h"
#include "SMCycle.h"
#include "SMDataLog.h"
#include "driver_test_support.h"
#include "sm_itg_fresh.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// Builds a broken-down local time with tm_year counted from 1900 and tm_mon from zero, so
// LocalTime(2026, 3, 7, 9, 5, 2) stores tm_year 126 and tm_mon 2; every other field, tm_isdst
// included, stays zero.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Turns a wall-clock second into local time and asks LogFileNameDated for the name under
// SM_LogFilePrefix. Tests call this for the seconds read just before and just after the code under
// test, because the clock may cross a second boundary in between.
std::string NameAt(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return LogFileNameDated(SM_LogFilePrefix, local);
}

// Digits, a point and exactly six digits.
bool IsFixedMicroseconds(const std::string& text) {
  // A point is required, with at least one digit before it and exactly six after it: "12.345678"
  // passes, while "12.34567", ".123456" and "12" fail.
  const std::size_t point = text.find('.');
  const auto digits = [](const std::string& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return point != std::string::npos && digits(text.substr(0, point)) && text.size() - point - 1 == 6 &&
         digits(text.substr(point + 1));
}

// Formats one value through a fresh line, so the result keeps the comma that AddReal appends after
// every value.
std::string RealText(double value) {
  SMCsvLine line;
  line.AddReal(value);
  return std::string(line.Text());
}

// This is the reference form produced by the C library; %g output of any double fits well within
// 64 characters.
std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Passes every message of the objects to logSMData in the order it takes them, so each call
// appends exactly one line to the log file the objects hold.
void WriteLine(SMMainObjects& o) {
  logSMData(&o.SMLogFile, &o.sm_Decision4SM, &o.sm_VED4DPC, &o.sm_ObjectTrim, &o.sm_LaneInfo, &o.sm_LeftLine,
            &o.sm_LeftRoadEdge, &o.sm_ODDInfo, &o.sm_RMEgoLftLnegeometry, &o.sm_RMEgoRgtLnegeometry,
            &o.sm_RMRdEdgeLftgeometry, &o.sm_RMRdEdgeRgtgeometry, &o.sm_RMSMMessage, &o.sm_RightLine,
            &o.sm_RightRoadEdge, &o.provide);
}

// Ports that deliver nothing and count the hand-overs.
struct IdlePorts {
  void ReadAll(SMMainObjects&) {}
  // Each decision that runSMCycle hands over is counted, so a test can check that a cycle ran even
  // though the log could not be opened.
  void HandOver(const dpc::SM4Decision&) { ++handOvers; }
  int handOvers = 0;
};

TEST(SmLogFileNameTest, NameCarriesTheLocalTimeWithoutLeadingZeros) {
  struct Case {
    std::tm time;
    const char* expected;
  };
  // The name holds no zero padding: 9:05:02 on 7 March appears as _3_7_9_5_2, and midnight appears
  // as _0_0_0.
  const Case cases[] = {
      {LocalTime(2026, 3, 7, 9, 5, 2), "SMLogFile_2026_3_7_9_5_2.csv"},
      {LocalTime(2026, 12, 31, 23, 59, 59), "SMLogFile_2026_12_31_23_59_59.csv"},
      {LocalTime(2000, 1, 1, 0, 0, 0), "SMLogFile_2000_1_1_0_0_0.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(LogFileNameDated("SMLogFile", c.time), c.expected);
  }
}

TEST(SmLogFileNameTest, NameWithoutTimeUsesTheCurrentLocalTime) {
  const std::time_t before = std::time(nullptr);
  const std::string sut = LogFileNameDated("SMLogFile");
  const std::time_t after = std::time(nullptr);

  // The name is read between two clock readings, so matching either reading covers a tick to the
  // next second.
  EXPECT_TRUE(sut == NameAt(before) || sut == NameAt(after)) << sut;
}

TEST(SmTimeStampTest, ReadingBecomesSecondsWithTheirFraction) {
  // Adding 250 ms to a whole second gives a fraction of .25, which a double holds exactly at this
  // size, so the checks can use exact equality.
  const system_clock::time_point t{std::chrono::seconds(1765612345)};
  EXPECT_EQ(getCurrentTimeStamp(t + std::chrono::milliseconds(250)), 1765612345.25);
  EXPECT_EQ(getCurrentTimeStamp(t), 1765612345.0);
  EXPECT_EQ(getCurrentTimeStamp(system_clock::time_point{} + std::chrono::microseconds(123456)), 0.123456);
}

TEST(SmTimeStampTest, CurrentTimeStampFollowsTheWallClock) {
  const double before = getCurrentTimeStamp(system_clock::now());
  // Only the order is checked: without an argument, the time stamp reads system_clock, so it must
  // fall between the two explicit readings.
  const double sut = getCurrentTimeStamp();
  const double after = getCurrentTimeStamp(system_clock::now());
  EXPECT_LE(before, sut);
  EXPECT_LE(sut, after);
}

TEST(SmCsvLineTest, RealsHaveTheFormOfPercentG) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* expected;
  };
  // The cases follow %g with six significant digits: 123456 stays fixed but 1234567 becomes
  // 1.23457e+06, and 0.0001 stays fixed but 1e-5 switches to exponent form. A widened float 1.2
  // rounds back to "1.2". A time stamp written as a real loses its fraction ("1.76561e+09"), which
  // is why AddTimeStamp exists.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {120.0, "120"},
      {0.25, "0.25"},
      {1.5e6, "1.5e+06"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {123456.0, "123456"},
      {1234567.0, "1.23457e+06"},
      {static_cast<double>(1.2F), "1.2"},
      {1765612345.123456, "1.76561e+09"},
      {nan, "nan"},
      {-nan, "-nan"},
      {inf, "inf"},
      {-inf, "-inf"},
      {4.9e-324, "4.94066e-324"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RealText(c.value), std::string(c.expected) + ",");
    // Each case is also compared with snprintf's own %g, so the expected texts cannot drift from
    // the C library's output.
    EXPECT_EQ(RealText(c.value), Printf("%g", c.value) + ",");
  }
}

TEST(SmCsvLineTest, RealsMatchPercentGOverAWideRange) {
  // The fixed seed repeats the same 20000 draws on every run. ldexp scales by powers of two, so
  // the values span roughly 1e-97 to 1e93. The second value per draw passes through float to cover
  // logged float fields.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-320, 308);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::ldexp(mantissa(random), exponent(random));
    const double widenedFloat = static_cast<double>(static_cast<float>(mantissa(random) * 1000.0));
    for (const double v : {value, widenedFloat}) {
      // ASSERT stops at the first mismatch, so a systematic difference reports one value instead
      // of thousands.
      ASSERT_EQ(RealText(v), Printf("%g", v) + ",") << v;
    }
  }
}

TEST(SmCsvLineTest, IntegersFlagsTimeStampAndLineEnd) {
  SMCsvLine sut;
  sut.AddTimeStamp(1765612345.123456);
  sut.AddTimeStamp(1765612345.0);
  sut.AddInteger(0);
  sut.AddInteger(10);
  sut.AddInteger(255);
  sut.AddInteger(4294967295U);
  sut.AddFlag(true);
  sut.AddFlag(false);
  sut.End();
  // Time stamps always carry six fraction digits, even .000000 for a whole second. Integers appear
  // in full up to 4294967295, flags appear as 1 and 0, and End adds the newline after the trailing
  // comma.
  EXPECT_EQ(sut.Text(), "1765612345.123456,1765612345.000000,0,10,255,4294967295,1,0,\n");
}

TEST(SmCsvLineTest, FullBufferDropsWholeValues) {
  SMCsvLine sut;
  const std::string value = "-1.23456e-300,";
  // kCapacity values are added, which is more than can ever fit. Each value takes 14 characters,
  // so the text must hold exactly kCapacity / 14 whole copies (integer division) and end on a
  // complete value, never a cut one.
  for (std::size_t i = 0; i < SMCsvLine::kCapacity; ++i) sut.AddReal(-1.23456e-300);

  const std::size_t fitting = SMCsvLine::kCapacity / value.size();
  EXPECT_EQ(sut.Text().size(), fitting * value.size());
  EXPECT_EQ(sut.Text().substr(sut.Text().size() - value.size()), value);
}

class SmDataLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SM_Itg_U and the other model records are shared globals, so they are reset before each test
    // to keep values set by one test from reaching the next.
    ResetSmItgForTest();
    file = dir / "log.csv";
    ASSERT_TRUE(objects.SMLogFile.create(file.string()));
    ASSERT_TRUE(objects.SMLogFile.is_open());
  }

  TempDir dir;
  fs::path file;
  SMMainObjects objects;
};

TEST_F(SmDataLogTest, EveryFieldLandsInItsColumn) {
  // The map keys are column numbers counted from 1. They cover columns 2 to 190, because column 1
  // is the time stamp.
  const std::map<int, std::string> expected = FillEveryColumn(objects);
  ASSERT_EQ(expected.size(), 189U);
  const double before = getCurrentTimeStamp();

  WriteLine(objects);

  const double after = getCurrentTimeStamp();
  const std::string text = ReadFile(file);
  // Every value, including the last, ends with a comma, so 190 columns give 190 commas before the
  // single newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 190);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> columns = SplitColumns(SplitLines(text).at(0));
  ASSERT_EQ(columns.size(), 190U);
  EXPECT_TRUE(IsFixedMicroseconds(columns[0])) << columns[0];
  // The stamp is written with six fraction digits and may round either way, so the lower bound is
  // floored to microseconds and the upper bound allows one microsecond more.
  EXPECT_GE(std::stod(columns[0]), std::floor(before * 1e6) / 1e6);
  EXPECT_LE(std::stod(columns[0]), after + 1e-6);
  for (const auto& [column, text] : expected) {
    SCOPED_TRACE(column);
    EXPECT_EQ(columns[column - 1], text);
  }
}

// Named fields, so that the columns do not rest on field order alone: the first and last column of
// each message, and the object message's length, which has none.
TEST_F(SmDataLogTest, FirstAndLastFieldOfEachMessageStandInTheirColumns) {
  struct Case {
    const char* field;
    std::function<void(SMMainObjects&)> set;
    // The object message's size_length is set but expected in no column, so all 189 value columns
    // must read "0" for that case.
    int column;  // 0: in no column
    const char* text;
  };
  const std::vector<Case> cases = {
      {"ba_elk_tgt_id", [](SMMainObjects& o) { o.sm_Decision4SM.ba_elk_tgt_id = 4000000000U; }, 54, "4000000000"},
      {"ba_drcn_ind_req", [](SMMainObjects& o) { o.sm_Decision4SM.ba_drcn_ind_req = 200; }, 67, "200"},
      {"LongitudinalVelocity", [](SMMainObjects& o) { o.sm_VED4DPC.LongitudinalVelocity = 1.5F; }, 68, "1.5"},
      {"Yawrate", [](SMMainObjects& o) { o.sm_VED4DPC.Yawrate = -0.25F; }, 73, "-0.25"},
      {"object_id", [](SMMainObjects& o) { o.sm_ObjectTrim.object_id = 77; }, 74, "77"},
      {"size_width", [](SMMainObjects& o) { o.sm_ObjectTrim.size_width = 2.5F; }, 86, "2.5"},
      {"size_length", [](SMMainObjects& o) { o.sm_ObjectTrim.size_length = 4.5F; }, 0, "4.5"},
      {"lane_id", [](SMMainObjects& o) { o.sm_LaneInfo.lane_id = 3; }, 87, "3"},
      {"lane_type", [](SMMainObjects& o) { o.sm_LaneInfo.lane_type = 9; }, 93, "9"},
      {"rm_egolftlne_id", [](SMMainObjects& o) { o.sm_LeftLine.rm_egolftlne_id = 11; }, 94, "11"},
      {"rm_lftlnesnsrsource", [](SMMainObjects& o) { o.sm_LeftLine.rm_lftlnesnsrsource = 12; }, 98, "12"},
      {"rm_rdedgelft_id", [](SMMainObjects& o) { o.sm_LeftRoadEdge.rm_rdedgelft_id = 13; }, 99, "13"},
      {"rm_lftrdedgesnsrsource", [](SMMainObjects& o) { o.sm_LeftRoadEdge.rm_lftrdedgesnsrsource = 14; }, 101, "14"},
      {"valid", [](SMMainObjects& o) { o.sm_ODDInfo.valid = true; }, 102, "1"},
      {"end_offset", [](SMMainObjects& o) { o.sm_ODDInfo.end_offset = 0.125; }, 107, "0.125"},
      {"c0_llne", [](SMMainObjects& o) { o.sm_RMEgoLftLnegeometry.c0_llne = 1.75F; }, 108, "1.75"},
      {"valid_llne", [](SMMainObjects& o) { o.sm_RMEgoLftLnegeometry.valid_llne = true; }, 115, "1"},
      {"c0_rlne", [](SMMainObjects& o) { o.sm_RMEgoRgtLnegeometry.c0_rlne = 2.75F; }, 116, "2.75"},
      {"valid_rlne", [](SMMainObjects& o) { o.sm_RMEgoRgtLnegeometry.valid_rlne = true; }, 123, "1"},
      {"c0_lrdedge", [](SMMainObjects& o) { o.sm_RMRdEdgeLftgeometry.c0_lrdedge = 3.75F; }, 124, "3.75"},
      {"valid_lrdedge", [](SMMainObjects& o) { o.sm_RMRdEdgeLftgeometry.valid_lrdedge = true; }, 131, "1"},
      {"c0_rrdedge", [](SMMainObjects& o) { o.sm_RMRdEdgeRgtgeometry.c0_rrdedge = 4.75F; }, 132, "4.75"},
      {"valid_rrdedge", [](SMMainObjects& o) { o.sm_RMRdEdgeRgtgeometry.valid_rrdedge = true; }, 139, "1"},
      {"rm_lne_crss", [](SMMainObjects& o) { o.sm_RMSMMessage.rm_lne_crss = 21; }, 140, "21"},
      {"inavlts", [](SMMainObjects& o) { o.sm_RMSMMessage.inavlts = 22; }, 157, "22"},
      {"rm_egorgtlne_id", [](SMMainObjects& o) { o.sm_RightLine.rm_egorgtlne_id = 23; }, 158, "23"},
      {"rm_rgtlnesnsrsource", [](SMMainObjects& o) { o.sm_RightLine.rm_rgtlnesnsrsource = 24; }, 162, "24"},
      {"rm_rdedgergt_id", [](SMMainObjects& o) { o.sm_RightRoadEdge.rm_rdedgergt_id = 25; }, 163, "25"},
      {"rm_rgtrdedgesnsrsource", [](SMMainObjects& o) { o.sm_RightRoadEdge.rm_rgtrdedgesnsrsource = 26; }, 165, "26"},
      {"sm_lfcmfrtavlbhvr", [](SMMainObjects& o) { o.provide.sm_lfcmfrtavlbhvr = 27; }, 166, "27"},
      {"sm_controlwaypoint_offset02", [](SMMainObjects& o) { o.provide.sm_controlwaypoint_offset02 = 5.5F; }, 190,
       "5.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case uses fresh default objects and its own file named after the field, so only the one
    // field set can make a column differ from "0".
    const auto sut = std::make_unique<SMMainObjects>();
    c.set(*sut);
    const std::string path = (dir / (std::string(c.field) + ".csv")).string();
    ASSERT_TRUE(sut->SMLogFile.create(path));

    WriteLine(*sut);

    sut->SMLogFile.close();
    const std::vector<std::string> columns = SplitColumns(SplitLines(ReadFile(path)).at(0));
    ASSERT_EQ(columns.size(), 190U);
    for (int column = 2; column <= 190; ++column) {
      EXPECT_EQ(columns[column - 1], column == c.column ? c.text : "0") << "column " << column;
    }
  }
}

TEST_F(SmDataLogTest, DefaultLineHas190ValuesAllZeroButTheTimeStamp) {
  // Two calls append two lines. With default objects and reset model inputs, every column but the
  // time stamp is "0".
  WriteLine(objects);
  WriteLine(objects);

  const std::vector<std::string> lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), 2U);
  for (const std::string& line : lines) {
    const std::vector<std::string> columns = SplitColumns(line);
    ASSERT_EQ(columns.size(), 190U);
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 1, columns.end()), std::vector<std::string>(189, "0"));
  }
}

TEST_F(SmDataLogTest, SpecialValuesAreWrittenAsPercentGWritesThem) {
  SM_Itg_U.ORVIK_Checksum_in = -std::numeric_limits<double>::quiet_NaN();
  SM_Itg_U.IndctDrct_In = std::numeric_limits<double>::infinity();
  SM_Itg_U.VCU_Ready_In = 255;
  objects.sm_VED4DPC.LongitudinalVelocity = -std::numeric_limits<float>::infinity();
  objects.sm_ODDInfo.start_offset = 1.5e6;

  WriteLine(objects);

  const std::vector<std::string> columns = SplitColumns(SplitLines(ReadFile(file)).at(0));
  ASSERT_EQ(columns.size(), 190U);
  // The indices count from zero: model inputs sit in columns 3, 7 and 39, the float velocity
  // (widened to -inf) in column 68, and start_offset, written in exponent form, in column 106.
  EXPECT_EQ(columns[38], "-nan");
  EXPECT_EQ(columns[2], "inf");
  EXPECT_EQ(columns[6], "255");
  EXPECT_EQ(columns[67], "-inf");
  EXPECT_EQ(columns[105], "1.5e+06");
}

TEST_F(SmDataLogTest, LineReachesTheFileWhileTheStreamStaysOpen) {
  WriteLine(objects);
  ASSERT_TRUE(objects.SMLogFile.is_open());
  // The stream is neither closed nor flushed here, yet the file already holds the line, so
  // logSMData must push each line out itself.
  EXPECT_EQ(SplitLines(ReadFile(file)).size(), 1U);
}

TEST_F(SmDataLogTest, WindowIncludesExactly120SecondsAndClosesForGoodAfter) {
  // The window opens at 1000 s. Calls at 1000 and 1120 both write, because the end is inclusive.
  // The next double above 1120 closes the file, and later calls write nothing, even with an
  // earlier time, leaving two lines.
  objects.SM_dataLoggingTimerStart = 1000.0;

  logSMDataInWindow(objects, 1000.0);
  logSMDataInWindow(objects, 1120.0);
  EXPECT_TRUE(objects.SMLogFile.is_open());
  logSMDataInWindow(objects, std::nextafter(1120.0, 2000.0));
  EXPECT_FALSE(objects.SMLogFile.is_open());
  logSMDataInWindow(objects, 1001.0);  // clock set back: stays closed
  logSMDataInWindow(objects, 1200.0);

  EXPECT_FALSE(objects.SMLogFile.is_open());
  EXPECT_EQ(SplitLines(ReadFile(file)).size(), 2U);
}

TEST(SmDataLogOpenTest, StartUpCreatesTheDatedFileInTheWorkingDirectory) {
  const TempDir dir;
  const WorkingDirectory cwd(dir.Path());
  const std::time_t before = std::time(nullptr);
  SMMainObjects objects;
  const double beforeStamp = getCurrentTimeStamp();

  // Opening records the start of the window from the current time stamp, sets the run counter to
  // zero, and creates the dated file empty in the working directory.
  ASSERT_TRUE(openSMDataLog(objects));

  const std::time_t after = std::time(nullptr);
  EXPECT_GE(objects.SM_dataLoggingTimerStart, beforeStamp);
  EXPECT_EQ(objects.SM_run_counter, 0U);
  const std::string sut = objects.SMLogFile.name();
  EXPECT_TRUE(sut == NameAt(before) || sut == NameAt(after)) << sut;
  EXPECT_TRUE(fs::exists(sut));
  EXPECT_EQ(fs::file_size(sut), 0U);
}

TEST(SmDataLogOpenTest, StartUpNeverTruncatesOrWritesAnExistingFile) {
  const TempDir dir;
  const WorkingDirectory cwd(dir.Path());
  const std::time_t now = std::time(nullptr);
  // The dated names for the next four seconds are taken in advance, so whichever second
  // openSMDataLog reads, it must pick another name and leave these files as they were.
  for (std::time_t t = now; t <= now + 3; ++t) std::ofstream(NameAt(t)) << "old content\n";
  SMMainObjects objects;

  ASSERT_TRUE(openSMDataLog(objects));
  // Logging at the start time itself falls inside the window, so exactly one line reaches the
  // numbered file.
  logSMDataInWindow(objects, objects.SM_dataLoggingTimerStart);

  for (std::time_t t = now; t <= now + 3; ++t) EXPECT_EQ(ReadFile(NameAt(t)), "old content\n") << NameAt(t);
  // The dated name was taken: the same name with "_2" before ".csv".
  const std::string sut = objects.SMLogFile.name();
  const auto numbered = [](const std::string& name) { return name.substr(0, name.size() - 4) + "_2.csv"; };
  EXPECT_TRUE(sut == numbered(NameAt(now)) || sut == numbered(NameAt(now + 1))) << sut;
  EXPECT_EQ(SplitLines(ReadFile(sut)).size(), 1U);
}

TEST(SmDataLogOpenTest, TwoStartsInOneSecondKeepBothFilesWhole) {
  const TempDir dir;
  const WorkingDirectory cwd(dir.Path());
  ResetSmItgForTest();
  SMMainObjects first;
  SMMainObjects second;
  ASSERT_TRUE(openSMDataLog(first));
  // Two opens most likely fall in the same second, so the second must get a name of its own
  // instead of sharing or truncating the first file.
  ASSERT_TRUE(openSMDataLog(second));

  for (int i = 0; i < 5; ++i) {
    logSMDataInWindow(first, first.SM_dataLoggingTimerStart);
    logSMDataInWindow(second, second.SM_dataLoggingTimerStart);
  }
  // The first log gets a sixth line, so the two files' counts differ and a mix-up between the
  // files would show.
  logSMDataInWindow(first, first.SM_dataLoggingTimerStart);

  ASSERT_NE(first.SMLogFile.name(), second.SMLogFile.name());
  for (const auto& [objects, count] : {std::pair{&first, 6U}, std::pair{&second, 5U}}) {
    SCOPED_TRACE(objects->SMLogFile.name());
    const std::string text = ReadFile(objects->SMLogFile.name());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(lines.size(), count);
    for (const std::string& line : lines) EXPECT_EQ(SplitColumns(line).size(), 190U) << line;
  }
}

TEST(SmDataLogOpenTest, UnwritableWorkingDirectoryLeavesTheCycleRunning) {
  const TempDir dir;
  const fs::path gone = dir / "gone";
  fs::create_directory(gone);
  const WorkingDirectory cwd(gone);
  // The working directory is deleted while still current, so creating any file in it fails
  // whatever the permissions.
  fs::remove(gone);  // even root cannot create a file here
  ResetSmItgForTest();
  SMMainObjects objects;
  IdlePorts ports;

  EXPECT_FALSE(openSMDataLog(objects));
  // Without a log file, each cycle still hands over its decision and advances the run counter, and
  // nothing recreates the directory.
  for (int i = 0; i < 3; ++i) runSMCycle(objects, ports);

  EXPECT_EQ(ports.handOvers, 3);
  EXPECT_EQ(objects.SM_run_counter, 3U);
  EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
