// CSV data log: file name, time stamp, line writer and the logging window.
#include "SMDataLog.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "SMCsvLine.h"
#include "SM_Itg.h"
#include "ara/core/record_walk.h"

// tm_year counts from 1900 and tm_mon from 0, hence the additions; std::to_string writes no
// leading zeros, so month 1 and minute 7 appear as "_1_" and "_7_".
std::string LogFileNameDated(const std::string& inputName, const std::tm& localTime) {
  const int year = localTime.tm_year + 1900;
  const int month = localTime.tm_mon + 1;
  return inputName + "_" + std::to_string(year) + "_" + std::to_string(month) + "_" +
         std::to_string(localTime.tm_mday) + "_" + std::to_string(localTime.tm_hour) + "_" +
         std::to_string(localTime.tm_min) + "_" + std::to_string(localTime.tm_sec) + ".csv";
}

std::string LogFileNameDated(const std::string& inputName) {
  const std::time_t now = std::time(nullptr);
  std::tm localTime{};
  // localtime_r fills the caller's own tm instead of the shared static one that std::localtime
  // returns.
  localtime_r(&now, &localTime);
  return LogFileNameDated(inputName, localTime);
}

// floor splits the reading into whole seconds and a remainder in [0, 1 s) that becomes
// nanoseconds; a reading of 12.75 s gives stamp_sec 12 and stamp_nanosec 750000000, returned as 12
// + 0.75 = 12.75.
double getCurrentTimeStamp(std::chrono::system_clock::time_point reading) {
  const auto sinceEpoch = reading.time_since_epoch();
  const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto stamp_sec = static_cast<std::uint32_t>(wholeSeconds.count());
  const auto stamp_nanosec = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count());
  // Division by 1e9 is correctly rounded, so T and 250 ms give exactly T + 0.25.
  return static_cast<double>(stamp_sec) + static_cast<double>(stamp_nanosec) / 1e9;
}

double getCurrentTimeStamp() { return getCurrentTimeStamp(std::chrono::system_clock::now()); }

namespace {

// Writes the model's 52 columns: 5 reals, one integer and 32 more reals of SM_Itg_U, then 14 reals
// of SM_Itg_Y. The order of these lists is the column order of the CSV, so inserting, dropping or
// moving an entry shifts every later column.
void addModelRecords(SMCsvLine& line) {
  // Reads the model's global input and output records; runSMCycle calls the data-log step after
  // SM_Itg_step, so they hold the current cycle's values.
  const ExtU_SM_Itg_T& u = SM_Itg_U;
  for (const real_T value :
       {u.EmergencyStop_In, u.IndctDrct_In, u.DC_OptAction_In, u.vehicleStandStill_In, u.EPB_State_In}) {
    line.AddReal(value);
  }
  line.AddInteger(u.VCU_Ready_In);
  for (const real_T value : {u.CurrentActGearValid_in,    u.VehicleFailureLevel_in,
                             u.VCU_SBW_Available_in,      u.EPS_SBW_Available_in,
                             u.EPS_SteeringAngleValid_in, u.EPS_SteeringAnglSPDValid_in,
                             u.EPS_FaultLevel_in,         u.EPS_SASCalSts_in,
                             u.VCU_BBW_Available_in,      u.LongitudeCtrlAvailable_in,
                             u.EmergencyStopSwitchSts_in, u.VehicleSpeedValid_in,
                             u.EHBFaultLevel_in,          u.EPBSysSts_in,
                             u.RPS_AvailableSts_in,       u.RPS_TakeoverReq_in,
                             u.RPS_ShiftGearPosReq_in,    u.FL_WhlSpdValid_in,
                             u.FR_WhlSpdValid_in,         u.RL_WhlSpdValid_in,
                             u.RR_WhlSpdValid_in,         u.FL_WheelDirectionValid_in,
                             u.FR_WheelDirectionValid_in, u.RL_WheelDirectionValid_in,
                             u.RR_WheelDirectionValid_in, u.VehicleStanstill_Valid_in,
                             u.VehDynLongAccValid_in,     u.VehDynLatAccValid_in,
                             u.VehDynYawRateValid_in,     u.YawRateCalSts_in,
                             u.ContainerLightSt_in,       u.ORVIK_Checksum_in}) {
    line.AddReal(value);
  }

  const ExtY_SM_Itg_T& y = SM_Itg_Y;
  for (const real_T value :
       {y.Lfcmfrtavlbhvr, y.Lcpavlbhvr, y.Lcavlbhvr, y.LatActvFunc, y.DrvMd, y.IndctDrct, y.DrvSetSpd, y.SeltDistLvl,
        y.spdLimitid01, y.spdLimitid02, y.spdLimit01, y.spdLimit02, y.spdLimitOffset02, y.spdLimitOffset01}) {
    line.AddReal(value);
  }
}

// Columns of a port message: its top-level scalar fields in declared order (nested records, arrays
// and lists have none), at most the first `count` of them.
template <typename Record>
void addScalarFields(SMCsvLine& line, const Record& record, std::size_t count = SIZE_MAX) {
  // ForEachField visits the fields in declared order; nested records, arrays and lists fail the
  // arithmetic test below and add no column.
  ara::core::record::ForEachField(record, [&line, &count](const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_arithmetic_v<Field>) {
      // Once count reaches 0 every later scalar field is skipped as well; with kObjectTrimColumns
      // at 13, only the first 13 scalars of the object message are written.
      if (count == 0) return;
      --count;
      if constexpr (std::is_same_v<Field, bool>) {
        line.AddFlag(field);
      } else if constexpr (std::is_floating_point_v<Field>) {
        line.AddReal(field);
      } else {
        // Compilation fails if a message gains a signed or wider integer field, because AddInteger
        // takes a std::uint32_t and would change such a value.
        static_assert(std::is_unsigned_v<Field> && sizeof(Field) <= sizeof(std::uint32_t),
                      "an integer column holds an unsigned value of at most 32 bits");
        line.AddInteger(field);
      }
    }
  });
}

// The object message's last field, size_length, has no column.
constexpr std::size_t kObjectTrimColumns = 13;

}  // namespace

void logSMData(SMDataLogFile* ptr_File, const dpc::Decision4SM* sm_Decision4SM, const dpc::VED4DPC* sm_VED4DPC,
               const dpc::ObjectTrim* sm_ObjectTrim, const dpc::LaneInfo* sm_LaneInfo, const dpc::LeftLine* sm_LeftLine,
               const dpc::LeftRoadEdge* sm_LeftRoadEdge, const dpc::ODDInfo* sm_ODDInfo,
               const dpc::RMEgoLftLnegeometry* sm_RMEgoLftLnegeometry,
               const dpc::RMEgoRgtLnegeometry* sm_RMEgoRgtLnegeometry,
               const dpc::RMRdEdgeLftgeometry* sm_RMRdEdgeLftgeometry,
               const dpc::RMRdEdgeRgtgeometry* sm_RMRdEdgeRgtgeometry, const dpc::RMSMMessage* sm_RMSMMessage,
               const dpc::RightLine* sm_RightLine, const dpc::RightRoadEdge* sm_RightRoadEdge,
               const dpc::SM4Decision* provide) {
  // The order of the calls below is the column order of the line: time stamp, model records, the
  // fourteen messages, then provide.
  SMCsvLine line;
  line.AddTimeStamp(getCurrentTimeStamp());
  addModelRecords(line);
  addScalarFields(line, *sm_Decision4SM);
  addScalarFields(line, *sm_VED4DPC);
  addScalarFields(line, *sm_ObjectTrim, kObjectTrimColumns);
  addScalarFields(line, *sm_LaneInfo);
  addScalarFields(line, *sm_LeftLine);
  addScalarFields(line, *sm_LeftRoadEdge);
  addScalarFields(line, *sm_ODDInfo);
  addScalarFields(line, *sm_RMEgoLftLnegeometry);
  addScalarFields(line, *sm_RMEgoRgtLnegeometry);
  addScalarFields(line, *sm_RMRdEdgeLftgeometry);
  addScalarFields(line, *sm_RMRdEdgeRgtgeometry);
  addScalarFields(line, *sm_RMSMMessage);
  addScalarFields(line, *sm_RightLine);
  addScalarFields(line, *sm_RightRoadEdge);
  addScalarFields(line, *provide);
  line.End();

  // The whole line goes to write_line in one call, so the file gets all of it or none of it.
  ptr_File->write_line(line.Text());
}

bool openSMDataLog(SMMainObjects& objects) {
  // When creation fails, is_open stays false and every later cycle skips its line; the start time
  // is still taken.
  objects.SMLogFile.create(LogFileNameDated(SM_LogFilePrefix));
  objects.SM_dataLoggingTimerStart = getCurrentTimeStamp();
  return objects.SMLogFile.is_open();
}

void logSMDataInWindow(SMMainObjects& objects, double SM_dataLoggingTimerNow) {
  // The comparison is strict: with a start of 100.0, a cycle at 220.0 still writes and one at
  // 220.01 closes the file. A start of +infinity makes the difference -infinity, so the window
  // never ends.
  if (SM_dataLoggingTimerNow - objects.SM_dataLoggingTimerStart > SM_LogFileDuration) {
    // Past the window: the file is closed once and never reopened.
    if (objects.SMLogFile.is_open()) objects.SMLogFile.close();
    return;
  }
  // Past this point the file is open and the cycle lies inside the window, so exactly one line is
  // written.
  if (!objects.SMLogFile.is_open()) return;  // never opened, or already closed
  logSMData(&objects.SMLogFile, &objects.sm_Decision4SM, &objects.sm_VED4DPC, &objects.sm_ObjectTrim,
            &objects.sm_LaneInfo, &objects.sm_LeftLine, &objects.sm_LeftRoadEdge, &objects.sm_ODDInfo,
            &objects.sm_RMEgoLftLnegeometry, &objects.sm_RMEgoRgtLnegeometry, &objects.sm_RMRdEdgeLftgeometry,
            &objects.sm_RMRdEdgeRgtgeometry, &objects.sm_RMSMMessage, &objects.sm_RightLine, &objects.sm_RightRoadEdge,
            &objects.provide);
}
