// Test helpers for the driver: a working directory for a scope, CSV splitting, and filling
// every logged field with the number of its CSV column.
#ifndef DRIVER_TEST_SUPPORT_H
#define DRIVER_TEST_SUPPORT_H

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "SMMainObjects.h"
#include "SM_Itg.h"
#include "sm_itg_fields.h"
#include "test_support/files.h"

using test_support::ReadFile;
using test_support::TempDir;

// Makes a directory the working directory for the scope and restores the previous one.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Values of one line (every value is followed by ','), so columns[0] is column 1.
inline std::vector<std::string> SplitColumns(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1) {
    columns.push_back(line.substr(start, end - start));
  }
  return columns;
}

// Gives each scalar field it is called with the number of the next column (reals that number + 0.5,
// flags true) and records the text that column must show; nested records, arrays and lists have no
// column and are skipped. Stops numbering after column `last`.
class ColumnNumbering {
 public:
  ColumnNumbering(int first, int last, std::map<int, std::string>& expected)
      : next_(first), last_(last), expected_(expected) {}

  template <typename T>
  void operator()(T& field) {
    if constexpr (std::is_arithmetic_v<T>) {
      if (next_ > last_) return;
      if constexpr (std::is_same_v<T, bool>) {
        field = true;
        expected_[next_] = "1";
      } else if constexpr (std::is_integral_v<T>) {
        field = static_cast<T>(next_);
        expected_[next_] = std::to_string(next_);
      } else {
        field = static_cast<T>(next_ + 0.5);
        expected_[next_] = std::to_string(next_) + ".5";
      }
      ++next_;
    }
  }

 private:
  int next_;
  int last_;
  std::map<int, std::string>& expected_;
};

template <typename Record>
void NumberColumns(Record& record, int first, int count, std::map<int, std::string>& expected) {
  ColumnNumbering numbering(first, first + count - 1, expected);
  record.enumerate(numbering);
}

// Fills the model records, the fourteen messages and provide so that every logged field holds its column
// number, and the fields that are not logged hold other non-zero values. Returns column -> expected text
// for columns 2 to 190.
inline std::map<int, std::string> FillEveryColumn(SMMainObjects& o) {
  std::map<int, std::string> expected;
  ColumnNumbering model(2, 53, expected);
  ForEachSmItgInput(SM_Itg_U, model);
  ForEachSmItgOutput(SM_Itg_Y, model);
  NumberColumns(o.sm_Decision4SM, 54, 14, expected);
  NumberColumns(o.sm_VED4DPC, 68, 6, expected);
  NumberColumns(o.sm_ObjectTrim, 74, 13, expected);
  NumberColumns(o.sm_LaneInfo, 87, 7, expected);
  NumberColumns(o.sm_LeftLine, 94, 5, expected);
  NumberColumns(o.sm_LeftRoadEdge, 99, 3, expected);
  NumberColumns(o.sm_ODDInfo, 102, 6, expected);
  NumberColumns(o.sm_RMEgoLftLnegeometry, 108, 8, expected);
  NumberColumns(o.sm_RMEgoRgtLnegeometry, 116, 8, expected);
  NumberColumns(o.sm_RMRdEdgeLftgeometry, 124, 8, expected);
  NumberColumns(o.sm_RMRdEdgeRgtgeometry, 132, 8, expected);
  NumberColumns(o.sm_RMSMMessage, 140, 18, expected);
  NumberColumns(o.sm_RightLine, 158, 5, expected);
  NumberColumns(o.sm_RightRoadEdge, 163, 3, expected);
  NumberColumns(o.provide, 166, 25, expected);

  o.sm_Decision4SM.ba_obj_list2sm.resize(3);
  o.sm_ObjectTrim.size_length = 999.5F;
  o.sm_LaneInfo.reference_line[0].c0 = 999.5F;
  o.sm_LeftLine.rm_egolftlne_geometry[0].c0_llne = 999.5F;
  o.sm_RMSMMessage.rm_header.num_sequence = 999;
  o.sm_RMSMMessage.double_reserve[0] = 999.5;
  return expected;
}

#endif  // DRIVER_TEST_SUPPORT_H
